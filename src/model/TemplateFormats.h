#pragma once

#include "model/SafeXml.h"
#include "model/staticIDs.h"

#include <juce_core/juce_core.h>

// The five sampler formats' templates: the "TEMPLATES" child that holds the format's choice,
// the format's folder inside "Templates" and its file extension (without the dot), in the
// order MPC, Ableton Live, Speedrum, TAL-Drum, Sitala, and what one of its documents may
// build when parsed.
struct TemplateFormat
{
    const juce::Identifier& node;
    const juce::Identifier& folder;
    const juce::String& extension;
    SafeXml::Size budget;
};

namespace TemplateFormats
{
    inline constexpr int count = 5;

    // Our default templates hold (elements with text nodes, attributes, text bytes): MPC
    // 12k, 0.9k, 170 KB (every saved program has 128 instruments of four layers); Live 5k,
    // 4k, 70 KB for 16 pads (a rack of 128 full pads is some 40 times that); Speedrum, TAL-Drum
    // and Sitala under 300, 500 and 4 KB (128 TAL-Drum pads of eight mappings, 32 Speedrum
    // pads of eight layers stay far below theirs).
    inline const TemplateFormat all[count] = {
        { iMpc,      iTemplateFolderMpc,      iExtMpc,      { 500000, 200000, (juce::int64) 16 << 20 } },
        { iLive,     iTemplateFolderLive,     iExtLive,     SafeXml::documentBudget },
        { iSpeedrum, iTemplateFolderSpeedrum, iExtSpeedrum, { 100000, 200000, (juce::int64) 4 << 20 } },
        { iTalDrum,  iTemplateFolderTalDrum,  iExtTalDrum,  { 100000, 400000, (juce::int64) 4 << 20 } },
        { iSitala,   iTemplateFolderSitala,   iExtSitala,   { 100000, 200000, (juce::int64) 4 << 20 } },
    };

    // The parse limits of the format of that extension (without the dot); those of any
    // document for another.
    inline SafeXml::Limits limitsFor (const juce::String& extension)
    {
        for (const auto& format : all)
            if (format.extension == extension)
                return SafeXml::withBudget (format.budget);

        return {};
    }

    // The format whose extension the file carries exactly (letter case counts), or -1.
    inline int indexOf (const juce::File& file)
    {
        const auto extension = file.getFileExtension();

        for (int i = 0; i < count; ++i)
            if (extension == "." + all[i].extension)
                return i;

        return -1;
    }
}
