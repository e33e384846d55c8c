/*
 * Lists the files under one folder whose extensions match the wildcard, keeps them sorted by full
 * path along with a matching list of modification times, and paints them as the table's model.
 * Clicks and a popup menu turn rows into loads, template choices, saves over a file or deletions,
 * all through the shared FileOps. A refresh property on the shared app tree makes every box
 * rescan, and changes in the theme's colours reach the table after an async step. After each
 * rescan the caller refreshes the table, and the name and time lists must stay index-aligned.
 */
#include "panels/processing/NuFileBox.h"

#include "app/MasterLf.h"
#include "model/FileSearch.h"
#include "model/SettingsValue.h"
#include "model/TemplateFormats.h"
#include "model/staticIDs.h"
#include "panels/processing/FileOps.h"

namespace
{
    constexpr int tableSelBackSlot = 19;
    constexpr int tableSelectedSlot = 20;

    // "*.blp" lists "blp", "*.*" and "*" list every file; patterns may be joined with ';'.
    juce::StringArray extensionsOf (const juce::String& wildcard)
    {
        juce::StringArray extensions;

        for (const auto& pattern : juce::StringArray::fromTokens (wildcard, ";", {}))
        {
            const auto trimmed = pattern.trim();

            // A pattern of exactly "*.", or one not starting with "*.", such as "kit*", adds
            // nothing, so "*.blp;kit*;*" gives { "blp", "*" }.
            if (trimmed == "*" || trimmed == "*.*")
                extensions.add ("*");
            else if (trimmed.startsWith ("*.") && trimmed.length() > 2)
                extensions.add (trimmed.substring (2));
        }

        return extensions;
    }

    // Comparator for Array::sort: case-insensitive order of full path names, negated for
    // descending, so "/a/B" and "/a/b" compare equal and their order is left to the sort.
    struct PathOrder
    {
        bool descending;

        int compareElements (const juce::File& a, const juce::File& b) const
        {
            const auto result = a.getFullPathName().compareIgnoreCase (b.getFullPathName());
            return descending ? -result : result;
        }
    };
}

NuFileBox::NuFileBox (juce::ValueTree& appDataTree, juce::File folderToList, MasterLf& lf, juce::String pattern,
                      std::shared_ptr<FileOps>& sharedFileOps, juce::String title)
    : wildcard (pattern),
      table ({}, this),
      appData (appDataTree),
      masterLf (lf),
      fileOps (sharedFileOps),
      folder (folderToList)
{
    // Resets the refresh property on the shared root to 0, so the 1 that scan writes is a change,
    // which reaches every box whose refresh refers to that property.
    appData.setProperty (iPresetRefresh, 0, nullptr);
    refresh.referTo (appData.getPropertyAsValue (iPresetRefresh, nullptr));
    refresh.addListener (this);

    // Any property change on the theme's colours node queues handleAsyncUpdate.
    coloursTree = appData.getChildWithName (iTheme).getChildWithName (iColours);
    coloursTree.addListener (this);

    addAndMakeVisible (table);
    table.setOutlineThickness (1);

    auto& header = table.getHeader();
    // Column 1 starts 300 wide within 50 to 400; resized then sets it to half the box width.
    header.addColumn (title, 1, 300, 50, 400);
    header.addColumn ("MODIFIED", 2, 200, 50, 400);
    header.setStretchToFitActive (true);

    // The box has no bounds yet, so the direct resized call lays out nothing useful and its width
    // test skips the column sizing.
    scan (folder);
    table.updateContent();
    resized();
}

NuFileBox::~NuFileBox()
{
    coloursTree.removeListener (this);
    refresh.removeListener (this);
}

void NuFileBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    triggerAsyncUpdate();
}

void NuFileBox::handleAsyncUpdate()
{
    // The list box decides whether it is opaque only when its own colours change: with a
    // translucent background it would go on claiming to cover what lies behind it.
    table.colourChanged();
    repaint();
}

void NuFileBox::resized()
{
    table.setBounds (getLocalBounds().reduced (8));

    // A 420-wide box gives 420 / 2 - 8 = 202 for column 1, kept within 50 to 400; a box narrower
    // than 18 pixels gives 0 or less and the column keeps its width.
    const auto width = getColumnAutoSizeWidth (1);

    if (width > 0)
        table.getHeader().setColumnWidth (1, juce::jlimit (50, 400, width));
}

void NuFileBox::valueChanged (juce::Value&)
{
    // Only a value of 1 or more rescans, so resetting the property to 0 leaves every box as it is.
    if (SettingsValue::toInt (refresh.getValue()) >= 1)
    {
        scan (folder);
        table.updateContent();
    }
}

void NuFileBox::scan (juce::File folderToList)
{
    folder = folderToList;
    // The result is sorted ascending first; setSortOrder then applies the header's stored
    // direction and reads the times.
    files = FileSearch::findFiles (folder, extensionsOf (wildcard), true);

    PathOrder ascending { false };
    files.sort (ascending);

    // Writing 1 notifies the boxes sharing the property only when it was not 1 already, so a
    // rescan started by that notification does not start another.
    refresh = 1;
    setSortOrder (1);
}

