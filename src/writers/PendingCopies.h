#pragma once

#include "model/FileStamp.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

// Sample copies whose kits are not committed yet. Each waits hidden beside its destination,
// under the run's own temporary name (TemporaryFiles), until the first preset that names it is
// put in place: no preset on disk names a copy that is not there, and what a kit given up or a
// killed run leaves is a temporary that a later run sweeps. Every writer whose preset names a
// waiting copy claims it, the same kit's other formats and later kits' writers alike; a copy
// that no writer claims any more and that never went under its name is deleted. Once under its
// name a copy is never removed by a run: another kit, format or run may name it.
class PendingCopies
{
public:
    using Claimant = const void*;

    struct Copy
    {
        juce::File source;      // the sample
        juce::File temporary;   // where the copy waits
        bool converted = false; // a WAV of the sample's audio rather than its own bytes
        FileStamp sourceStamp;  // the sample's when it was copied
        bool failed = false;    // it could not go under its name
    };

    PendingCopies() = default;
    ~PendingCopies();

    // The copy waiting to go to the destination, or that could not go there, if any.
    std::optional<Copy> find (const juce::File& destination) const;

    // A new copy waiting for the destination, claimed by the claimant.
    void add (const juce::File& destination, const Copy& copy, Claimant claimant);

    // Claims the copy waiting for the destination; whether one is waiting.
    bool claim (const juce::File& destination, Claimant claimant);

    // Tells whether the file now under a destination holds the copy's content.
    using SameContent = std::function<bool (const juce::File& there, const juce::File& waiting)>;

    enum class Placement { placed, notWaiting, failed };

    // Puts the copy waiting for the destination under its name, never over a file: one that
    // took the name meanwhile is taken when it holds the same content, and makes the placement
    // fail otherwise. A placed copy is no longer this object's.
    Placement putInPlace (const juce::File& destination, const SameContent& sameContent);

    // The claimant's claims end; copies left unclaimed that never went under their names are
    // deleted.
    void release (Claimant claimant);

private:
    struct Waiting
    {
        juce::File destination;
        Copy copy;
        std::set<Claimant> claimants;
    };

    static juce::String keyOf (const juce::File& destination);

    mutable std::mutex lock;
    std::map<juce::String, Waiting> waiting;

    JUCE_DECLARE_NON_COPYABLE (PendingCopies)
};
