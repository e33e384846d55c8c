#pragma once

#include "model/TemplateFormats.h"
#include "model/utilities.h"
#include "panels/processing/FileOps.h"
#include "panels/processing/NuFileBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class HeaderLabel;
class MasterLf;

// The template manager, the left half of the SETTINGS page: one target format at a time with
// its template list, the single template's name and the template mode. Template files
// dropped anywhere on it are stored in their format's folder; Ableton Live drum racks are
// checked and written anew.
class TemplateImporter : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ValueTree::Listener,
                         public juce::FileDragAndDropTarget,
                         public utilities
{
public:
    TemplateImporter (juce::ValueTree appTree, MasterLf& lf);
    ~TemplateImporter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    void buttonClicked (juce::Button* button) override;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    void setModeButtons (juce::ValueTree& node);
    void runPanels();

    // Opens the mode menu of a target; the choice arrives in setMode.
    void action (int target);
    // 0 (menu dismissed) does nothing; 1 single, 2 cycle, 3 random are stored and saved.
    void setMode (int target, int chosenMode);

    static constexpr int numTargets = TemplateFormats::count;
    static constexpr juce::int64 maxRackBytes = (juce::int64) 64 << 20;

    static const juce::String notValidLiveText;
    static const juce::String fewPadsText;
    static const juce::String liveWriteFailedText;
    static const juce::String copyFailedText;
    static const juce::String noTemplateText;

    std::shared_ptr<HeaderLabel> heading, singleCaption, modeCaption;
    std::array<std::shared_ptr<HeaderLabel>, numTargets> formatTitles;
    std::array<std::shared_ptr<HeaderLabel>, numTargets> templateNames;
    std::array<juce::TextButton, numTargets> targetButtons;
    std::array<juce::TextButton, numTargets> modeButtons;
    std::unique_ptr<NuFileBox> fileBox;
    std::shared_ptr<FileOps> fileOps;
    juce::File templatesFolder;
    juce::File targetFolder;
    int currentTarget = 0;
    juce::String wildcard { "*.*" };
    juce::ValueTree templatesTree;
    juce::ValueTree appData;
    MasterLf& lf;
    int menuTarget = 0;

private:
    void setupLabel (std::shared_ptr<HeaderLabel>& label, juce::String text, int fill, int border, bool bottomLine);
    void setupTextButton (juce::TextButton& button, juce::String text, int idx);
    void setupTextButton2 (juce::TextButton& button, juce::String text, int idx);

    // A template of the same name is replaced only when the user says so.
    void importFile (const juce::File& file);
    void storeTemplate (const juce::File& file, int target, const juce::File& destination);
    void showTemplateName (const juce::ValueTree& node);
    void importLiveRack (const juce::File& file, const juce::File& destination);
    void selectTarget (int target);
    juce::File formatFolder (int target) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplateImporter)
};
