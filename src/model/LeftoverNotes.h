#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

// Where a process leaves temporary files (see TemporaryFiles) that a kill would leave behind:
// before its first one in a folder it notes the folder in a file of its own in the
// application-data folder, "Runs/<machine>-<process>-<random>.txt", and before each empty
// placeholder it holds a name with, the placeholder. A later run sweeps what the notes of this
// machine's ended processes name, whatever it writes itself, and drops those notes; until then
// a note is its process's alone. A process that ends with nothing of its own left in what it
// noted drops its note itself. One object serves all the runs of a process; note() and
// notePlaceholder() may be called from any thread.
class LeftoverNotes
{
public:
    // Without a folder nothing is noted or swept.
    explicit LeftoverNotes (const juce::File& appDataFolder = {});

    // Drops the note when nothing of this process is left in what it noted; a note of a process
    // that leaves something stays for the next run's sweep.
    ~LeftoverNotes();

    // Notes the folder, once: on the disk when the call returns, so that a kill right after
    // finds it noted. One that could not be noted is tried again at the next call.
    void note (const juce::File& folder);

    // Notes an empty file about to be made to hold the name until a finished file is renamed
    // over it, the same way: called before the placeholder is made.
    void notePlaceholder (const juce::File& file);

    // Removes the leftovers in the folders that notes of this machine's ended processes name and
    // the placeholders they name that are still empty, then drops each of those notes that
    // nothing the sweep removes is left of. Another machine's process cannot be asked after,
    // and its folders may be out of reach from here: its note is not read, and is dropped once
    // it has been untouched for as long as its temporaries are taken for abandoned after. The
    // application-data folder's own saves (settings, templates) are swept too. Returns how
    // many leftovers went.
    int sweepEnded() const;

    // This process's note, once it has noted a folder.
    juce::File ownNote() const { return own; }

    // A longer note is no note this program wrote: it is dropped unread once its process ended.
    static constexpr juce::int64 maxNoteBytes = (juce::int64) 4 << 20;

private:
    struct Noted
    {
        juce::StringArray folders, placeholders;
    };

    // What the note names; those of its lines that name no plain absolute path in a form
    // note() or notePlaceholder() writes are passed over.
    static Noted namedBy (const juce::File& note);

    bool append (const juce::String& line) const;
    void noteLine (const juce::String& path, const juce::String& line, std::set<juce::String>& into);
    bool ownFileLeft() const;

    const juce::File appData, notesFolder, own;
    std::mutex lock;
    std::set<juce::String> noted, notedPlaceholders;

    JUCE_DECLARE_NON_COPYABLE (LeftoverNotes)
};
