#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

// Where a process leaves temporary files (see TemporaryFiles) that a kill would leave behind:
// before its first one in a folder it notes the folder in a file of its own in the
// application-data folder, "Runs/<machine>-<process>-<random>.txt". The links and placeholders
// that hold names for its temporaries (HeldName) name them, and so their owner: they are swept
// with the temporaries, and need no line of their own. A later run sweeps what the notes of this
// machine's ended processes name, whatever it writes itself, and drops those notes; until then
// a note is its process's alone. A process that ends with nothing of its own left in what it
// noted drops its note itself. One object serves all the runs of a process; note() may be called
// from any thread.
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

    // Removes the leftovers in the folders that notes of this machine's ended processes name,
    // then drops each of those notes that nothing the sweep removes is left of. Another
    // machine's process cannot be asked after, and its folders may be out of reach from here:
    // its note is not read, and is dropped once it has been untouched for as long as its
    // temporaries are taken for abandoned after. The application-data folder's own saves
    // (settings, templates) are swept too. Returns how many leftovers went.
    int sweepEnded() const;

    // This process's note, once it has noted a folder.
    juce::File ownNote() const { return own; }

    // A longer note is no note this program wrote: it is dropped unread once its process ended.
    static constexpr juce::int64 maxNoteBytes = (juce::int64) 4 << 20;

private:
    // The folders the note names; those of its lines that name no plain absolute path in the
    // form note() writes are passed over, as are the placeholder lines of earlier versions: only
    // what a placeholder holds tells whose it is.
    static juce::StringArray namedBy (const juce::File& note);

    bool append (const juce::String& line) const;
    bool ownFileLeft() const;

    const juce::File appData, notesFolder, own;
    std::mutex lock;
    std::set<juce::String> noted;

    JUCE_DECLARE_NON_COPYABLE (LeftoverNotes)
};
