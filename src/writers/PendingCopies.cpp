#include "writers/PendingCopies.h"

#include "model/PathSafety.h"
#include "model/utilities.h"

PendingCopies::~PendingCopies()
{
    for (const auto& [key, entry] : waiting)
        entry.copy.temporary.deleteFile();
}

juce::String PendingCopies::keyOf (const juce::File& destination)
{
    // Names are handed out ignoring case, as a disk that ignores it would take them.
    return PathSafety::caseFolded (destination.getFullPathName());
}

std::optional<PendingCopies::Copy> PendingCopies::find (const juce::File& destination) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = waiting.find (keyOf (destination));

    if (found == waiting.end())
        return {};

    return found->second.copy;
}

void PendingCopies::add (const juce::File& destination, const Copy& copy, Claimant claimant)
{
    const auto key = keyOf (destination);
    const std::lock_guard<std::mutex> guard (lock);
    auto& entry = waiting[key];

    // A name is handed out to one copy at a time: one still here was a failed one's.
    if (entry.copy.temporary != juce::File() && entry.copy.temporary != copy.temporary)
        entry.copy.temporary.deleteFile();

    entry.destination = destination;
    entry.copy = copy;
    entry.claimants.insert (claimant);
}

bool PendingCopies::claim (const juce::File& destination, Claimant claimant)
{
    const auto key = keyOf (destination);
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = waiting.find (key);

    if (found == waiting.end())
        return false;

    found->second.claimants.insert (claimant);
    return true;
}

PendingCopies::Placement PendingCopies::putInPlace (const juce::File& destination, const SameContent& sameContent)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto found = waiting.find (keyOf (destination));

    if (found == waiting.end())
        return Placement::notWaiting;

    auto& copy = found->second.copy;

    if (copy.failed)
        return Placement::failed;

    const auto moved = utilities::moveAsNew (copy.temporary, destination);

    // Another run may have put the same sample under the name meanwhile: the kit takes that.
    const auto takenAsItIs = moved == utilities::Move::taken && sameContent (destination, copy.temporary);

    if (moved == utilities::Move::moved || takenAsItIs)
    {
        if (takenAsItIs)
            copy.temporary.deleteFile();

        waiting.erase (found);
        return Placement::placed;
    }

    // Those who claimed it learn so as they come to place it.
    copy.temporary.deleteFile();
    copy.failed = true;
    return Placement::failed;
}

void PendingCopies::release (Claimant claimant)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto it = waiting.begin(); it != waiting.end();)
    {
        auto& entry = it->second;
        entry.claimants.erase (claimant);

        if (entry.claimants.empty())
        {
            entry.copy.temporary.deleteFile();
            it = waiting.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
