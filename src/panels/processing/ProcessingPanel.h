#pragma once

#include "panels/processing/CreatePanel.h"
#include "panels/processing/EditPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MasterLf;
class ScanThread;

// The PROCESS page: the mode buttons ("CREATE KITS", "EDIT EXISTING") beside the options
// form. The mode lives in OPTIONS proccessingPanelId; the buttons follow it, also when a
// preset load changes it, and a value other than 1 or 2 is taken as 1 (create kits).
class ProcessingPanel : public juce::Component,
                        public juce::Button::Listener,
                        private juce::ValueTree::Listener
{
public:
    ProcessingPanel (juce::ValueTree appData, MasterLf& lf, std::shared_ptr<ScanThread>& worker);
    ~ProcessingPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Stores the page's mode, asks for the deferred save and shows the mode's button as on.
    void runPanels();

    std::unique_ptr<CreatePanel> createPanel;
    std::unique_ptr<EditPanel> editPanel;
    juce::TextButton createButton, editButton, convertButton;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void showModeButtons();

    juce::ValueTree appTree;
    juce::ValueTree optionsTree;
    MasterLf& masterLf;
    juce::Value modeValue;
    std::shared_ptr<ScanThread> scanThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingPanel)
};
