/*
 * Static operations on the sixteen slot nodes of the folders tree: loading a folder after checking
 * that it holds audio, measuring its files within a short time slice or handing the count to the
 * shared SlotCounter, clearing slots, and moving folders between slots. Each slot's five folder
 * properties travel as a FolderData through read and write, so moves and clears rewrite only those
 * properties and leave the slot's pad children alone. After a load or clearAll, recount refreshes
 * the totals over all slots.
 */
#include "panels/folders/FolderSlots.h"

#include "app/MasterLf.h"
#include "model/FileSearch.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/CountBytes.h"
#include "panels/folders/RefusedFolders.h"
#include "panels/folders/SlotCounter.h"

#include <vector>

const juce::StringArray& FolderSlots::audioExtensions()
{
    static const juce::StringArray extensions { "wav", "aif", "aiff" };
    return extensions;
}

FolderSlots::LoadResult FolderSlots::load (juce::ValueTree folders, int slot, const juce::File& folder, MasterLf& lf,
                                           RefusedFolders* refusals)
{
    // getChild returns an invalid tree for an index past the last child, so both guards turn a bad
    // slot into noAudio without any message.
    auto slotNode = folders.getChild (slot);

    if (! isSlot (slot) || ! slotNode.isValid())
        return LoadResult::noAudio;

    const auto name = displayName (folder);

    const auto refuse = [&] (RefusedFolders::Reason reason) { RefusedFolders::tell (refusals, name, reason, lf); };

    if (! folder.isDirectory())
    {
        refuse (RefusedFolders::Reason::notAFolder);
        return LoadResult::notAFolder;
    }

    // This is a flat tally of the folder itself. Only its first two counts, wav and aif, decide
    // acceptance, so a folder whose direct files are all aiff is refused.
    const auto direct = FileSearch::tally (folder, audioExtensions(), false);

    if (direct.counts[0] + direct.counts[1] == 0)
    {
        // Direct ones are ruled out, so any found lie in sub folders. A wrong drop of a whole
        // disk gets its answer at once, without the hint.
        FileSearch::Limits glance;
        // This look into sub folders is capped at 500 entries and 5 ms, and it only picks which
        // reason is reported. The folder is refused either way.
        glance.maxEntries = 500;
        glance.maxMilliseconds = 5.0;
        const auto nested = FileSearch::countFiles (folder, { "wav", "aif" }, true, glance);
        refuse (nested > 0 ? RefusedFolders::Reason::audioInSubFolders : RefusedFolders::Reason::noAudio);
        return LoadResult::noAudio;
    }

    slotNode.setProperty (iDirPath, folder.getFullPathName(), nullptr);
    slotNode.setProperty (iDirName, name, nullptr);
    measure (slotNode, folder);
    recount (folders);

    // The message is passed as a function rather than as text, so it can be rebuilt with the final
    // sizes once a count ends later. It captures the path, not the slot, and finds the folder
    // wherever it sits by then.
    lf.sendFollowing ([folders, path = folder.getFullPathName()] { return loadedMessage (folders, path); });
    return LoadResult::loaded;
}

juce::String FolderSlots::loadedMessage (const juce::ValueTree& folders, const juce::String& path)
{
    for (const auto& slotNode : folders)
    {
        if (SettingsValue::toText (slotNode.getProperty (iDirPath)) != path)
            continue;

        const auto sizeText = SettingsValue::toText (slotNode.getProperty (iBytesDisplay));

        return sizeText == countingText
                   ? juce::String ("Folder loaded, counting its samples")
                   : "Folder loaded, total Sample size = " + sizeText + " (all folders: "
                         + SettingsValue::toText (folders.getProperty (iBytesDisplay)) + ")";
    }

    return {};
}

void FolderSlots::clear (juce::ValueTree folders, int slot)
{
    if (isSlot (slot))
        write (folders.getChild (slot), {});
}

void FolderSlots::clearAll (juce::ValueTree folders)
{
    for (int slot = 0; slot < numSlots; ++slot)
        clear (folders, slot);

    recount (folders);
}

