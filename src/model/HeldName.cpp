/*
 * Holds a name on the disk for a hidden temporary, through TemporaryFiles, and later renames the
 * temporary over it or gives the name up. hold tries a symbolic link first and falls back to a
 * placeholder only when links are unsupported. Every later step first checks isHeld, so it acts
 * only while the name still names its temporary. kindOf classifies a path in one look.
 */
#include "model/HeldName.h"

#include "model/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

HeldName::HeldName (const juce::File& heldName, const juce::File& temporary, Way way)
    : name (heldName), waiting (temporary), how (way)
{
}

HeldName::Kind HeldName::kindOf (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info {};

    // lstat sees a link itself, not what it leads to.
    if (::lstat (path, &info) != 0)
        return Kind::missing;

    if (S_ISLNK (info.st_mode))
    {
        if (TemporaryFiles::isReservation (file))
            return Kind::held;

        // A link that holds no name is judged by its target; a dangling one counts as missing.
        if (::stat (path, &info) != 0)
            return Kind::missing;
    }

    if (S_ISDIR (info.st_mode))
        return Kind::folder;

    if (! S_ISREG (info.st_mode))
        return Kind::other;

    // Only a file of a placeholder's few sizes is read.
    return TemporaryFiles::mayBePlaceholder ((juce::int64) info.st_size) && TemporaryFiles::isPlaceholder (file)
         ? Kind::held : Kind::file;
}

namespace
{
    // The reserved result yields the way asked for, taken yields taken, and unsupported yields
    // none.
    HeldName::Way wayOf (TemporaryFiles::Reservation reservation, HeldName::Way held)
    {
        switch (reservation)
        {
            case TemporaryFiles::Reservation::reserved:    return held;
            case TemporaryFiles::Reservation::taken:       return HeldName::Way::taken;
            case TemporaryFiles::Reservation::unsupported: break;
        }

        return HeldName::Way::none;
    }
}

HeldName HeldName::hold (const juce::File& name, const juce::File& temporary)
{
    const auto way = wayOf (TemporaryFiles::reserve (name, temporary), Way::link);
    // Only none falls back to a placeholder; a name already taken stays taken.
    return way == Way::none ? holdWithPlaceholder (name, temporary) : HeldName (name, temporary, way);
}

HeldName HeldName::holdWithPlaceholder (const juce::File& name, const juce::File& temporary)
{
    return { name, temporary, wayOf (TemporaryFiles::placehold (name, temporary), Way::placeholder) };
}

bool HeldName::isHeld() const
{
    switch (how)
    {
        case Way::link:        return TemporaryFiles::isReservationOf (name, waiting);
        case Way::placeholder: return TemporaryFiles::isPlaceholderOf (name, waiting);
        case Way::taken:
        case Way::none:        break;
    }

    return false;
}

bool HeldName::putInPlace() const
{
    if (! isHeld())
    {
        // The caller learns from errno that the name is no longer its own.
        errno = EEXIST;
        return false;
    }

    return std::rename (waiting.getFullPathName().toRawUTF8(), name.getFullPathName().toRawUTF8()) == 0;
}

void HeldName::giveUp() const
{
    if (isHeld())
        ::unlink (name.getFullPathName().toRawUTF8());
}

HeldName HeldName::yielded() const
{
    giveUp();
    // The result's isHeld is false, so giveUp and putInPlace on it do nothing.
    return { name, waiting, Way::taken };
}
