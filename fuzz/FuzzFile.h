#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Fuzz inputs reach the code under test as files on disk, as outside input does.
namespace FuzzFile
{
    // This process's own scratch folder, removed with all in it at exit.
    juce::File scratchFolder();

    // Replaces the named file in the scratch folder with the bytes.
    juce::File write (const juce::String& name, const std::uint8_t* data, std::size_t size);
}
