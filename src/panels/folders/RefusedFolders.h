#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

class MasterLf;

// What the status line says of folders the slots would not take: one folder gets a sentence
// of its own; several, offered together, one line that names each, grouped by reason. A line
// longer than the status line is shortened so that its start and every reason still show whole.
class RefusedFolders
{
public:
    enum class Reason { alreadyLoaded, notAFolder, noAudio, audioInSubFolders };

    using Fits = std::function<bool (const juce::String&)>;

    void add (const juce::String& name, Reason reason);
    bool isEmpty() const { return refused.empty(); }

    // The whole message, every folder named.
    juce::String message() const;

    // The whole message when it fits; else each reason with the number of its folders,
    // naming them in order only as far as the line still fits. When even the numbers do not
    // fit, reasons are put in fewer words, the longest first, until the line fits.
    juce::String message (const Fits& fits) const;

    // Shows the message that fits the status line, the whole one in its tooltip when shortened.
    void sendTo (MasterLf& lf) const;

    // Adds the refusal to the collector when there is one, else tells the status line at once.
    static void tell (RefusedFolders* collector, const juce::String& name, Reason reason, MasterLf& lf);

private:
    struct Group
    {
        Reason reason;
        juce::StringArray names;
    };

    std::vector<Group> groups() const;

    static void nameAsFarAsFits (const std::vector<Group>& all, juce::StringArray& parts, const Fits& fits);
    static void shortenReasons (const std::vector<Group>& all, juce::StringArray& parts, const Fits& fits);
    static juce::String line (const juce::StringArray& parts);

    static juce::String sentence (const juce::String& name, Reason reason);
    static juce::String groupReason (Reason reason, int count);
    static juce::String briefReason (Reason reason, int count);
    static juce::String predicate (Reason reason, int count);
    static juce::String subject (const Group& group, int named);
    static juce::String part (const Group& group, int named);
    static juce::String briefPart (const Group& group);

    std::vector<std::pair<juce::String, Reason>> refused;
};
