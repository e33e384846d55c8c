#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MasterLf;

// Option widgets bound to settings-tree properties: the widget shows the property, a user's
// change is stored at once as true/false and the deferred save is asked for.
class SettingsBinding
{
public:
    // The toggle follows the property synchronously, and a click writes its state through.
    static void bindToggle (juce::ToggleButton& toggle, juce::ValueTree node, const juce::Identifier& property);

    // Stores the toggle's state as a boolean and asks for the deferred save.
    static void storeToggle (const juce::ToggleButton& toggle, juce::ValueTree node,
                             const juce::Identifier& property, MasterLf& lf);
};
