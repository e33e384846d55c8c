#pragma once

#include <juce_core/juce_core.h>

// Test processes run in parallel: a temporary name that is merely free when asked for can
// be taken by another process before it is created, so folders are made with mkdtemp.
namespace TempFolder
{
    // A new, empty folder below the temporary directory; the caller deletes it.
    juce::File create (const juce::String& prefix);
}
