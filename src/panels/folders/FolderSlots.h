#pragma once

#include "panels/folders/FolderData.h"

#include <juce_data_structures/juce_data_structures.h>

class MasterLf;
class RefusedFolders;

// What the folder rows and the pads page's slot cells do to the sixteen "FOLDER" nodes:
// load a folder into a slot, clear a slot, move a slot's folder. The pad flags ("pad"
// children) belong to the slot number and are never touched here.
class FolderSlots
{
public:
    static constexpr int numSlots = 16;

    static bool isSlot (int index) { return index >= 0 && index < numSlots; }

    // "wav", "aif", "aiff": the audio files a slot counts and sizes.
    static const juce::StringArray& audioExtensions();

    enum class LoadResult { loaded, notAFolder, noAudio };

    // Lets the folder in when it holds a ".wav" or ".aif" file directly inside (".aiff" files
    // alone do not), measures it, recounts the totals and tells the user the outcome in the
    // status line; the load message follows counts that end later. A refusal goes to the
    // collector when one is given, for one line on several folders. The duplicate check is
    // the caller's.
    static LoadResult load (juce::ValueTree folders, int slot, const juce::File& folder, MasterLf& lf,
                            RefusedFolders* refusals = nullptr);

    // The load message of the folder at that path as the slots count it now; empty once no
    // slot holds it.
    static juce::String loadedMessage (const juce::ValueTree& folders, const juce::String& path);

    // Empties the slot's five folder properties.
    static void clear (juce::ValueTree folders, int slot);

    // Clears every slot and recounts the totals.
    static void clearAll (juce::ValueTree folders);

    // Writes the slot's file count and size from what the folder's whole tree holds now, as a
    // run scans it; a missing folder counts 0. What cannot be counted within the given time
    // on the message thread is counted by the shared SlotCounter, and the slot shows
    // countingText until then (a count that would need no time at all goes there at once).
    // Returns true when the count is written.
    static bool measure (juce::ValueTree slotNode, const juce::File& folder, double milliseconds = messageThreadCount);

    static void writeCount (juce::ValueTree slotNode, int total, juce::int64 bytes);

    // The name a slot and its messages give the folder; the root has no name but its path.
    static juce::String displayName (const juce::File& folder);

    static constexpr double messageThreadCount = 5.0;
    static constexpr const char* countingText = "counting...";

    static void recount (juce::ValueTree folders);

    // Moves the source slot's folder to the destination, shifting the slots between by one.
    // With emptyDestinationTakesOnly, a move onto an empty slot moves that folder alone and
    // leaves its old slot empty. All sixteen slots are rewritten as text.
    static void move (juce::ValueTree folders, int source, int destination, bool emptyDestinationTakesOnly);

    // The slot's flag for the pad (0 to 15): "1", true or a non-zero number.
    static bool isCandidate (const juce::ValueTree& folders, int slot, int pad);

    static FolderData read (const juce::ValueTree& slotNode);
    static void write (juce::ValueTree slotNode, const FolderData& data);
};