bool FolderSlots::measure (juce::ValueTree slotNode, const juce::File& folder, double milliseconds)
{
    if (! folder.isDirectory())
    {
        writeCount (slotNode, 0, 0);
        return true;
    }

    // A limit of zero or less skips the message-thread attempt. A tally that is incomplete within
    // the limit is dropped, and the folder is counted again by SlotCounter.
    if (milliseconds > 0.0)
    {
        FileSearch::Limits limits;
        limits.maxMilliseconds = milliseconds;
        const auto tally = FileSearch::tally (folder, audioExtensions(), true, limits);

        if (tally.complete)
        {
            writeCount (slotNode, tally.total(), tally.bytes);
            return true;
        }
    }

    // Until SlotCounter finishes, the total is empty, the size shows countingText and the byte
    // count is 0.
    slotNode.setProperty (iWavTotal, juce::String(), nullptr);
    slotNode.setProperty (iBytesDisplay, countingText, nullptr);
    slotNode.setProperty (iBytes, 0, nullptr);
    juce::SharedResourcePointer<SlotCounter>()->request (slotNode, folder.getFullPathName());
    return false;
}

void FolderSlots::writeCount (juce::ValueTree slotNode, int total, juce::int64 bytes)
{
    slotNode.setProperty (iWavTotal, total, nullptr);
    slotNode.setProperty (iBytesDisplay, juce::File::descriptionOfSizeInBytes (bytes), nullptr);
    slotNode.setProperty (iBytes, bytes, nullptr);
}

juce::String FolderSlots::displayName (const juce::File& folder)
{
    const auto name = folder.getFileName();
    // A drive root has an empty file name, so its full path serves as the name.
    return name.isNotEmpty() ? name : folder.getFullPathName();
}

void FolderSlots::recount (juce::ValueTree folders)
{
    CountBytes counter;
    counter.getTotalBytes (folders);
    counter.getTotalSamples (folders);
}

void FolderSlots::move (juce::ValueTree folders, int source, int destination, bool emptyDestinationTakesOnly)
{
    if (! isSlot (source) || ! isSlot (destination))
        return;

    // All sixteen slots are read before any is written, because the shifts copy from neighbours
    // that writing in place would already have overwritten.
    std::vector<FolderData> old;

    for (int slot = 0; slot < numSlots; ++slot)
        old.push_back (read (folders.getChild (slot)));

    auto arranged = old;

    // Example: source 3 dropped onto empty slot 9 moves only that folder. Slot 9 takes it, slot 3
    // is emptied and the rest stay.
    if (emptyDestinationTakesOnly && source != destination && old[(size_t) destination].path.isEmpty())
    {
        arranged[(size_t) source] = {};
    }
    else if (source < destination)
    {
        // Example: with source 2 and destination 5, slots 2 to 4 take the folders of slots 3 to 5,
        // then slot 5 takes the old folder of slot 2.
        for (int k = source; k < destination; ++k)
            arranged[(size_t) k] = old[(size_t) k + 1];
    }
    else
    {
        // Example: with source 5 and destination 2, slots 3 to 5 take the folders of slots 2 to 4,
        // then slot 2 takes the old folder of slot 5. When source equals destination, no loop runs
        // and every slot is rewritten unchanged.
        for (int k = destination; k < source; ++k)
            arranged[(size_t) k + 1] = old[(size_t) k];
    }

    arranged[(size_t) destination] = old[(size_t) source];

    for (int slot = 0; slot < numSlots; ++slot)
        write (folders.getChild (slot), arranged[(size_t) slot]);
}

bool FolderSlots::isCandidate (const juce::ValueTree& folders, int slot, int pad)
{
    return SettingsValue::toFlag (folders.getChild (slot).getChild (pad).getProperty (iPadVal));
}

FolderData FolderSlots::read (const juce::ValueTree& slotNode)
{
    // Every field is read as text, so counts and byte sizes come back as strings.
    return { SettingsValue::toText (slotNode.getProperty (iDirName)),
             SettingsValue::toText (slotNode.getProperty (iDirPath)),
             SettingsValue::toText (slotNode.getProperty (iWavTotal)),
             SettingsValue::toText (slotNode.getProperty (iBytes)),
             SettingsValue::toText (slotNode.getProperty (iBytesDisplay)) };
}

void FolderSlots::write (juce::ValueTree slotNode, const FolderData& data)
{
    if (! slotNode.isValid())
        return;

    slotNode.setProperty (iDirName, data.name, nullptr);
    slotNode.setProperty (iDirPath, data.path, nullptr);
    slotNode.setProperty (iWavTotal, data.total, nullptr);
    slotNode.setProperty (iBytes, data.totalBytes, nullptr);
    slotNode.setProperty (iBytesDisplay, data.bytesDisplay, nullptr);
}
