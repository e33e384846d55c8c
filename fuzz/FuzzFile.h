#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// Fuzz inputs reach the code under test as files on disk, as outside input does.
namespace FuzzFile
{
    // Replaces the named file in this process's own scratch folder with the bytes.
    juce::File write (const juce::String& name, const std::uint8_t* data, std::size_t size);
}
