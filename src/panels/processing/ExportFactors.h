#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class HeaderLabel;
class MasterLf;

// The per-format volume and release scale factors of OUTPUTS, one text field each. Return
// stores a field's text when it is a finite number of at least 0; Escape, or any other text,
// brings the stored text back.
class ExportFactors : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::ValueTree::Listener
{
public:
    ExportFactors (juce::ValueTree appData, MasterLf& lf);
    ~ExportFactors() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor& field) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& field) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    static constexpr int numRows = 5;
    static const juce::String rejectedText;

    std::shared_ptr<HeaderLabel> title, volumeHeading, releaseHeading;
    std::array<std::shared_ptr<HeaderLabel>, numRows> formatNames;
    std::array<juce::TextEditor, numRows> volumeFields;
    std::array<juce::TextEditor, numRows> releaseFields;
    juce::ValueTree outputsTree;
    juce::ValueTree appTree;
    MasterLf& lf;

private:
    void setupLabel (std::shared_ptr<HeaderLabel>& label, juce::String text, int justification, int fill,
                     bool border, bool bottomLine);

    // The field's OUTPUTS child and property, from its component properties.
    juce::ValueTree nodeOf (const juce::TextEditor& field) const;
    static juce::Identifier propertyOf (const juce::TextEditor& field);
    void showStored (juce::TextEditor& field);

    template <typename Function>
    void forEachField (Function&& function)
    {
        for (auto& field : volumeFields)
            function (field);

        for (auto& field : releaseFields)
            function (field);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportFactors)
};
