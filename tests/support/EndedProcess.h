#pragma once

#include <juce_core/juce_core.h>

// The number of a process that has ended: a child reaped at once.
int endedProcess();

// The name a temporary file of this machine's process of that number bears (see TemporaryFiles).
juce::String temporaryNameOf (int process, const juce::String& random = "0123456789abcdef");
