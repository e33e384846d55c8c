#pragma once

#include "panels/folders/FolderData.h"

#include <juce_data_structures/juce_data_structures.h>

class MasterLf;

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

    // Counts the audio files directly inside the folder and sizes those of the whole tree,
    // writes the slot, recounts the totals and tells the user the outcome in the status
    // line. A folder needs a ".wav" or ".aif" file directly inside; ".aiff" files alone do
    // not let it in. The duplicate check is the caller's.
    static LoadResult load (juce::ValueTree folders, int slot, const juce::File& folder, MasterLf& lf);

    // Empties the slot's five folder properties.
    static void clear (juce::ValueTree folders, int slot);

    // Clears every slot and recounts the totals.
    static void clearAll (juce::ValueTree folders);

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
