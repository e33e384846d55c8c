#pragma once

#include "app/DesktopOpener.h"
#include "app/HeaderLabel.h"
#include "model/NameRules.h"
#include "panels/processing/HeaderLabelMouse.h"
#include "panels/processing/LogView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class MasterLf;
class ScanThread;

// The options form of the PROCESS page: every run option bound to PRESET/OPTIONS, the export
// and source folder rows, START and STOP, the log view and the widget set of the current
// processing mode (1 create kits, 2 edit existing presets).
class CreatePanel : public juce::Component,
                    public juce::Button::Listener,
                    public juce::TextEditor::Listener,
                    public juce::ValueTree::Listener,
                    public juce::Value::Listener,
                    private juce::Timer
{
public:
    CreatePanel (juce::ValueTree appData, MasterLf& lf, std::shared_ptr<ScanThread>& worker, juce::Value& mode);
    ~CreatePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void textEditorReturnKeyPressed (juce::TextEditor& field) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& field) override;
    void textEditorTextChanged (juce::TextEditor& field) override;

    void setOutputTotalMenu();
    void setExternalVisibility();
    void setOption (const juce::Identifier& property, const juce::Value& value);
    void chooseFolder (juce::String currentPath, const juce::Identifier& property);
    void chooseExternalScanFolder();
    void action();
    void resetViewer();

    // START! is available only while no run is asked for or going; STOP! always is.
    void showRunState();

    // What the export-amount menu and the folder dialogs answer; 0 or an empty result changes nothing.
    void exportAmountChosen (int id);
    void folderChosen (const juce::File& result, const juce::Identifier& property);
    void sourceFolderChosen (const juce::File& result);

    // The folders the Live "Show Folder" button opens: the kit folder, then the samples
    // folder, each or its nearest existing parent, without repeats.
    juce::Array<juce::File> liveFoldersToShow() const;

    // What the status line says when a collection name (or a prefix) is refused for this fault;
    // empty for none.
    static juce::String rejectionOf (NameRules::Fault fault, bool collection);

    // 2 edits existing presets; anything else creates kits.
    static int processingMode (const juce::var& stored);

    static const juce::String collectionRejected, prefixRejected, emptyPrefixRejected;

    juce::ValueTree appTree, presetTree, optionsTree, coloursTree;
    MasterLf& masterLf;
    std::shared_ptr<ScanThread> scanThread;
    std::unique_ptr<juce::FileChooser> folderChooser;

    std::shared_ptr<HeaderLabelMouse> mpcPathLabel, speedrumPathLabel, talDrumPathLabel, sitalaPathLabel, sourcePathLabel,
                                      livePathLabel;
    std::shared_ptr<HeaderLabel> collectionLabel, exportAmountLabel, optionsHeader, sourceHeader, processingHeader,
                                 outputHeader, formatsHeader, mpcLabel, speedrumLabel, talDrumLabel, sitalaLabel,
                                 liveLabel, volumeLabel, panLabel, releaseLabel, sampleLabel, filenameLabel,
                                 numericLabel, randomNameLabel, copyLiveLabel, copySpeedrumLabel, copyTalDrumLabel,
                                 copySitalaLabel, embedSitalaLabel, presetsFoundLabel, overwriteLabel, prependLabel,
                                 warningLabel;
    std::shared_ptr<LogView> logView;

    juce::Value modeValue;
    juce::Value logValue;
    juce::Value exportTotalValue;

    juce::TextEditor collectionEditor, prependEditor;
    juce::String lastCollectionText, lastPrependText;
    juce::String shownRejection;
    const juce::String pathPrefix { "Path: " };

    juce::TextButton mpcBrowseButton, speedrumBrowseButton, talDrumBrowseButton, sitalaBrowseButton,
                     sourceBrowseButton, startButton, stopButton, exportAmountButton, showMpcFolderButton,
                     showLiveFolderButton;

    juce::ToggleButton mpcEnableToggle, speedrumEnableToggle, talDrumEnableToggle, sitalaEnableToggle,
                       liveEnableToggle, volEnableToggle, samEnableToggle, panEnableToggle, relEnableToggle,
                       numericNameToggle, randomNameToggle, copyLiveToggle, copySpeedrumToggle,
                       copyTalDrumToggle, copySitalaToggle, embedSitalaToggle, overwriteToggle;

private:
    struct ToggleOption
    {
        juce::ToggleButton& toggle;
        const juce::Identifier& property;
        const char* tooltip;
    };

    struct FolderRow
    {
        std::shared_ptr<HeaderLabelMouse>& label;
        juce::TextButton& button;
        const juce::Identifier& property;
        const char* tooltip;
    };

    struct Place
    {
        juce::Component* component;
        int x, y, w, h;
    };

    std::vector<ToggleOption> toggleOptions();
    std::vector<FolderRow> exportRows();
    std::vector<juce::Component*> modeWidgets();
    std::vector<Place> createLayout();
    std::vector<Place> editLayout();

    void setupLabel (std::shared_ptr<HeaderLabel>& label, juce::String text, int style, int justification,
                     bool background, bool frame);
    void setupLabel (std::shared_ptr<HeaderLabelMouse>& label, juce::String text, int style, int justification,
                     bool background, bool frame);
    void styleLabel (HeaderLabel& label, const juce::String& text, int style, int justification,
                     bool background, bool frame);
    void setupLabels();
    static void showWidgets (std::initializer_list<juce::Component*> widgets, bool visible);
    void setDefaultExportFolders();
    void setDefaultExportFolder (const FolderRow& row);
    void applyNameRule (const juce::ToggleButton& clicked);
    void commitCollection();
    void commitPrepend();
    void holdRejection (const juce::String& rejection);
    // A name taken replaces the refusal of an earlier one if the status line still shows it.
    void replaceRejection (const juce::String& confirmation);
    void recolourFields();
    void timerCallback() override;
    juce::File sourceFolder() const;
    juce::String presetsFoundText() const;

    DesktopOpener opener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreatePanel)
};
