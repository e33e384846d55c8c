#pragma once

#include <juce_core/juce_core.h>

// A name held on the disk for a file that waits hidden under a temporary name (TemporaryFiles)
// until it is renamed over it: by a symbolic link to the temporary, or where the file system has
// no links by a placeholder holding the temporary's name. Both name the temporary and so their
// owner: a run takes the name for its own, gives it up or renames over it only while what is
// there still names its temporary, and never removes or replaces anything else, whoever made it.
class HeldName
{
public:
    // taken: something had the name already; none: the name could not be held at all.
    enum class Way { link, placeholder, taken, none };

    // What is under a name, in one look: a name some run holds is no file yet, and never one to
    // take as it is. A link that holds no name is what it leads to.
    enum class Kind { missing, folder, file, held, other };
    static Kind kindOf (const juce::File& file);

    // Holds nothing.
    HeldName() = default;

    // Holds the name for the temporary: with a link, or a placeholder where the file system has
    // no links.
    static HeldName hold (const juce::File& name, const juce::File& temporary);

    // With a placeholder alone, where the file system was found to have no links.
    static HeldName holdWithPlaceholder (const juce::File& name, const juce::File& temporary);

    Way way() const                     { return how; }
    const juce::File& file() const      { return name; }
    const juce::File& temporary() const { return waiting; }

    // Whether the name is still held, this way, for the temporary.
    bool isHeld() const;

    // Renames the temporary over the name while it is still held for it; errno tells why not.
    bool putInPlace() const;

    // Gives the name up while it is still held for the temporary.
    void giveUp() const;

    // Gives the name up to another's: the value then tells it taken.
    HeldName yielded() const;

private:
    HeldName (const juce::File& name, const juce::File& temporary, Way way);

    juce::File name, waiting;
    Way how = Way::none;
};
