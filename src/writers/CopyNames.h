#pragma once

#include "model/FolderChanges.h"
#include "model/HeldName.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

// The names sample copies take, and how a copy waiting for its kit holds its name. Two different
// samples never share a file, nor names that differ in case alone, which a disk that ignores case
// (a sampler's card, a Windows or macOS disk) would take for one: a name is chosen from the
// folder's listing compared ignoring case, and once held on the disk a name whose twin in another
// case appeared meanwhile (another run's) is settled one way, the name that sorts first staying.
// A copy's folder takes the case of a folder of its name already there. A folder is read once, when
// first asked for, and then kept up to date as names appear in it (FolderChanges): a kit folder a
// whole run shares may hold thousands of samples, and reading it for every copy would cost a run
// time growing with the square of its kits. One object serves one run, or a single writer; on
// one thread, but for the static functions.
class CopyNames
{
public:
    CopyNames();
    ~CopyNames();

    // What the caller asks of a name that something holds already.
    struct Wanted
    {
        // Whether this run's copy waiting for the name holds the sample; nothing when none waits.
        std::function<std::optional<bool> (const juce::File& name)> waiting;

        // Whether the file under the name holds the sample.
        std::function<bool (const juce::File& there)> sameContent;
    };

    // The file of that name in the folder, or the first "Name (n).ext" that is free or already
    // holds the sample: names are compared ignoring case.
    juce::File choose (const juce::File& folder, const juce::String& fileName, const Wanted& wanted);

    // A name chosen for a copy that then failed is free again.
    void forget (const juce::File& name);

    // Holds the name for a copy waiting in the temporary until it goes there (HeldName). Taken:
    // something has the name, or a twin of it in another case appeared meanwhile that the name
    // gives way to; none: the name could not be held at all, and the copy waits without.
    HeldName hold (const juce::File& name, const juce::File& temporary);

    // The folder of that name already in base, or one whose name differs from it in case alone.
    std::optional<juce::File> folderIn (const juce::File& base, const juce::String& name);

    // Whether a folder just made gives way to a twin in another case made meanwhile, which is
    // then the folder to use.
    std::optional<juce::File> givesWayTo (const juce::File& folder);

    // Removes the leftovers in a kit folder and in the folders of its samples, two levels below
    // it at most, the first time the run asks: the kits there are counted after that.
    void removeLeftovers (const juce::File& kitFolder);

private:
    // The folder's entries by case-folded name; twins in case share a key.
    using Names = std::unordered_multimap<juce::String, juce::File>;

    struct Listing
    {
        Names names;
        bool watched = false; // else twins are looked for on the disk itself
    };

    Listing& listingOf (const juce::File& folder);
    void takeChanges();
    static void add (Names& names, const juce::String& key, const juce::File& file);

    // The key's entries in the listing as the folder holds them now: a name whose file went
    // since is no longer listed, which on a disk that ignores case would find another spelling.
    void respell (Listing& listing, const juce::File& folder, const juce::String& key);

    // Another spelling of the name in its folder that something is under, if any.
    std::optional<juce::File> twinOf (const juce::File& name);

    // Whether a name just held or made yields to that twin: a file there to stay, or a name
    // sorting before it; of two runs' names at once the first in order stays, unless the other
    // outlasts the moment its own run takes to see it.
    static bool yieldsTo (const juce::File& name, const juce::File& twin);

    FolderChanges changes;
    std::map<juce::String, Listing> folders;
    std::set<juce::String> swept;

    JUCE_DECLARE_NON_COPYABLE (CopyNames)
};
