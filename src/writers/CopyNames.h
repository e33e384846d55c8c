#pragma once

#include "model/FolderChanges.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

class LeftoverNotes;

// The names sample copies take, and how a copy waiting for its kit holds its name. Two different
// samples never share a file, nor names that differ in case alone, which a disk that ignores case
// (a sampler's card, a Windows or macOS disk) would take for one: a name is chosen from the
// folder's listing compared ignoring case, and once held on the disk a name whose twin in another
// case appeared meanwhile (another run's) is given up for the next. A folder is read once, when
// first asked for, and then kept up to date as names appear in it (FolderChanges): a kit folder a
// whole run shares may hold thousands of samples, and reading it for every copy would cost a run
// time growing with the square of its kits. One object serves one run, or a single writer; on
// one thread, but for the static functions.
class CopyNames
{
public:
    // notes: the process's, told of each placeholder before it is made; none notes nothing.
    explicit CopyNames (std::shared_ptr<LeftoverNotes> notes = {});
    ~CopyNames();

    // What is under a name, in one look: a run's link holding the name for its copy is not a
    // file yet, and never one to take as it is.
    enum class Kind { missing, folder, file, reserved };
    static Kind kindOf (const juce::File& file);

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

    // How a copy waiting in a temporary holds its name until it goes there: a symbolic link to
    // the temporary, or where the file system has none an empty placeholder. taken: another file,
    // link or placeholder has the name, or a twin in another case appeared meanwhile; none: the
    // name could not be held at all, and the copy waits without.
    enum class Hold { link, placeholder, taken, none };
    Hold hold (const juce::File& name, const juce::File& temporary);

    // Whether the name is still held that way for the temporary.
    static bool isHeld (const juce::File& name, const juce::File& temporary, Hold held);

    // Gives the name up, if it is still held that way for the temporary.
    static void release (const juce::File& name, const juce::File& temporary, Hold held);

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
    Hold holdWithPlaceholder (const juce::File& name);
    bool hasTwin (const juce::File& name);

    const std::shared_ptr<LeftoverNotes> notes;
    FolderChanges changes;
    std::map<juce::String, Listing> folders;
    std::set<juce::String> swept;

    JUCE_DECLARE_NON_COPYABLE (CopyNames)
};
