/*
 * Binds a two-value slider to one pad's min and max of one parameter in the preset tree. A user's
 * move goes through sliderValueChanged into the node, the status line and a save. Changes to the
 * tree come back through the listener callbacks and showTree, which sets the slider without
 * notification, so no write or save follows. Changes reported off the message thread are left to
 * handleAsyncUpdate, which finds the node again before showing it.
 */
#include "panels/folders/dualSlider.h"

#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"
#include "panels/folders/PadDisplay.h"

namespace
{
    // Any other parameter gets an empty name, so its status line begins with " : ".
    juce::String displayNameOf (const juce::Identifier& parameter)
    {
        if (parameter == iVol) return "VOLUME";
        if (parameter == iPan) return "PAN";
        if (parameter == iRel) return "RELEASE";
        return {};
    }
}

dualSlider::dualSlider (juce::ValueTree appData, juce::Identifier parameter, int i,
                        std::shared_ptr<PadDisplay>& display, MasterLf& lf)
    : index (i),
      displayName (displayNameOf (parameter)),
      padDisplay (display),
      masterLf (&lf),
      parameterId (parameter)
{
    // Listening to "PRESET" hears the pad's own node too, and a list replaced as a whole.
    preset = appData.getChildWithName (iPreset);
    // node must be found before showTree reads it; an index past the list's children leaves node
    // invalid.
    findNode();
    preset.addListener (this);

    slider.setName (parameter.toString() + juce::String (i));
    // Values run from 0 to 1 in steps of 0.001, which matches the three decimals that statusText
    // shows.
    slider.setRange (0.0, 1.0, 0.001);
    slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    addAndMakeVisible (slider);
    slider.addListener (this);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.addMouseListener (this, true);
    slider.setTooltip ("Determines the Minimum and Maximum range for the randomization of this parameter");

    // Both handles point at member Values, so the slider's two thumbs hold their own state, and
    // the tree reaches them only through showTree.
    slider.getMinValueObject().referTo (minValue);
    slider.getMaxValueObject().referTo (maxValue);
    // Because showTree sets the values without notification, this first fill neither writes back
    // nor saves.
    showTree();

    setSize (300, 35);
}

dualSlider::~dualSlider()
{
    // Drops a queued async update, which would otherwise run findNode and showTree on a deleted
    // object.
    cancelPendingUpdate();
    preset.removeListener (this);
    slider.removeMouseListener (this);
    slider.removeListener (this);
    masterLf = nullptr;
}

void dualSlider::findNode()
{
    node = preset.getChildWithName (iParams).getChildWithName (parameterId).getChild (index);
}

void dualSlider::showTree()
{
    slider.setMinAndMaxValues (SettingsValue::toDouble (node.getProperty (iMin)),
                               SettingsValue::toDouble (node.getProperty (iMax)),
                               juce::dontSendNotification);
}

bool dualSlider::onMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;

    // Nothing here is touched off the message thread, not even the node handle.
    triggerAsyncUpdate();
    return false;
}

void dualSlider::handleAsyncUpdate()
{
    // The node is found again because the pad's child may have been replaced or the whole list
    // swapped while the change was queued.
    findNode();
    showTree();
}

void dualSlider::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Changes to other nodes under PRESET are ignored; only a change to this pad's own node shows
    // the slider again.
    if (onMessageThread() && tree == node)
        showTree();
}

void dualSlider::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    // A child added or removed anywhere under PRESET may have moved this pad's node, so the node
    // is looked up again.
    if (onMessageThread())
        handleAsyncUpdate();
}

void dualSlider::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    if (onMessageThread())
        handleAsyncUpdate();
}

void dualSlider::sliderValueChanged (juce::Slider*)
{
    // Both are read first: writing min makes the slider show the tree again, and against a
    // stored max below the new min it would collapse the range.
    const auto minimum = slider.getMinValue();
    const auto maximum = slider.getMaxValue();
    // These writes come back through valueTreePropertyChanged, whose showTree sets the slider
    // without notification, so they do not loop.
    node.setProperty (iMin, minimum, nullptr);
    node.setProperty (iMax, maximum, nullptr);
    masterLf->sendMessage (statusText());
    masterLf->save();
}

juce::String dualSlider::statusText() const
{
    const auto minimum = (float) SettingsValue::toDouble (node.getProperty (iMin));
    const auto maximum = (float) SettingsValue::toDouble (node.getProperty (iMax));

    // index + 1 turns entry 0 into pad 1; both values come from the tree with three decimals.
    return displayName + " : " + juce::String (index + 1)
         + " - Minimum: " + juce::String (minimum, 3)
         + " - Maximum " + juce::String (maximum, 3);
}

void dualSlider::mouseEnter (const juce::MouseEvent&)
{
    masterLf->sendMessage (statusText());

    for (auto& pad : padDisplay->padButtons)
        pad->setToggleState (false, juce::dontSendNotification);

    // Leaves only this pad's button lit, without notifying any of them.
    padDisplay->padButtons[(size_t) index]->setToggleState (true, juce::dontSendNotification);
}

void dualSlider::mouseExit (const juce::MouseEvent&)
{
    masterLf->clearMessage();
    // Leaving the slider clears the status line and hands the pads back to padDisplay.
    padDisplay->resetDisplay();
}

void dualSlider::paint (juce::Graphics&)
{
}

void dualSlider::resized()
{
    slider.setBounds (getLocalBounds());
}
