/*
 * Keeps, under one mutex, a map from a case-folded destination key to the copy waiting there and
 * the set of claimants that name it. add and claim register claimants. check reports a copy's
 * state without moving anything, putInPlace moves the copy under its name or gives it up, and
 * release deletes copies that no claimant names any more. A given-up copy's temporary path goes
 * into failed, so a claimant checking later learns it failed rather than seeing it gone. The
 * destructor deletes every copy still waiting.
 */
#include "writers/PendingCopies.h"

#include "model/PathSafety.h"
#include "model/utilities.h"

#include <cerrno>

using Kind = HeldName::Kind;

PendingCopies::~PendingCopies()
{
    for (const auto& [key, entry] : waiting)
        remove (entry);
}

juce::String PendingCopies::keyOf (const juce::File& destination)
{
    // Only the file name is folded: /k/A/Kick.WAV and /k/A/kick.wav share a key, but /k/a/kick.wav
    // does not.
    return destination.getParentDirectory().getFullPathName() + "/" + PathSafety::caseFolded (destination.getFileName());
}

void PendingCopies::remove (const Waiting& entry)
{
    entry.copy.held.giveUp();
    entry.copy.temporary.deleteFile();
}

std::optional<PendingCopies::Copy> PendingCopies::find (const juce::File& destination) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = waiting.find (keyOf (destination));

    if (found == waiting.end())
        return {};

    // The Copy is returned by value, taken under the lock, so the caller can read it after the
    // lock is released.
    return found->second.copy;
}

void PendingCopies::add (const juce::File& destination, const Copy& copy, Claimant claimant)
{
    const auto key = keyOf (destination);
    const std::lock_guard<std::mutex> guard (lock);

    // A name is handed out to one copy at a time: those who claimed another one here learn
    // that it is gone.
    if (const auto found = waiting.find (key); found != waiting.end() && found->second.copy.temporary != copy.temporary)
        giveUp (found);

    auto& entry = waiting[key];
    entry.destination = destination;
    entry.copy = copy;
    entry.claimants.insert (claimant);
}

std::optional<juce::File> PendingCopies::claim (const juce::File& destination, Claimant claimant)
{
    const auto key = keyOf (destination);
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = waiting.find (key);

    if (found == waiting.end())
        return {};

    found->second.claimants.insert (claimant);
    return found->second.copy.temporary;
}

const PendingCopies::Waiting* PendingCopies::waitingWith (const juce::File& destination, const juce::File& temporary) const
{
    const auto found = waiting.find (keyOf (destination));

    // An empty temporary, or one other than the temporary waiting, counts as not waiting: the copy
    // this claimant knew was replaced or has ended.
    if (found == waiting.end() || temporary == juce::File() || found->second.copy.temporary != temporary)
        return nullptr;

    return &found->second;
}

PendingCopies::State PendingCopies::stateOf (const Waiting& entry, const SameContent& sameContent) const
{
    const auto& [destination, copy, claimants] = entry;

    // The temporary is checked first: once it is not a regular file, nothing can be placed,
    // whatever holds the destination.
    if (HeldName::kindOf (copy.temporary) != Kind::file)
        return State::gone;

    if (copy.held.isHeld())
        return State::ready;

    // Without a hold, a missing destination is ready and a file there is ready only with the same
    // content. A folder, a hold or anything else counts as taken.
    switch (HeldName::kindOf (destination))
    {
        case Kind::missing: return State::ready;
        case Kind::file:    return sameContent (destination, copy.temporary) ? State::ready : State::taken;
        case Kind::folder:
        case Kind::held:
        case Kind::other:   break;
    }

    return State::taken;
}

PendingCopies::State PendingCopies::check (const juce::File& destination, const juce::File& temporary,
                                           const SameContent& sameContent) const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (const auto* entry = waitingWith (destination, temporary))
        return stateOf (*entry, sameContent);

    return stateAfterWaiting (destination, temporary);
}

PendingCopies::State PendingCopies::stateAfterWaiting (const juce::File& destination, const juce::File& temporary) const
{
    if (failed.count (temporary.getFullPathName()) > 0)
        return State::failed;

    // Put in place by another who claimed it, or there before any copy was needed.
    return HeldName::kindOf (destination) == Kind::file ? State::placed : State::gone;
}

void PendingCopies::giveUp (std::map<juce::String, Waiting>::iterator entry)
{
    failed.insert (entry->second.copy.temporary.getFullPathName());
    remove (entry->second);
    waiting.erase (entry);
}

PendingCopies::State PendingCopies::putInPlace (const juce::File& destination, const juce::File& temporary,
                                                const SameContent& sameContent, const Refusal& refuses)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = waiting.find (keyOf (destination));

    if (found == waiting.end() || temporary == juce::File() || found->second.copy.temporary != temporary)
        return stateAfterWaiting (destination, temporary);

    const auto& copy = found->second.copy;
    const auto state = stateOf (found->second, sameContent);

    // Any state but ready gives the copy up for all its claimants, not only for this caller.
    if (state != State::ready)
    {
        giveUp (found);
        return state;
    }

    // Another run may have put the same sample under the name meanwhile: the kit takes that.
    if (! copy.held.isHeld() && HeldName::kindOf (destination) == Kind::file)
    {
        remove (found->second);
        waiting.erase (found);
        return State::placed;
    }

    // On success the entry is erased without remove, because the temporary now is the destination.
    if (moveInPlace (copy, destination, refuses))
    {
        waiting.erase (found);
        return State::placed;
    }

    // errno is saved at once, since the checks after it may overwrite it, and it is restored so
    // the caller can report why the move failed.
    const auto error = errno;
    const auto now = stateOf (found->second, sameContent);

    // The same sample put there meanwhile, as above.
    if (now == State::ready && ! copy.held.isHeld() && HeldName::kindOf (destination) == Kind::file)
    {
        remove (found->second);
        waiting.erase (found);
        return State::placed;
    }

    // Taken meanwhile, or the temporary gone: given up. Any other failure may pass, and the
    // copy waits on for the others who claimed it.
    if (now != State::ready)
        giveUp (found);

    errno = error;
    // A refused move leaves now as ready, so the copy waits on and failed is returned with errno
    // set to EIO.
    return now != State::ready ? now : State::failed;
}

bool PendingCopies::moveInPlace (const Copy& copy, const juce::File& destination, const Refusal& refuses)
{
    if (refuses != nullptr && refuses (destination))
    {
        errno = EIO;
        return false;
    }

    // The run's own link or placeholder gives way to the copy in one step; a free name is never
    // taken from a file that lands there meanwhile.
    if (copy.held.isHeld())
        return copy.held.putInPlace();

    return utilities::moveAsNew (copy.temporary, destination) == utilities::Move::moved;
}

void PendingCopies::release (Claimant claimant)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto it = waiting.begin(); it != waiting.end();)
    {
        auto& entry = it->second;
        // Each entry drops the claimant; an entry that has no claimants left is deleted together
        // with its temporary.
        entry.claimants.erase (claimant);

        if (entry.claimants.empty())
        {
            remove (entry);
            // erase returns the next iterator, which keeps the loop valid while entries are
            // removed.
            it = waiting.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
