#pragma once

#include "model/FileStamp.h"
#include "model/HeldName.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

// Sample copies whose kits are not committed yet. Each waits hidden beside its destination,
// under the run's own temporary name (TemporaryFiles), until the first preset that names it is
// put in place: no preset on disk names a copy that is not there, and what a kit given up or a
// killed run leaves is a temporary that a later run sweeps. The destination is held meanwhile
// (HeldName), so that another run choosing names sees it taken. Every writer whose preset names
// a waiting copy claims it, the same kit's other formats and later kits' writers alike; a copy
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
        HeldName held;          // the destination, held for the copy
    };

    PendingCopies() = default;
    ~PendingCopies();

    // The copy waiting to go to the destination, if any.
    std::optional<Copy> find (const juce::File& destination) const;

    // A new copy waiting for the destination, claimed by the claimant.
    void add (const juce::File& destination, const Copy& copy, Claimant claimant);

    // Claims the copy waiting for the destination; the temporary it waits in, if one waits.
    std::optional<juce::File> claim (const juce::File& destination, Claimant claimant);

    // Tells whether the file now under a destination holds the copy's content.
    using SameContent = std::function<bool (const juce::File& there, const juce::File& waiting)>;

    // What stands in the way of a claimed copy going under its name: nothing (ready), or it
    // already went there (placed); or it could not (failed), its temporary is gone, or another
    // file holds the name. A preset is put in place only when each of its copies is ready or
    // placed, so that no copy moves for a preset that then is refused.
    enum class State { ready, placed, failed, gone, taken };
    State check (const juce::File& destination, const juce::File& temporary, const SameContent& sameContent) const;

    // Puts the claimed copy under its name, never over another file: one that took the name
    // meanwhile is taken when it holds the same content. A copy that cannot go there because
    // the name is taken or its temporary is gone is given up, and those who claimed it are
    // told so by check; one whose move failed otherwise waits on for them. errno tells why a
    // move failed. refuses is where a test makes a move fail.
    using Refusal = std::function<bool (const juce::File& destination)>;
    State putInPlace (const juce::File& destination, const juce::File& temporary, const SameContent& sameContent,
                      const Refusal& refuses = {});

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

    // Names are handed out ignoring case, as a disk that ignores it would take them; folders
    // are compared as the disk names them.
    static juce::String keyOf (const juce::File& destination);

    const Waiting* waitingWith (const juce::File& destination, const juce::File& temporary) const;
    State stateOf (const Waiting& entry, const SameContent& sameContent) const;
    State stateAfterWaiting (const juce::File& destination, const juce::File& temporary) const;
    static void remove (const Waiting& entry);

    static bool moveInPlace (const Copy& copy, const juce::File& destination, const Refusal& refuses);
    void giveUp (std::map<juce::String, Waiting>::iterator entry);

    mutable std::mutex lock;
    std::map<juce::String, Waiting> waiting;
    std::set<juce::String> failed; // temporaries of copies given up, for those who claimed them

    JUCE_DECLARE_NON_COPYABLE (PendingCopies)
};
