#pragma once

#include "app/DesktopOpener.h"
#include "app/HeaderLabel.h"
#include "app/MasterLf.h"
#include "app/QueuedXEvents.h"
#include "app/ToolTipControl.h"
#include "app/nuImage.h"
#include "panels/folders/FoldersPanel.h"
#include "panels/folders/PadDisplay.h"
#include "panels/folders/PadsPanel.h"
#include "panels/folders/ParamSliders.h"
#include "panels/processing/PresetPanel.h"
#include "panels/processing/ProcessingPanel.h"
#include "panels/processing/SettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ScanThread;

// The main window's content and the program's hub: installs the application data, loads,
// repairs and autosaves the settings tree, owns the look-and-feel, the worker and the six
// pages, shows one page at a time under the page buttons and shows the status line.
class MainComponent : public juce::Component,
                      public juce::Button::Listener,
                      private juce::Timer,
                      public juce::Value::Listener,
                      public juce::ValueTree::Listener
{
public:
    MainComponent (juce::String applicationName, juce::ValueTree& windowTree);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& event) override;

    // The deferred save, every 100 ms. Public so that tests can drive it tick by tick
    // after stopSaveTimer().
    void timerCallback() override;
    void stopSaveTimer() { stopTimer(); }

    void setInfoDisplay2 (juce::String text);
    void runPanels();

    void exportManual();

    // Writes the whole tree; false when the tree is invalid or the file could not be written.
    bool saveToFile (juce::File file);

    static constexpr int versionNumber = BEATLOOM_VERSION_NUMBER;
    static juce::String getVersionString() { return BEATLOOM_VERSION_STRING; }

    static const juce::String saveFailedMessage;
    static const juce::String settingsRefusedMessage;

    std::shared_ptr<bool> saveFlag;
    std::unique_ptr<nuImage> logo;
    ToolTipControl toolTip;
    MasterLf masterLf;
    std::shared_ptr<ScanThread> scanThread;
    std::unique_ptr<ParamSliders> paramSliders;
    std::unique_ptr<FoldersPanel> foldersPanel;
    std::shared_ptr<PresetPanel> presetPanel;
    std::shared_ptr<PadDisplay> padDisplay;
    std::unique_ptr<ProcessingPanel> processingPanel;
    std::unique_ptr<PadsPanel> padsPanel;
    std::unique_ptr<SettingsPanel> settingsPanel;
    std::unique_ptr<HeaderLabel> infoDisplay;
    std::unique_ptr<HeaderLabel> versionLabel;
    std::unique_ptr<HeaderLabel> toolTipLabel;
    juce::ToggleButton toolTipToggle;
    juce::TextButton defaultButton;
    juce::TextButton manualButton;
    juce::TextButton foldersButton, paramsButton, presetsButton, processButton, padsButton, settingsButton;
    int saveTicks = 0;
    int currentPanel = 0;
    juce::ValueTree appTree;
    juce::ValueTree paramsTree, panTree, volTree, relTree, optionsTree, themeTree, coloursTree, presetTree;
    juce::File appDataFolder, settingsFile, manualFile;
    juce::Value messageValue;
    juce::Value saveValue;
    DesktopOpener desktopOpener;
    QueuedXEvents queuedXEvents { *this };

private:
    void prepareAppData (const juce::String& applicationName);
    bool installedVersionIsCurrent() const;
    bool installDefaultData();
    bool loadSettings();
    void reportSaveFailure();
    void loadDefaultPreset();

    struct PageButton
    {
        juce::TextButton& button;
        int page;
        const char* text;
        const char* tooltip;
    };

    std::vector<PageButton> pageButtons();
    juce::Component* pageFor (int page) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
