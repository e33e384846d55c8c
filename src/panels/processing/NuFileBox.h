#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class FileOps;
class MasterLf;

// A two-column table (name, "MODIFIED") of the files under one folder, sub-folders included,
// whose names match the wildcard. A double-click loads the file (modes 0 to 2: preset, theme,
// pad-label set) or records it as its format's template (mode 3); a right-click offers to save
// over the file or delete it. Every box rescans when the root's "presetRefresh" changes.
class NuFileBox : public juce::Component,
                  public juce::Value::Listener,
                  public juce::TableListBoxModel,
                  private juce::ValueTree::Listener,
                  private juce::AsyncUpdater
{
public:
    NuFileBox (juce::ValueTree& appData, juce::File folder, MasterLf& masterLf, juce::String wildcard,
               std::shared_ptr<FileOps>& fileOps, juce::String title);
    ~NuFileBox() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value& value) override;

    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    int getColumnAutoSizeWidth (int columnId) override;
    int getNumRows() override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;

    // Lists the folder anew; callers follow it with table.updateContent().
    void scan (juce::File folderToList);
    void setSortOrder (int columnId);

    // The file menu for the row last clicked. The choice acts on the file of that row as it was
    // when the menu opened, and only if that file still exists.
    void runFolderMenu();
    void action (int result, const juce::File& file);

    // What a double-click on the row does, whatever the mouse button.
    void openRow (int row);

    // A template stored while its format has no single template (its last one was deleted)
    // becomes that template, as the status line says: the format can be produced again.
    void adoptTemplate (const juce::File& file);

    static constexpr int saveItem = 5;
    static constexpr int deleteItem = 10;

    int mode = 0;
    juce::Value refresh;
    juce::String wildcard;
    juce::TableListBox table;
    juce::Font font { 14.0f };
    juce::ValueTree appData;
    bool sortForwards = false;
    bool showExtension = false;
    MasterLf& masterLf;
    std::shared_ptr<FileOps> fileOps;
    juce::Array<juce::File> files;
    juce::Array<juce::Time> modTimes;
    juce::File folder;
    int clickedRow = 0;
    bool allowSave = true;
    juce::ValueTree coloursTree;

private:
    // A theme change reaches the look-and-feel after the tree: the table takes the new
    // background's opacity once both are done.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void handleAsyncUpdate() override;

    juce::File fileAt (int row) const;
    void recordTemplate (const juce::File& file);
    juce::ValueTree templateNodeFor (const juce::File& file) const;
    juce::String templateName (const juce::File& file) const;
    bool isSingleTemplate (const juce::File& file) const;
    void deleteListedFile (const juce::File& file);
    void replaceSingleTemplate (const juce::File& deleted);
    void setSingleTemplate (juce::ValueTree node, int format, const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuFileBox)
};
