#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// One output format's template state for a run.
struct TemplateParams
{
    bool enabled = false;
    juce::Identifier type;
    juce::Identifier folder;
    juce::File current;
    juce::Identifier ext;
    juce::String name;
    juce::Array<juce::File> templates;
    int mode = 1;
    int count = 0;
    int index = 0;
    std::atomic<int> editCount { 0 }; // written by counts on either thread
};
