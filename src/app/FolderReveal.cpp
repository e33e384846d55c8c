/*
 * Walks up from a folder to its nearest existing directory, which both the dialog's start folder
 * and the opener use.
 */
#include "app/FolderReveal.h"

juce::File FolderReveal::nearestExisting (const juce::File& folder)
{
    auto candidate = folder;

    while (candidate != juce::File() && ! candidate.isDirectory())
    {
        const auto parent = candidate.getParentDirectory();

        // A root's parent is itself, so when nothing on the path exists the walk ends with an
        // invalid file.
        if (parent == candidate)
            return {};

        candidate = parent;
    }

    return candidate;
}

juce::File FolderReveal::startFolder (const juce::File& folder)
{
    const auto nearest = nearestExisting (folder);
    return nearest != juce::File() ? nearest : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool FolderReveal::show (DesktopOpener& opener, const juce::File& folder)
{
    const auto shown = nearestExisting (folder);
    return shown != juce::File() && opener.open (shown);
}
