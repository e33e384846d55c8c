#include "writers/CopyNames.h"

#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/TemporaryFiles.h"

#include <chrono>
#include <thread>

using Kind = HeldName::Kind;

CopyNames::CopyNames() = default;
CopyNames::~CopyNames() = default;

void CopyNames::add (Names& names, const juce::String& key, const juce::File& file)
{
    const auto [first, last] = names.equal_range (key);

    for (auto it = first; it != last; ++it)
        if (it->second.getFileName() == file.getFileName())
            return;

    names.emplace (key, file);
}

CopyNames::Listing& CopyNames::listingOf (const juce::File& folder)
{
    takeChanges();
    const auto [entry, isNew] = folders.try_emplace (folder.getFullPathName());

    if (isNew)
    {
        // Watched before it is read: a name made in between is told of, not missed.
        entry->second.watched = changes.watch (folder);
        const auto files = FileSearch::entries (folder);
        entry->second.names.reserve ((size_t) files.size());

        for (const auto& file : files)
            if (! TemporaryFiles::removeIfLeftover (file))
                entry->second.names.emplace (PathSafety::caseFolded (file.getFileName()), file);
    }

    return entry->second;
}

void CopyNames::takeChanges()
{
    std::vector<FolderChanges::Made> made;
    std::vector<juce::String> lost;
    changes.take (made, lost);

    for (const auto& folder : lost)
        folders.erase (folder);

    for (const auto& [folder, name] : made)
    {
        const auto found = folders.find (folder);

        // Temporaries are nobody's names.
        if (found != folders.end() && ! TemporaryFiles::isOwnName (name))
            add (found->second.names, PathSafety::caseFolded (name), juce::File (folder).getChildFile (name));
    }
}

juce::File CopyNames::choose (const juce::File& folder, const juce::String& fileName, const Wanted& wanted)
{
    // getChildFile reads a name that starts with '~' as a path in a home folder, which would
    // put the copy outside the kit; such a name loses its leading '~' instead.
    const auto name = PathSafety::safeComponent (fileName);
    auto& listing = listingOf (folder);
    auto& names = listing.names;

    for (int n = 1;; ++n)
    {
        const auto candidateName = n == 1 ? name : PathSafety::numberedName (name, n);
        const auto key = PathSafety::caseFolded (candidateName);
        const auto candidate = folder.getChildFile (candidateName);

        // A copy waiting for its kit holds its name: this sample's is taken as it is.
        if (const auto waitingHolds = wanted.waiting (candidate))
        {
            if (*waitingHolds)
                return candidate;

            continue;
        }

        // A name made where the folder is not watched is still seen in its own case.
        if (names.count (key) == 0 && HeldName::kindOf (candidate) != Kind::missing)
            add (names, key, candidate);

        // Of twins listed, only those still there are told, each in the case it has there.
        if (names.count (key) > 1)
            respell (listing, folder, key);

        auto taken = false;
        const auto [first, last] = names.equal_range (key);

        for (auto it = first; it != last; ++it)
        {
            const auto kind = HeldName::kindOf (it->second);

            if (kind == Kind::file && wanted.sameContent (it->second))
                return it->second;

            taken = taken || kind != Kind::missing;
        }

        if (taken)
            continue;

        add (names, key, candidate);
        return candidate;
    }
}

void CopyNames::forget (const juce::File& name)
{
    const auto found = folders.find (name.getParentDirectory().getFullPathName());

    if (found == folders.end())
        return;

    auto& names = found->second.names;
    const auto [first, last] = names.equal_range (PathSafety::caseFolded (name.getFileName()));

    for (auto it = first; it != last; ++it)
    {
        if (it->second.getFileName() == name.getFileName())
        {
            names.erase (it);
            return;
        }
    }
}

HeldName CopyNames::hold (const juce::File& name, const juce::File& temporary)
{
    const auto held = HeldName::hold (name, temporary);

    if (held.way() == HeldName::Way::taken)
        return held;

    // Another run may have taken a twin of the name since it was chosen; each run looks after
    // holding its own, so of two at once at least one sees the other's. A copy that waits
    // without a hold looks the same way once.
    if (const auto twin = twinOf (name); twin.has_value() && yieldsTo (name, *twin))
        return held.yielded();

    return held;
}

std::optional<juce::File> CopyNames::folderIn (const juce::File& base, const juce::String& name)
{
    // A folder listed was there; one not made yet holds none.
    if (folders.count (base.getFullPathName()) == 0 && HeldName::kindOf (base) != Kind::folder)
        return {};

    const auto key = PathSafety::caseFolded (name);
    auto& listing = listingOf (base);

    if (! listing.watched || listing.names.count (key) > 1)
        respell (listing, base, key);

    std::optional<juce::File> found;
    const auto [first, last] = listing.names.equal_range (key);

    for (auto it = first; it != last; ++it)
        if ((it->second.getFileName() == name || ! found.has_value()) && HeldName::kindOf (it->second) == Kind::folder)
            found = it->second;

    return found;
}

std::optional<juce::File> CopyNames::givesWayTo (const juce::File& folder)
{
    const auto twin = twinOf (folder);

    if (! twin.has_value() || HeldName::kindOf (*twin) != Kind::folder || ! yieldsTo (folder, *twin))
        return {};

    return twin;
}

void CopyNames::respell (Listing& listing, const juce::File& folder, const juce::String& key)
{
    auto& names = listing.names;
    names.erase (key);

    for (const auto& entry : FileSearch::entries (folder))
        if (PathSafety::caseFolded (entry.getFileName()) == key)
            names.emplace (key, entry);
}

std::optional<juce::File> CopyNames::twinOf (const juce::File& name)
{
    const auto folder = name.getParentDirectory();
    const auto key = PathSafety::caseFolded (name.getFileName());
    auto& listing = listingOf (folder);
    auto listed = ! listing.watched;

    for (auto [it, last] = listing.names.equal_range (key); it != last && ! listed; ++it)
        listed = it->second.getFileName() != name.getFileName() && HeldName::kindOf (it->second) != Kind::missing;

    if (! listed)
        return {};

    // A spelling listed may have gone since: on a disk that ignores case a look at it then
    // finds this name itself. The folder's own entries tell which spellings there are.
    respell (listing, folder, key);

    for (auto [it, last] = listing.names.equal_range (key); it != last; ++it)
        if (it->second.getFileName() != name.getFileName() && ! TemporaryFiles::removeIfLeftover (it->second))
            return it->second;

    return {};
}

bool CopyNames::yieldsTo (const juce::File& name, const juce::File& twin)
{
    const auto kind = HeldName::kindOf (twin);

    if (kind == Kind::missing)
        return false;

    // A finished file stays where it is; a name another run holds or has just made a folder
    // of gives way when that run sees this one, which it does unless it looked before this one
    // was made.
    if (kind == Kind::file || kind == Kind::other || name.getFileName().compare (twin.getFileName()) > 0)
        return true;

    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds (250);

    while (steady_clock::now() < deadline)
    {
        if (HeldName::kindOf (twin) == Kind::missing)
            return false;

        std::this_thread::sleep_for (milliseconds (1));
    }

    return true;
}

void CopyNames::removeLeftovers (const juce::File& kitFolder)
{
    if (swept.insert (kitFolder.getFullPathName()).second)
        TemporaryFiles::removeLeftovers (kitFolder, 2);
}
