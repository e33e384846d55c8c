/*
 * Lays out a grid of text fields, one volume factor and one release factor for each output format,
 * each bound to a property of that format's node under the outputs child of the app tree. Each
 * field carries its node name and property identifier in its own properties, so nodeOf and
 * propertyOf resolve its binding from the field alone. Return stores text that passes
 * SettingsValue::isFactor; otherwise it restores the stored value and sends a message. Escape only
 * restores. Listening on the outputs tree keeps the fields in step with changes made elsewhere.
 */
#include "panels/processing/ExportFactors.h"

#include "app/HeaderLabel.h"
#include "app/MasterLf.h"
#include "app/PageFrame.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"

const juce::String ExportFactors::rejectedText { "A factor must be a number of 0 or more" };

namespace
{
    struct Row
    {
        const char* name;
        const juce::Identifier& output;
    };

    // Array order sets the top-to-bottom row order and the index into formatNames, volumeFields
    // and releaseFields.
    const Row rows[ExportFactors::numRows] = {
        { "MPC",          iOutputMpc },
        { "ABLETON LIVE", iOutputLive },
        { "SPEEDRUM",     iOutputSpeedrum },
        { "TAL-DRUM",     iOutputTalDrum },
        { "SITALA",       iOutputSitala },
    };

    // Keys under which each field keeps its binding in its NamedValueSet properties.
    const juce::Identifier outputNameProperty { "outputName" };
    const juce::Identifier paramTypeProperty { "paramType" };
}

ExportFactors::ExportFactors (juce::ValueTree appData, MasterLf& masterLf)
    : outputsTree (appData.getChildWithName (iOutputs)),
      appTree (appData),
      lf (masterLf)
{
    setupLabel (title, "FACTORS", 0, 1, true, false);
    setupLabel (volumeHeading, "VOLUME", 0, 1, true, false);
    setupLabel (releaseHeading, "RELEASE", 0, 1, true, false);

    for (int r = 0; r < numRows; ++r)
        setupLabel (formatNames[(size_t) r], rows[r].name, 2, 0, false, true);

    for (int r = 0; r < numRows; ++r)
    {
        // The identifier is kept as a string and turned back into an Identifier when nodeOf
        // matches it against child types.
        volumeFields[(size_t) r].getProperties().set (outputNameProperty, rows[r].output.toString());
        volumeFields[(size_t) r].getProperties().set (paramTypeProperty, iScaleVol.toString());
        releaseFields[(size_t) r].getProperties().set (outputNameProperty, rows[r].output.toString());
        releaseFields[(size_t) r].getProperties().set (paramTypeProperty, iScaleRel.toString());
    }

    forEachField ([this] (juce::TextEditor& field)
    {
        addAndMakeVisible (field);
        field.addListener (this);
        field.setJustification (juce::Justification::centredLeft);
        field.setTooltip ({});
        showStored (field);
    });

    // Added only after every field shows its stored value.
    outputsTree.addListener (this);
}

ExportFactors::~ExportFactors()
{
    outputsTree.removeListener (this);
    forEachField ([this] (juce::TextEditor& field) { field.removeListener (this); });
}

// The title and headings pass fill 1 with a border; the format names pass justification 2 and get
// a bottom line instead.
void ExportFactors::setupLabel (std::shared_ptr<HeaderLabel>& label, juce::String text, int justification, int fill,
                                bool border, bool bottomLine)
{
    label = std::make_shared<HeaderLabel> (lf);
    addAndMakeVisible (*label);
    label->justify = justification;
    label->backgroundStyle = 4;
    label->textStyle = 4;
    label->fill = fill != 0;
    label->border = border;
    label->text = text;
    label->bottomLine = bottomLine;
}

void ExportFactors::paint (juce::Graphics& g)
{
    PageFrame::paintBorder (g, *this, lf);
}

void ExportFactors::resized()
{
    title->setBounds (20, 20, getWidth() - 40, 20);
    volumeHeading->setBounds (220, 60, 70, 25);
    releaseHeading->setBounds (300, 60, 70, 25);

    for (int r = 0; r < numRows; ++r)
    {
        const auto index = (size_t) r;
        // Names sit one pixel below their fields, for example row 2 at y 181 beside fields at y
        // 180.
        formatNames[index]->setBounds (110, 101 + 40 * r, 100, 25);
        volumeFields[index].setBounds (220, 100 + 40 * r, 70, 25);
        releaseFields[index].setBounds (300, 100 + 40 * r, 70, 25);
    }
}

juce::ValueTree ExportFactors::nodeOf (const juce::TextEditor& field) const
{
    // A missing outputs child or format node gives an invalid tree, so showStored leaves the field
    // alone and Return returns early.
    return outputsTree.getChildWithName (field.getProperties()[outputNameProperty].toString());
}

juce::Identifier ExportFactors::propertyOf (const juce::TextEditor& field)
{
    return field.getProperties()[paramTypeProperty].toString();
}

void ExportFactors::showStored (juce::TextEditor& field)
{
    const auto node = nodeOf (field);
    const auto property = propertyOf (field);

    if (node.hasProperty (property))
        field.setText (SettingsValue::toText (node.getProperty (property)), juce::sendNotification);
}

void ExportFactors::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    field.giveAwayKeyboardFocus();

    auto node = nodeOf (field);

    if (! node.isValid())
        return;

    const auto text = field.getText().trim();

    if (! SettingsValue::isFactor (text))
    {
        showStored (field);
        lf.sendMessage (rejectedText);
        return;
    }

    // Stored as the trimmed string, with no undo manager. This fires valueTreePropertyChanged,
    // which shows the SettingsValue::toText form; the next line then puts the trimmed text back,
    // so " 1.5 " is stored and shown as "1.5".
    node.setProperty (propertyOf (field), text, nullptr);
    field.setText (text, false);
}

void ExportFactors::textEditorEscapeKeyPressed (juce::TextEditor& field)
{
    field.giveAwayKeyboardFocus();
    showStored (field);
}

void ExportFactors::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    forEachField ([&] (juce::TextEditor& field)
    {
        // Only the field bound to the changed node and property refreshes, so a release change on
        // the Live node redraws releaseFields[1] alone.
        if (node == nodeOf (field) && property == propertyOf (field))
            showStored (field);
    });
}
