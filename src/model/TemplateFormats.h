#pragma once

#include "model/staticIDs.h"

#include <juce_core/juce_core.h>

// The five sampler formats' templates: the "TEMPLATES" child that holds the format's choice,
// the format's folder inside "Templates" and its file extension (without the dot), in the
// order MPC, Ableton Live, Speedrum, TAL-Drum, Sitala.
struct TemplateFormat
{
    const juce::Identifier& node;
    const juce::Identifier& folder;
    const juce::String& extension;
};

namespace TemplateFormats
{
    inline constexpr int count = 5;

    inline const TemplateFormat all[count] = {
        { iMpc,      iTemplateFolderMpc,      iExtMpc },
        { iLive,     iTemplateFolderLive,     iExtLive },
        { iSpeedrum, iTemplateFolderSpeedrum, iExtSpeedrum },
        { iTalDrum,  iTemplateFolderTalDrum,  iExtTalDrum },
        { iSitala,   iTemplateFolderSitala,   iExtSitala },
    };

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
