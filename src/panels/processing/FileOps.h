#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MasterLf;

// The program's own files: presets (".blp", the "PRESET" node), themes (".blt", "THEME") and
// pad-label sets (".bll", "PADLABELS"). Knows the library folders, writes nodes to files and
// merges files back into the live tree. Each page with file lists makes its own instance;
// instances share only the settings tree and the file system.
class FileOps
{
public:
    FileOps (juce::ValueTree& root, MasterLf& lf);
    ~FileOps();

    // Writes the node through a temporary file that replaces the target only when complete,
    // then raises the root's "presetRefresh" so that every file list rescans. A failed write
    // leaves any old file as it was, shows a status text and raises nothing.
    bool saveToFile (juce::File file, juce::ValueTree& node);

    // Each opens its save dialog and returns at once; the file is written from the answer.
    void savePreset();
    void saveTheme();
    void savePadLabels();

    // The answer of a save dialog: a name typed without the extension gets it, and when that
    // names an existing file the user is asked first (the dialog warned about the typed name).
    void saveChosenFile (juce::File chosen, juce::ValueTree& node, const juce::String& extension);

    // Mode 0 preset, 1 theme, 2 pad-label set; any other mode does nothing. A file that is not
    // a readable document of that kind is refused with a status text and changes nothing.
    void loadPreset (juce::File file, int mode);

    // Copies one "OPTIONS" value from the loaded preset; where the file lacks it, the option gets
    // the settings' default. Paths are taken only when absolute, names only when they are one
    // safe file-name component.
    static void loadSetting (juce::ValueTree& loaded, juce::ValueTree& live, juce::Identifier option);
    static void loadSettingNew (juce::ValueTree& loaded, juce::ValueTree& live, juce::Identifier option,
                                juce::String defaultText);
    static void loadFolderProperties (juce::ValueTree& loaded, juce::ValueTree& live, int slot,
                                      juce::Identifier property);
    static void loadColour (juce::ValueTree& loaded, juce::ValueTree& live, juce::Identifier colour);

    // Asks a yes/no question and calls back only on yes. Shows an alert window by default;
    // tests answer it themselves.
    std::function<void (const juce::String& question, std::function<void()> onYes)> confirm;

    static constexpr juce::int64 maxFileBytes = 1 << 20;

    juce::ValueTree appTree;
    juce::ValueTree presetTree;
    juce::ValueTree themeTree;
    juce::ValueTree padLabelsTree;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File presetFolder;
    juce::File themeFolder;
    juce::File defaultPresetFile;
    juce::File padLabelFolder;
    juce::File templatesFolder;
    MasterLf& lf;

private:
    bool writeNode (const juce::File& file, juce::ValueTree& node);
    void openSaveDialog (const juce::String& title, const juce::File& folder, const juce::String& extension,
                         juce::ValueTree& node);
    // With LOAD FOLDERS, what the load did to the folder slots, for the status line.
    juce::String loadPresetValues (juce::ValueTree& loaded);
    static juce::String foldersNote (const juce::ValueTree& folders);
    void loadThemeValues (juce::ValueTree& loaded);
    void loadPadLabelValues (juce::ValueTree& loaded);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOps)
};
