/*
 * Sums per-slot properties over the sixteen children of the "FOLDERS" node, and checks whether any
 * slot already holds a given path. Both total methods read only the children, never the node's own
 * properties, and write the result back to the node only when it is valid.
 */
#include "panels/folders/CountBytes.h"

#include "model/SettingsValue.h"
#include "model/staticIDs.h"

namespace
{
    constexpr int numSlots = 16;

    juce::int64 sumOf (const juce::ValueTree& folders, const juce::Identifier& property)
    {
        juce::int64 sum = 0;

        // The loop always visits sixteen child indices, whatever the tree actually holds.
        for (int slot = 0; slot < numSlots; ++slot)
            sum += SettingsValue::toInt64 (folders.getChild (slot).getProperty (property));

        return sum;
    }
}

bool CountBytes::folderAlreadyLoaded (juce::ValueTree folders, juce::File folder) const
{
    const auto path = folder.getFullPathName();

    // Refusing an empty path first means it can never match a slot whose path text is empty.
    if (path.isEmpty())
        return false;

    for (int slot = 0; slot < numSlots; ++slot)
        if (SettingsValue::toText (folders.getChild (slot).getProperty (iDirPath)) == path)
            return true;

    return false;
}

juce::String CountBytes::getTotalBytes (juce::ValueTree& folders) const
{
    const auto text = juce::File::descriptionOfSizeInBytes (sumOf (folders, iBytes));

    if (folders.isValid())
        folders.setProperty (iBytesDisplay, text, nullptr);

    return text;
}

void CountBytes::getTotalSamples (juce::ValueTree& folders) const
{
    if (folders.isValid())
        folders.setProperty (iWavTotal, sumOf (folders, iWavTotal), nullptr);
}
