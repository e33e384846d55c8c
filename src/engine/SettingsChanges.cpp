/*
 * Registers the counter as a listener of its tree for its whole lifetime.
 */
#include "engine/SettingsChanges.h"

SettingsChanges::SettingsChanges (const juce::ValueTree& treeToWatch)
    : tree (treeToWatch)
{
    tree.addListener (this);
}

SettingsChanges::~SettingsChanges()
{
    tree.removeListener (this);
}