void NuFileBox::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    sortForwards = isForwards;
    setSortOrder (newSortColumnId);
}

void NuFileBox::setSortOrder (int columnId)
{
    // Only the name column sorts; choosing MODIFIED leaves the order and the times as they were.
    if (columnId != 1)
        return;

    // Forwards on the header gives the descending list: the list starts ascending, so the
    // first click on the header shows a change.
    PathOrder order { sortForwards };
    files.sort (order);

    // modTimes[i] is the time of files[i], so the times are read again after each sort.
    modTimes.clearQuick();

    for (const auto& file : files)
        modTimes.add (file.getLastModificationTime());
}

void NuFileBox::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    // Selected rows take the theme's selection colour, and odd rows mix the list background 10%
    // toward the text colour; even rows paint nothing, so the table's background shows through.
    if (rowIsSelected)
        g.fillAll (masterLf.getThemeColour (tableSelBackSlot));
    else if (rowNumber % 2 != 0)
        g.fillAll (masterLf.findColour (juce::ListBox::backgroundColourId)
                       .interpolatedWith (masterLf.findColour (juce::ListBox::textColourId), 0.1f));
}

void NuFileBox::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    // A row number outside the list draws nothing.
    if (! juce::isPositiveAndBelow (rowNumber, files.size()))
        return;

    g.setColour (rowIsSelected ? masterLf.getThemeColour (tableSelectedSlot)
                               : masterLf.findColour (juce::ListBox::textColourId));
    g.setFont (font);

    const auto& file = files.getReference (rowNumber);

    if (columnId == 1)
    {
        const auto name = showExtension ? file.getFileName() : file.getFileNameWithoutExtension();
        // The text is inset 6 pixels from each side and ends in an ellipsis when it is too long.
        g.drawText (name, 6, 0, width - 12, height, juce::Justification::centredLeft, true);
    }
    else if (columnId == 2)
    {
        // Date and time with seconds on a 12-hour clock, taken from the times read at the last
        // sort rather than from the disk.
        const auto time = modTimes[rowNumber].toString (true, true, true, false);
        g.drawText (time, 6, 1, width - 12, height, juce::Justification::centredLeft, true);
    }
}

int NuFileBox::getColumnAutoSizeWidth (int)
{
    // Every column gets the same value: half the box less 8, which resized also applies to column
    // 1.
    return getWidth() / 2 - 8;
}

int NuFileBox::getNumRows()
{
    return files.size();
}

void NuFileBox::cellClicked (int rowNumber, int, const juce::MouseEvent& event)
{
    // Each click records its row for runFolderMenu; only a popup-menu click on a row holding a
    // file opens the menu.
    clickedRow = rowNumber;

    if (fileAt (rowNumber) != juce::File() && event.mods.isPopupMenu())
        runFolderMenu();
}

void NuFileBox::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent& event)
{
    clickedRow = rowNumber;

    if (event.mods.isLeftButtonDown())
        openRow (rowNumber);
}

void NuFileBox::openRow (int row)
{
    const auto file = fileAt (row);

    if (file == juce::File())
        return;

    // Modes 0 to 2 hand the file and mode to FileOps, and mode 3 names it as its format's
    // template; any other mode loads nothing, yet the settings are still saved.
    if (mode >= 0 && mode <= 2)
        fileOps->loadPreset (file, mode);
    else if (mode == 3)
        recordTemplate (file);

    masterLf.save();
}

juce::ValueTree NuFileBox::templateNodeFor (const juce::File& file) const
{
    const auto format = TemplateFormats::indexOf (file);

    // An unknown format, or a format whose node is missing under the preset's templates, gives an
    // invalid tree, which callers test with isValid.
    return format < 0 ? juce::ValueTree()
                      : appData.getChildWithName (iPreset).getChildWithName (iTemplates)
                            .getChildWithName (TemplateFormats::all[format].node);
}

juce::String NuFileBox::templateName (const juce::File& file) const
{
    // A run finds a template in a sub-folder of its format's folder by its path relative to
    // that folder.
    const auto format = TemplateFormats::indexOf (file);

    if (format < 0)
        return file.getFileName();

    const auto formatFolder = fileOps->templatesFolder.getChildFile (TemplateFormats::all[format].folder.toString());

    // A file at <format folder>/Drums/Kit1 gives "Drums/Kit1", with Windows backslashes turned to
    // slashes; a file outside that folder gives its bare name.
    return file.isAChildOf (formatFolder)
               ? file.getRelativePathFrom (formatFolder).replaceCharacter ('\\', '/')
               : file.getFileName();
}

bool NuFileBox::isSingleTemplate (const juce::File& file) const
{
    const auto node = templateNodeFor (file);
    // True only when the format's stored name equals this file's name as templateName builds it.
    return node.isValid() && SettingsValue::toText (node.getProperty (iName)) == templateName (file);
}

