#include "writers/CopyNames.h"

#include "model/FileSearch.h"
#include "model/LeftoverNotes.h"
#include "model/PathSafety.h"
#include "model/TemporaryFiles.h"

#include <sys/stat.h>
#include <unistd.h>

CopyNames::CopyNames (std::shared_ptr<LeftoverNotes> leftoverNotes)
    : notes (std::move (leftoverNotes))
{
}

CopyNames::~CopyNames() = default;

CopyNames::Kind CopyNames::kindOf (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::lstat (path, &info) != 0)
        return Kind::missing;

    if (S_ISLNK (info.st_mode))
    {
        if (TemporaryFiles::isReservation (file))
            return Kind::reserved;

        if (::stat (path, &info) != 0)
            return Kind::missing;
    }

    return S_ISDIR (info.st_mode) ? Kind::folder : Kind::file;
}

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
    auto& names = listingOf (folder).names;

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
        if (names.count (key) == 0 && kindOf (candidate) != Kind::missing)
            add (names, key, candidate);

        auto taken = false;
        const auto [first, last] = names.equal_range (key);

        for (auto it = first; it != last; ++it)
        {
            const auto kind = kindOf (it->second);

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

CopyNames::Hold CopyNames::hold (const juce::File& name, const juce::File& temporary)
{
    auto held = Hold::link;

    switch (TemporaryFiles::reserve (name, temporary))
    {
        case TemporaryFiles::Reservation::reserved:
            break;

        case TemporaryFiles::Reservation::taken:
            return Hold::taken;

        case TemporaryFiles::Reservation::unsupported:
            held = holdWithPlaceholder (name);

            if (held != Hold::placeholder)
                return held;

            break;
    }

    // Another run may have taken a twin of the name since it was chosen; each run looks after
    // holding its own, so of two at once at least one sees the other's, and gives way.
    if (hasTwin (name))
    {
        release (name, temporary, held);
        return Hold::taken;
    }

    return held;
}

CopyNames::Hold CopyNames::holdWithPlaceholder (const juce::File& name)
{
    // Noted first: a kill right after the placeholder is made leaves it to a later run's sweep.
    if (notes != nullptr)
        notes->notePlaceholder (name);

    switch (TemporaryFiles::placehold (name))
    {
        case TemporaryFiles::Reservation::reserved:    return Hold::placeholder;
        case TemporaryFiles::Reservation::taken:       return Hold::taken;
        case TemporaryFiles::Reservation::unsupported: break;
    }

    return Hold::none;
}

bool CopyNames::hasTwin (const juce::File& name)
{
    const auto folder = name.getParentDirectory();
    const auto key = PathSafety::caseFolded (name.getFileName());
    auto& listing = listingOf (folder);

    // Unwatched, only the folder itself tells what appeared in it.
    if (! listing.watched)
        for (const auto& entry : FileSearch::entries (folder))
            if (PathSafety::caseFolded (entry.getFileName()) == key)
                add (listing.names, key, entry);

    const auto [first, last] = listing.names.equal_range (key);

    for (auto it = first; it != last; ++it)
        if (it->second.getFileName() != name.getFileName() && kindOf (it->second) != Kind::missing)
            return true;

    return false;
}

bool CopyNames::isHeld (const juce::File& name, const juce::File& temporary, Hold held)
{
    switch (held)
    {
        case Hold::link:        return TemporaryFiles::isReservationOf (name, temporary);
        case Hold::placeholder: return TemporaryFiles::isPlaceholder (name);
        case Hold::taken:
        case Hold::none:        break;
    }

    return false;
}

void CopyNames::release (const juce::File& name, const juce::File& temporary, Hold held)
{
    if (held == Hold::link)
        TemporaryFiles::release (name, temporary);
    else if (held == Hold::placeholder && TemporaryFiles::isPlaceholder (name))
        ::unlink (name.getFullPathName().toRawUTF8());
}

void CopyNames::removeLeftovers (const juce::File& kitFolder)
{
    if (swept.insert (kitFolder.getFullPathName()).second)
        TemporaryFiles::removeLeftovers (kitFolder, 2);
}
