#pragma once

#include <juce_core/juce_core.h>

// The text of one slot's five folder properties, while slots are moved.
struct FolderData
{
    juce::String name;
    juce::String path;
    juce::String total;
    juce::String totalBytes;
    juce::String bytesDisplay;
};