void NuFileBox::recordTemplate (const juce::File& file)
{
    auto node = templateNodeFor (file);

    // A file of no known format, or one whose format has no node, is not recorded.
    if (node.isValid())
        node.setProperty (iName, templateName (file), nullptr);
}

void NuFileBox::runFolderMenu()
{
    const auto file = fileAt (clickedRow);

    if (file == juce::File())
        return;

    const auto shownName = file.getFileNameWithoutExtension();

    juce::PopupMenu menu;
    menu.addSectionHeader ("FILE OPTIONS");
    menu.addSeparator();

    // Templates have no node to save.
    if (allowSave && mode != 3)
        menu.addItem (saveItem, "Save/Overwrite '" + shownName + "'");

    menu.addItem (deleteItem, "Delete '" + shownName + "'");

    // The file is copied into the callback when the menu opens, and the SafePointer drops the
    // choice if the box is deleted before the menu closes.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [safeThis = juce::Component::SafePointer<NuFileBox> (this), file] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->action (result, file);
                        });
}

void NuFileBox::action (int result, const juce::File& file)
{
    // 0 means the menu closed with no choice.
    if (result == 0)
        return;

    // The file may have gone between the menu opening and the choice.
    if (! file.existsAsFile())
    {
        masterLf.sendMessage (file.getFileName() + " no longer exists");
        return;
    }

    if (result == saveItem && allowSave && mode >= 0 && mode <= 2)
    {
        // The mode picks the tree written: 0 the preset, 1 the theme, 2 the pad labels.
        auto& node = mode == 0 ? fileOps->presetTree : (mode == 1 ? fileOps->themeTree : fileOps->padLabelsTree);
        fileOps->saveToFile (file, node);
        masterLf.save();
    }
    else if (result == deleteItem)
    {
        auto question = "Delete '" + file.getFileName() + "' for good?";

        // In mode 3 the question first warns when the file is its format's single-mode template.
        if (mode == 3 && isSingleTemplate (file))
            question = "'" + file.getFileName() + "' is the template that single mode uses. " + question;

        // The answer comes later through FileOps; the SafePointer again covers a box deleted
        // meanwhile, and deleteListedFile checks the file anew.
        fileOps->confirm (question,
                          [safeThis = juce::Component::SafePointer<NuFileBox> (this), file]
                          {
                              if (safeThis != nullptr)
                                  safeThis->deleteListedFile (file);
                          });
    }
}

void NuFileBox::deleteListedFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // Whether the file was the single template is read before it is deleted.
    const auto wasSingle = mode == 3 && isSingleTemplate (file);

    // A failed delete is only reported; the folder is rescanned either way, so the table matches
    // the disk.
    if (! file.deleteFile())
        masterLf.sendMessage ("Could not delete " + file.getFileName());
    else if (wasSingle)
        replaceSingleTemplate (file);

    scan (folder);
    table.updateContent();
}

void NuFileBox::replaceSingleTemplate (const juce::File& deleted)
{
    // Single mode would otherwise go on naming a file that is gone, and every run would write
    // no kit of the format.
    const auto format = TemplateFormats::indexOf (deleted);
    auto node = templateNodeFor (deleted);

    if (format < 0 || ! node.isValid())
        return;

    const auto formatFolder = fileOps->templatesFolder.getChildFile (TemplateFormats::all[format].folder.toString());
    // The format's folder is searched again for files of its extension; the first in ascending
    // path order becomes the template, e.g. "Alpha/k2" before "beta/k1" because case is ignored,
    // and an empty result gives an empty name.
    auto remaining = FileSearch::findFiles (formatFolder, { TemplateFormats::all[format].extension }, true);

    PathOrder ascending { false };
    remaining.sort (ascending);

    setSingleTemplate (node, format, remaining.isEmpty() ? juce::String() : templateName (remaining.getFirst()));
}

void NuFileBox::adoptTemplate (const juce::File& file)
{
    const auto format = TemplateFormats::indexOf (file);
    auto node = templateNodeFor (file);

    // Only a format whose stored name is empty adopts the file; a name already set is kept.
    if (format >= 0 && node.isValid() && SettingsValue::toText (node.getProperty (iName)).isEmpty())
        setSingleTemplate (node, format, templateName (file));
}

void NuFileBox::setSingleTemplate (juce::ValueTree node, int format, const juce::String& name)
{
    node.setProperty (iName, name, nullptr);
    masterLf.save();
    // An empty name reports that no template with the format's extension is left.
    masterLf.sendMessage (name.isNotEmpty() ? "Single template is now " + name
                                            : "No " + TemplateFormats::all[format].extension + " template left");
}

juce::File NuFileBox::fileAt (int row) const
{
    // A row out of range, -1 included, gives the default File that callers compare against.
    return juce::isPositiveAndBelow (row, files.size()) ? files[row] : juce::File();
}
