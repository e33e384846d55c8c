#pragma once

#include <juce_core/juce_core.h>

// The files a run writes before putting them in place (presets, archives, sample copies,
// converted samples) are hidden and named ".beatloom-<machine>-<process>-<random>.tmp", a form
// no other program makes: a sampler or an edit run never takes one for a kit, and what a killed
// run leaves is known for this program's own and removed by a later run that writes there.
// A folder may be shared by several machines, and by processes of one machine that cannot see
// each other's: a temporary is only taken for abandoned when it surely is.
class TemporaryFiles
{
public:
    // A free name of that form in the target's folder. It is short whatever the target's name:
    // the framework's own temporary name adds some fourteen bytes to the target's, which a name
    // near the 255-byte limit has no room for.
    static juce::File beside (const juce::File& target);

    // Whether the name has that form, or one of the forms earlier versions gave temporaries
    // (".beatloom-<process>-<random>.tmp", ".beatloom-<random>.tmp").
    static bool isOwnName (const juce::String& fileName);

    // A regular file of an own name, or a reservation or placeholder for one, that no running
    // process is writing: one of a process of this machine that has ended, or one whose process
    // cannot be asked after (another machine's, or of the earlier forms, which name no machine)
    // that has not changed for a day. One of a running process of this machine never is,
    // however old.
    static bool isLeftover (const juce::File& file);

    // Removes the folder's leftovers, and those of its sub-folders down to `depth` levels
    // below it; no other file is touched. Returns how many were removed.
    static int removeLeftovers (const juce::File& folder, int depth = 0);

    // Removes the file when it is a leftover; whether it did.
    static bool removeIfLeftover (const juce::File& file);

    // The machine part of this process's temporaries' names.
    static juce::String machineId();

    // Whether the process that machine and number name surely has ended: one of this machine
    // that no longer runs. Of another machine's nothing is known.
    static bool hasEnded (const juce::String& machine, juce::int64 process);

    // A file waiting hidden under a temporary name holds its final name for it, so that another
    // run choosing names sees the name taken: with a symbolic link there to the temporary, or
    // where the file system has no links (FAT, exFAT) with a placeholder, a small file made only
    // where nothing is that holds the temporary's name. Either names its temporary, and so its
    // owner: only that run takes it for its own, and what a killed run held is a leftover as its
    // temporary is. A name that could not be held leaves errno saying why.
    enum class Reservation { reserved, taken, unsupported };
    static Reservation reserve (const juce::File& name, const juce::File& temporary);
    static Reservation placehold (const juce::File& name, const juce::File& temporary);

    // The name of the temporary a link or a placeholder at the file holds it for; empty for
    // anything else.
    static juce::String holderOf (const juce::File& file);

    // Whether the file is a link to a temporary of the own form: some run's reservation.
    static bool isReservation (const juce::File& file);

    // Whether the file is some run's placeholder.
    static bool isPlaceholder (const juce::File& file);

    // Whether a regular file of that size may be a placeholder: one of any other size never is.
    static bool mayBePlaceholder (juce::int64 size);

    // Whether the name is still the reservation for that temporary.
    static bool isReservationOf (const juce::File& name, const juce::File& temporary);

    // Whether the name is still the placeholder for that temporary.
    static bool isPlaceholderOf (const juce::File& name, const juce::File& temporary);

    TemporaryFiles() = delete;
};
