#include "FileOpsFixture.h"

#include "app/HeaderLabel.h"
#include "model/SettingsValue.h"
#include "panels/processing/ExportFactors.h"
#include "panels/processing/SettingsPanel.h"

class ExportFactorsTest : public FileOpsFixture
{
protected:
    ExportFactorsTest()
    {
        factors.setSize (585, 580);
    }

    juce::ValueTree output (const juce::Identifier& type) const
    {
        return root.getChildWithName (iOutputs).getChildWithName (type);
    }

    // Types the text into the field, then presses the key; the field tells its listeners
    // asynchronously.
    static void type (juce::TextEditor& field, const juce::String& text, int keyCode)
    {
        field.setText (text, false);
        field.keyPressed (juce::KeyPress (keyCode));
        flushMessages();
    }

    ExportFactors factors { root, lf };
};

TEST_F (ExportFactorsTest, FieldsShowTheStoredFactors)
{
    const char* expected[][2] = { { "1.0", "1.0" }, { "1.0", "2000.0" }, { "1.4", "2.0" }, { "1.0", "1.0" }, { "1.0", "1.0" } };

    for (size_t row = 0; row < ExportFactors::numRows; ++row)
    {
        EXPECT_EQ (factors.volumeFields[row].getText(), expected[row][0]) << "row " << row;
        EXPECT_EQ (factors.releaseFields[row].getText(), expected[row][1]) << "row " << row;
    }

    output (iOutputTalDrum).setProperty (iScaleRel, "3.5", nullptr);
    EXPECT_EQ (factors.releaseFields[3].getText(), "3.5");
}

TEST_F (ExportFactorsTest, ReturnStoresANumberOfAtLeastZero)
{
    auto& field = factors.volumeFields[2];
    const auto saves = SettingsValue::toInt (root[iSave]);
    const auto pan = output (iOutputSpeedrum)[iScalePan];

    type (field, " 1.25 ", juce::KeyPress::returnKey);

    EXPECT_EQ (output (iOutputSpeedrum)[iScaleVol].toString(), "1.25");
    EXPECT_EQ (field.getText(), "1.25");
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    EXPECT_EQ (SettingsValue::toInt (root[iSave]), saves) << "factors reach the file with the next save";
    EXPECT_EQ (output (iOutputSpeedrum)[iScalePan], pan);

    for (auto* text : { "0", "2000", ".5", "3.", "1e2" })
    {
        type (factors.releaseFields[1], text, juce::KeyPress::returnKey);
        EXPECT_EQ (output (iOutputLive)[iScaleRel].toString(), text);
    }
}

TEST_F (ExportFactorsTest, OtherTextBringsTheStoredFactorBackAndSaysWhy)
{
    auto& field = factors.releaseFields[0];
    output (iOutputMpc).setProperty (iScaleRel, "1.5", nullptr);

    for (auto* text : { "", "abc", "-1", "1x", "inf", "nan", "1e999", "0x10", "1,5", "." })
    {
        SCOPED_TRACE (text);
        root.setProperty (iMessage, {}, nullptr);
        type (field, text, juce::KeyPress::returnKey);

        EXPECT_EQ (output (iOutputMpc)[iScaleRel].toString(), "1.5");
        EXPECT_EQ (field.getText(), "1.5");
        EXPECT_EQ (status(), ExportFactors::rejectedText);
    }
}

TEST_F (ExportFactorsTest, EscapeBringsTheStoredFactorBack)
{
    auto& field = factors.volumeFields[4];
    field.grabKeyboardFocus();

    type (field, "7", juce::KeyPress::escapeKey);

    EXPECT_EQ (field.getText(), "1.0");
    EXPECT_EQ (output (iOutputSitala)[iScaleVol].toString(), "1.0");
    EXPECT_EQ (status(), juce::String());

    // Typing alone, or leaving the field, stores nothing.
    field.setText ("9", true);
    flushMessages();
    EXPECT_EQ (output (iOutputSitala)[iScaleVol].toString(), "1.0");
}

TEST_F (ExportFactorsTest, SettingsPageKeepsItsSizeAndPlacesBothHalves)
{
    SettingsPanel page (root, lf);
    page.setBounds (10, 94, 1250, 725);

    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (10, 94, 1230, 620));
    EXPECT_EQ (page.templateImporter->getBounds(), juce::Rectangle<int> (20, 20, 585, 580));
    EXPECT_EQ (page.exportFactors->getBounds(), juce::Rectangle<int> (625, 20, 585, 580));
    EXPECT_EQ (page.exportFactors->title->getWidth(), 545);
}
