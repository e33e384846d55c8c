/*
 * Connects toggle buttons to settings-tree properties. bindToggle links the toggle's value to the
 * property, and storeToggle writes the toggle's state as a bool and then calls lf.save.
 */
#include "app/SettingsBinding.h"

#include "app/MasterLf.h"

void SettingsBinding::bindToggle (juce::ToggleButton& toggle, juce::ValueTree node, const juce::Identifier& property)
{
    toggle.setClickingTogglesState (true);
    // The ValueTree property is created if it is missing. From then on the toggle and the property
    // share one value.
    toggle.getToggleStateValue().referTo (node.getPropertyAsValue (property, nullptr, true));
}

void SettingsBinding::storeToggle (const juce::ToggleButton& toggle, juce::ValueTree node,
                                   const juce::Identifier& property, MasterLf& lf)
{
    node.setProperty (property, toggle.getToggleState(), nullptr);
    lf.save();
}
