#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <set>

// Where a process leaves temporary files (see TemporaryFiles) that a kill would leave behind:
// before its first one in a folder it notes the folder in a file of its own in the
// application-data folder, "Runs/<machine>-<process>-<random>.txt". A later run sweeps the
// folders the notes of ended processes name, whatever it writes itself, and drops those notes;
// until then a note is its process's alone. One object serves all the runs of a process; note()
// may be called from any thread.
class LeftoverNotes
{
public:
    // Without a folder nothing is noted or swept.
    explicit LeftoverNotes (const juce::File& appDataFolder = {});

    // Notes the folder, once: on the disk when the call returns, so that a kill right after
    // finds it noted. One that could not be noted is tried again at the next call.
    void note (const juce::File& folder);

    // Notes a placeholder file about to be made.
    void notePlaceholder (const juce::File& file);

    // Removes the leftovers in the folders that notes of ended processes name, then drops each
    // of those notes that no file of its process is left beside. Another machine's process
    // cannot be asked after: its folders are swept under the rule for its temporaries, and its
    // note dropped once it has been untouched for as long. The application-data folder's own
    // saves (settings, templates) are swept too. Returns how many leftovers went.
    int sweepEnded() const;

    // This process's note, once it has noted a folder.
    juce::File ownNote() const { return own; }

    // A longer note is no note this program wrote: it is dropped unread once its process ended.
    static constexpr juce::int64 maxNoteBytes = (juce::int64) 4 << 20;

private:
    // The folders the note names; those of its lines that are no plain absolute path of a
    // folder are passed over.
    static juce::StringArray foldersIn (const juce::File& note);

    bool append (const juce::String& line) const;

    const juce::File appData, notesFolder, own;
    std::mutex lock;
    std::set<juce::String> noted;

    JUCE_DECLARE_NON_COPYABLE (LeftoverNotes)
};
