#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class MasterLf;

// What the status line says of folders the slots would not take: one folder gets a sentence
// of its own; several, offered together, one line that names each, grouped by reason.
class RefusedFolders
{
public:
    enum class Reason { alreadyLoaded, notAFolder, noAudio, audioInSubFolders };

    void add (const juce::String& name, Reason reason);
    bool isEmpty() const { return refused.empty(); }
    juce::String message() const;

    // Adds the refusal to the collector when there is one, else tells the status line at once.
    static void tell (RefusedFolders* collector, const juce::String& name, Reason reason, MasterLf& lf);

private:
    static juce::String sentence (const juce::String& name, Reason reason);
    static juce::String groupReason (Reason reason, int count);

    std::vector<std::pair<juce::String, Reason>> refused;
};
