#pragma once

#include "model/SafeXml.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// Parsing a template is the dearest step of a kit, and a run reads the same few templates
// for every kit. Parsed templates are kept per file and handed out as fresh copies; a
// template that changes on disk (size or modification time) is parsed again, so a run
// still sees every edit the user makes. A template the parser refuses is remembered as
// refused in the same way, so that a run does not inflate or parse it again for every kit.
// The trees kept hold a bounded total (SafeXml::Size); others make room for a new one.
class TemplateCache
{
public:
    using Parser = std::function<std::unique_ptr<juce::XmlElement> (const juce::File&)>;

    // A copy of the parsed file, or nullptr when the parser gives (or gave) nothing.
    static std::unique_ptr<juce::XmlElement> load (const juce::File& file, const Parser& parser);

    // Takes back a copy load handed out for the file, however it was changed since, and mends
    // it to equal the template again, on the thread that gives it back: the next load of the
    // file takes it instead of copying the whole tree again, since a kit changes a small part
    // of a large template. Two are kept per kept template.
    static void giveBack (const juce::File& file, std::unique_ptr<juce::XmlElement> copy);

    static void clear();

    // What the kept trees hold together.
    static SafeXml::Size heldSize();
};
