/*
 * Runs the processing page in one of two modes, read from PRESET/OPTIONS: mode 1 builds kits into
 * the chosen export formats, and mode 2 edits the presets found in a source folder. Labels,
 * toggles and path fields are bound to the options tree. Each edit is written there, followed by
 * masterLf.save(), and the tree listener brings labels, editors and the export amount button back
 * in step. The scan thread's log text reaches the log view through logValue, and a timer polls the
 * run state to enable or disable START.
 */
#include "panels/processing/CreatePanel.h"

#include "app/MasterLf.h"
#include "app/ContextMenu.h"
#include "app/FolderReveal.h"
#include "app/SettingsBinding.h"
#include "engine/ScanThread.h"
#include "model/PathSafety.h"
#include "model/SettingsValue.h"
#include "model/staticIDs.h"

// rejectionOf falls back to the first two for empty and multi-part names; commitPrepend uses the
// third when the prefix is empty and OVERWRITE is off.
const juce::String CreatePanel::collectionRejected { "Collection name must be a single folder name" };
const juce::String CreatePanel::prefixRejected { "Prefix must be a single file name part" };
const juce::String CreatePanel::emptyPrefixRejected { "Prefix can't be empty unless OVERWRITE is on" };

namespace
{
    // resized forces the page to 1060 by 580. The two slots are theme colour indexes passed to
    // getThemeColour, one for the editors' text and one for the frames.
    constexpr int formWidth = 1060, formHeight = 580;
    constexpr int labelTextSlot = 8;
    constexpr int borderSlot = 2;
}

CreatePanel::CreatePanel (juce::ValueTree appData, MasterLf& lf, std::shared_ptr<ScanThread>& worker, juce::Value& mode)
    : appTree (appData), masterLf (lf), scanThread (worker)
{
    // This link lasts only until modeValue is pointed at the options tree further down.
    modeValue.referTo (mode);
    presetTree = appTree.getChildWithName (iPreset);
    optionsTree = presetTree.getChildWithName (iOptions);
    coloursTree = appTree.getChildWithName (iTheme).getChildWithName (iColours);

    // The colours tree is heard too, so that a theme change reaches recolourFields at the end of
    // valueTreePropertyChanged.
    coloursTree.addListener (this);
    optionsTree.addListener (this);

    // The two small "." buttons open the MPC kit folder and the Live folders.
    for (auto* button : { &showMpcFolderButton, &showLiveFolderButton })
    {
        button->setButtonText (".");
        button->setTooltip ("Show Folder");
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    collectionEditor.setTooltip ("Sub Folder used as the parent for current exports, so the equivelent of an instrument collection name");
    prependEditor.setTooltip ("If not overwriting this text will be prepended to the beginning of the filename copy");

    for (auto* field : { &collectionEditor, &prependEditor })
    {
        addAndMakeVisible (*field);
        field->addListener (this);
        field->setJustification (juce::Justification::centredLeft);
    }

    logView = std::make_shared<LogView>();
    addAndMakeVisible (*logView);
    // What Copy All or an open says answers the user: the deferred save's notice does not replace it.
    logView->onStatus = [this] (const juce::String& text) { masterLf.holdMessage (text); };
    // When opening a folder fails, the message is held on the status line the same way as the log
    // view's own notices.
    opener.onFailure = logView->onStatus;

    // Each text the worker's logger sets reaches valueChanged through logValue and is appended to
    // the log view; without a worker or logger, nothing is ever appended this way.
    if (scanThread != nullptr && scanThread->logger != nullptr)
        scanThread->logger->displayText.referTo (logValue);

    logValue.addListener (this);

    // Creates every label pointer; the lines below use them, so they must come after this call.
    setupLabels();

    mpcPathLabel->maxChars = speedrumPathLabel->maxChars = talDrumPathLabel->maxChars = sitalaPathLabel->maxChars = 64;
    livePathLabel->maxChars = 64;
    sourcePathLabel->maxChars = 50;

    // Live's presets go to its user library, which the user does not choose.
    livePathLabel->text = RunSetup::liveDrumRackFolder().getFullPathName();
    livePathLabel->setTooltip (livePathLabel->text.toString());

    // The four export path labels show their options properties directly, so a change in the tree
    // redraws them with no code here.
    for (auto& row : exportRows())
        row.label->text.referTo (optionsTree.getPropertyAsValue (row.property, nullptr));

    sourcePathLabel->text.referTo (optionsTree.getPropertyAsValue (iSourceDirectory, nullptr));

    // The fields show the stored text; only Return writes it back.
    collectionEditor.setText (SettingsValue::toText (optionsTree.getProperty (iCollectionName)), false);
    prependEditor.setText (SettingsValue::toText (optionsTree.getProperty (iOutputPrepend)), false);
    // Updates synchronously, so the export amount button is current as soon as the property
    // changes.
    exportTotalValue.referTo (optionsTree.getPropertyAsValue (iExportTotal, nullptr, true));

    // Placed after the labels are bound, so that any defaults written now appear in them at once.
    setDefaultExportFolders();

    for (auto& row : exportRows())
    {
        row.button.setTooltip (row.tooltip);
        row.button.setButtonText ("BROWSE");
    }

    sourceBrowseButton.setTooltip ("Browse for a folder containing Presets you want to bulk edit");
    sourceBrowseButton.setButtonText ("BROWSE");
    startButton.setTooltip ("Start Processing");
    startButton.setButtonText ("START!");
    stopButton.setTooltip ("Stop Processing if it's running");
    stopButton.setButtonText ("STOP!");
    exportAmountButton.setTooltip ("Decides how many Instruments will be created, ALL means that presets will be created until every single sample has been used at least once");

    for (auto* button : { &mpcBrowseButton, &speedrumBrowseButton, &talDrumBrowseButton, &sitalaBrowseButton,
                          &sourceBrowseButton, &startButton, &stopButton, &exportAmountButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    for (auto& option : toggleOptions())
    {
        addAndMakeVisible (option.toggle);
        option.toggle.addListener (this);
        option.toggle.setTooltip (option.tooltip);
        // Each toggle takes its stored state from its property.
        SettingsBinding::bindToggle (option.toggle, optionsTree, option.property);
    }

    // These are the texts that Escape and a refused name bring back.
    lastCollectionText = collectionEditor.getText();
    lastPrependText = prependEditor.getText();

    // From here on the mode follows the options tree's panel id, updated synchronously, so a
    // preset that changes it lays out the page again through valueChanged.
    modeValue.referTo (optionsTree.getPropertyAsValue (iProcessingPanelID, nullptr, true));
    modeValue.addListener (this);

    for (auto& row : exportRows())
        row.label->setTooltip (row.label->text.toString());

    // Counts the presets in the source folder for the "Presets Found" line.
    if (scanThread != nullptr)
        scanThread->findNumberOfFiles (sourceFolder());

    // Brings the editors' colour, the amount button's text and the mode's widget set into line
    // before the first layout.
    recolourFields();
    setOutputTotalMenu();
    setExternalVisibility();

    // The worker says nothing when a run ends; the page looks often enough to seem at once.
    startTimer (100);
}

CreatePanel::~CreatePanel()
{
    // The timer stops first so that no callback reaches the buttons while listeners are being
    // removed.
    stopTimer();

    for (auto* button : { &mpcBrowseButton, &speedrumBrowseButton, &talDrumBrowseButton, &sitalaBrowseButton,
                          &sourceBrowseButton, &startButton, &stopButton, &exportAmountButton,
                          &showMpcFolderButton, &showLiveFolderButton })
        button->removeListener (this);

    for (auto& option : toggleOptions())
        option.toggle.removeListener (this);

    optionsTree.removeListener (this);
    coloursTree.removeListener (this);
    collectionEditor.removeListener (this);
    prependEditor.removeListener (this);
    logValue.removeListener (this);
    modeValue.removeListener (this);
}

// Builds a fresh list on each call, pairing each member toggle with its options property and
// tooltip. The constructor, the destructor, buttonClicked and modeWidgets all go through this
// list, so a toggle added here is wired, unwired, dispatched and hidden by mode in one place.
std::vector<CreatePanel::ToggleOption> CreatePanel::toggleOptions()
{
    static const char* const copyTip = "Should the Samples be copied a subfolder in the presets drirectory";

    return {
        { mpcEnableToggle,      iMpcEnable,           "Should MPC Kit Programs be exported" },
        { speedrumEnableToggle, iSpeedrumEnable,      "Should Speedrum Kits be exported" },
        { talDrumEnableToggle,  iTalDrumEnable,       "Should TAL-Drum Kits be exported" },
        { sitalaEnableToggle,   iSitalaEnable,        "Should Sitala Kits be exported" },
        { liveEnableToggle,     iLiveEnable,          "Should Ableton Live Drum Rack Presets be exported" },
        { volEnableToggle,      iVolEnable,           "Should Pad Volume be Randomised?" },
        { panEnableToggle,      iPanEnable,           "Should Pan be randomised?" },
        { relEnableToggle,      iRelEnable,           "Should Release be randomised?" },
        { samEnableToggle,      iSamEnable,           "Should Sample be Added?" },
        { numericNameToggle,    iNumeric,             "Begin Filename with a numeric counter" },
        { randomNameToggle,     iRandomName,          "Generate a Random Name" },
        { copyLiveToggle,       iCopyLiveSamples,     "Should the Samples be copied to Ableton's user folder structure, or should the instruments point to the current samples location" },
        { copySpeedrumToggle,   iCopySpeedrumSamples, copyTip },
        { copyTalDrumToggle,    iCopyTalDrumSamples,  copyTip },
        { copySitalaToggle,     iCopySitalaSamples,   copyTip },
        { embedSitalaToggle,    iEmbedSitalaSamples,  "Stitala allows embedding samples inside a zip so it becomes a self contained package" },
        { overwriteToggle,      iOutputOverwrite,     "Should edited file be overwritten?" },
    };
}

// Pairs each chosen export folder's label and BROWSE button with its options property; Live has no
// row because its folder is fixed.
std::vector<CreatePanel::FolderRow> CreatePanel::exportRows()
{
    return {
        { mpcPathLabel,      mpcBrowseButton,      iMpcOutputPath,      "Browse for MPC Export Parent Folder" },
        { speedrumPathLabel, speedrumBrowseButton, iSpeedrumOutputPath, "Browse for Speedrum Export Parent Folder" },
        { talDrumPathLabel,  talDrumBrowseButton,  iTalDrumOutputPath,  "Browse for TalDrum Export Parent Folder" },
        { sitalaPathLabel,   sitalaBrowseButton,   iSitalaOutputPath,   "Browse for Sitala Export Parent Folder" },
    };
}

// There are two overloads because the label members differ in type; each creates its label with
// masterLf and styles it through the common HeaderLabel interface.
void CreatePanel::setupLabel (std::shared_ptr<HeaderLabel>& label, juce::String text, int style, int justification,
                              bool background, bool frame)
{
    label = std::make_shared<HeaderLabel> (masterLf);
    styleLabel (*label, text, style, justification, background, frame);
}

void CreatePanel::setupLabel (std::shared_ptr<HeaderLabelMouse>& label, juce::String text, int style, int justification,
                              bool background, bool frame)
{
    label = std::make_shared<HeaderLabelMouse> (masterLf);
    styleLabel (*label, text, style, justification, background, frame);
}

void CreatePanel::styleLabel (HeaderLabel& label, const juce::String& text, int style, int justification,
                              bool background, bool frame)
{
    // Makes the label a child before styling it, so it is visible with the page.
    addAndMakeVisible (label);
    label.backgroundStyle = style;
    label.textStyle = style;
    label.justify = justification;
    label.fill = background;
    label.border = frame;
    label.text = text;
}

void CreatePanel::setupLabels()
{
    // Style 4 is used for captions, 2 for section headers and 0 for path fields, with fill and
    // frame only on headers and paths.
    constexpr int left = HeaderLabel::justifyLeft, centre = HeaderLabel::justifyCentre, right = HeaderLabel::justifyRight;

    setupLabel (collectionLabel, "COLLECTION NAME:", 4, right, false, false);
    setupLabel (exportAmountLabel, "EXPORT AMOUNT:", 4, right, false, false);

    for (auto* path : { &mpcPathLabel, &speedrumPathLabel, &talDrumPathLabel, &sitalaPathLabel, &sourcePathLabel,
                        &livePathLabel })
        setupLabel (*path, {}, 0, left, true, true);

    setupLabel (optionsHeader, "OPTIONS", 2, left, true, true);
    setupLabel (sourceHeader, "SOURCE", 2, left, true, true);
    setupLabel (processingHeader, "PROCESSING", 2, left, true, true);
    setupLabel (outputHeader, "OUTPUT", 2, left, true, true);
    setupLabel (formatsHeader, "DESTINATION FORMATS", 2, left, true, true);
    setupLabel (mpcLabel, "MPC", 4, left, false, false);
    setupLabel (speedrumLabel, "SPEEDRUM", 4, left, false, false);
    setupLabel (talDrumLabel, "TAL-DRUM", 4, left, false, false);
    setupLabel (sitalaLabel, "SITALA", 4, left, false, false);
    setupLabel (liveLabel, "ABLETON LIVE", 4, left, false, false);
    setupLabel (volumeLabel, "VOLUME", 4, centre, false, false);
    setupLabel (panLabel, "PAN", 4, centre, false, false);
    setupLabel (releaseLabel, "RELEASE", 4, centre, false, false);
    setupLabel (sampleLabel, "SAMPLE", 4, centre, false, false);
    setupLabel (filenameLabel, "FILENAME:", 4, right, false, false);
    setupLabel (numericLabel, "NUMERIC:", 4, left, false, false);
    setupLabel (randomNameLabel, "RANDOM NAME:", 4, left, false, false);
    setupLabel (copyLiveLabel, "COPY SAMPLES:", 4, right, false, false);
    setupLabel (copySpeedrumLabel, "COPY SAMPLES:", 4, right, false, false);
    setupLabel (copyTalDrumLabel, "COPY SAMPLES:", 4, right, false, false);
    setupLabel (copySitalaLabel, "COPY SAMPLES:", 4, right, false, false);
    setupLabel (embedSitalaLabel, "EMBED SAMPLES:", 4, right, false, false);
    setupLabel (presetsFoundLabel, {}, 4, left, false, false);
    setupLabel (overwriteLabel, "OVERWRITE", 4, left, false, false);
    setupLabel (prependLabel, "PREPEND:", 4, right, false, false);
    setupLabel (warningLabel, "WARNING: THERE IS NO UNDO!", 4, left, false, false);

    // Underlines each format's caption.
    for (auto* caption : { &mpcLabel, &speedrumLabel, &talDrumLabel, &sitalaLabel, &liveLabel })
        (*caption)->bottomLine = true;

    // These captions are wider than their places at the common size.
    for (auto* caption : { &copyLiveLabel, &copySpeedrumLabel, &copyTalDrumLabel, &copySitalaLabel, &embedSitalaLabel })
        (*caption)->fontHeight = 12.0f;
}

// Gives every export format a folder before the page is first shown.
void CreatePanel::setDefaultExportFolders()
{
    for (auto& row : exportRows())
        setDefaultExportFolder (row);
}

// Writes only when the property is empty. The write comes back through valueTreePropertyChanged,
// which calls this again, finds the property filled and stops there.
void CreatePanel::setDefaultExportFolder (const FolderRow& row)
{
    // An empty row shows the folder the run will use, also after a preset that names none.
    if (SettingsValue::toText (optionsTree.getProperty (row.property)).isEmpty())
        optionsTree.setProperty (row.property, RunSetup::defaultExportFolder (row.property).getFullPathName(), nullptr);
}

juce::File CreatePanel::sourceFolder() const
{
    // Read from the tree on each call, so it always names the folder now stored.
    return SettingsValue::toFile (optionsTree.getProperty (iSourceDirectory));
}

// Turns a NameRules fault into the status line text. none gives an empty string, which callers
// take as accepted. tooLong, controlCharacter and leadingDot get their own wording for a
// collection or a prefix. empty and notSingleName fall through to the fixed text. Example: a
// collection with a leading dot gives "Collection name can't start with a dot: the folder would be
// hidden".
juce::String CreatePanel::rejectionOf (NameRules::Fault fault, bool collection)
{
    const juce::String what (collection ? "Collection name" : "Prefix");

    switch (fault)
    {
        case NameRules::Fault::none:
            return {};
        case NameRules::Fault::tooLong:
            return collection ? "Collection name is too long: a folder name takes at most "
                                    + juce::String (PathSafety::maxNameBytes) + " bytes"
                              : "Prefix is too long: kit file names would pass " + juce::String (PathSafety::maxNameBytes)
                                    + " bytes (a prefix takes at most " + juce::String (NameRules::maxPrefixBytes) + ")";
        case NameRules::Fault::controlCharacter:
            return what + " can't hold control characters";
        case NameRules::Fault::leadingDot:
            return what + " can't start with a dot: " + (collection ? "the folder" : "the files") + " would be hidden";
        case NameRules::Fault::empty:
        case NameRules::Fault::notSingleName:
            break;
    }

    return collection ? collectionRejected : prefixRejected;
}

int CreatePanel::processingMode (const juce::var& stored)
{
    // Only a stored 2 gives mode 2; every other value, including an empty or unreadable one, gives
    // mode 1.
    return SettingsValue::toInt (stored) == 2 ? 2 : 1;
}

//==============================================================================
void CreatePanel::buttonClicked (juce::Button* button)
{
    // Each branch matches the clicked button by address and returns once it has handled it.
    if (button == &exportAmountButton)
    {
        action();
        return;
    }

    if (button == &startButton)
    {
        // A second click of a double-click finds a run already asked for and starts nothing.
        if (scanThread != nullptr && scanThread->requestStart())
            logView->clear();

        // START is disabled at once rather than waiting for the next timer tick.
        showRunState();
        return;
    }

    if (button == &stopButton)
    {
        if (scanThread != nullptr)
            scanThread->requestStop();

        showRunState();
        return;
    }

    if (button == &showMpcFolderButton)
    {
        if (scanThread != nullptr)
            FolderReveal::show (opener, scanThread->getMpcKitFolder());

        return;
    }

    if (button == &showLiveFolderButton)
    {
        // Opens the nearest existing folder for both the Live kit folder and the Live sample
        // folder; when both resolve to the same folder, it opens only once.
        for (const auto& folder : liveFoldersToShow())
            opener.open (folder);

        return;
    }

    if (button == &sourceBrowseButton)
    {
        chooseExternalScanFolder();
        return;
    }

    for (auto& row : exportRows())
    {
        if (button == &row.button)
        {
            // The chooser runs asynchronously, so this save comes before any choice is made;
            // folderChosen saves again once a folder is picked.
            chooseFolder (row.label->text.toString(), row.property);
            masterLf.save();
            return;
        }
    }

    for (auto& option : toggleOptions())
    {
        if (button != &option.toggle)
            continue;

        // The name toggles write their new value and then make sure that at least one of them
        // stays on.
        if (button == &numericNameToggle || button == &randomNameToggle)
        {
            setOption (option.property, option.toggle.getToggleStateValue());
            applyNameRule (option.toggle);
            return;
        }

        if (button == &overwriteToggle)
        {
            // resized runs setExternalVisibility, which swaps the prefix field for the no-undo
            // warning or back.
            optionsTree.setProperty (option.property, option.toggle.getToggleState(), nullptr);
            resized();
            masterLf.save();
            return;
        }

        // Every other toggle is stored and saved through the shared binding.
        SettingsBinding::storeToggle (option.toggle, optionsTree, option.property, masterLf);
        return;
    }
}

void CreatePanel::setOption (const juce::Identifier& property, const juce::Value& value)
{
    // The options node is looked up afresh from appTree on each write.
    auto options = appTree.getChildWithName (iPreset).getChildWithName (iOptions);
    options.setProperty (property, value.getValue(), nullptr);
    masterLf.save();
}

// Nothing is forced while the numeric toggle is on. When numeric was just switched off, random is
// set on unless it already is. When random was just switched off and numeric is already off,
// numeric is set on. Example: numeric off, random clicked off, so neither is on, and iNumeric is
// set to 1.
void CreatePanel::applyNameRule (const juce::ToggleButton& clicked)
{
    // At least one part of the kit name stays on.
    if (numericNameToggle.getToggleState())
        return;

    if (&clicked == &numericNameToggle)
    {
        // The stored flag is checked here, not the toggle.
        if (! SettingsValue::toFlag (optionsTree.getProperty (iRandomName)))
            setOption (iRandomName, juce::Value (1));
    }
    else if (! randomNameToggle.getToggleState())
    {
        setOption (iNumeric, juce::Value (1));
    }
}

juce::Array<juce::File> CreatePanel::liveFoldersToShow() const
{
    juce::Array<juce::File> folders;

    // Without a worker there is nothing to show.
    if (scanThread == nullptr)
        return folders;

    for (const auto& folder : { scanThread->getLiveKitFolder(), scanThread->getLiveSampleFolder() })
    {
        const auto shown = FolderReveal::nearestExisting (folder);

        // A folder with no existing ancestor resolves to the default File and is skipped.
        if (shown != juce::File())
            folders.addIfNotAlreadyThere (shown);
    }

    return folders;
}

//==============================================================================
void CreatePanel::textEditorReturnKeyPressed (juce::TextEditor& field)
{
    // Return commits only the two name fields; any other editor is ignored.
    if (&field == &collectionEditor)
        commitCollection();
    else if (&field == &prependEditor)
        commitPrepend();
}

void CreatePanel::textEditorEscapeKeyPressed (juce::TextEditor& field)
{
    // Escape brings back the last accepted text without notification, then gives up focus.
    if (&field == &collectionEditor)
        collectionEditor.setText (lastCollectionText, false);
    else if (&field == &prependEditor)
        prependEditor.setText (lastPrependText, false);
    else
        return;

    field.giveAwayKeyboardFocus();
}

void CreatePanel::textEditorTextChanged (juce::TextEditor&)
{
    // Typing is the user's next action after a refused name.
    masterLf.releaseMessage();
}

// Trims both ends before checking. A refused name brings back the last accepted text and holds the
// refusal on the status line. An accepted name is written, saved and shown trimmed. Focus leaves
// the field either way.
void CreatePanel::commitCollection()
{
    // The collection names a folder in every format's export folder and in the Live library.
    const auto text = collectionEditor.getText().trim();

    const auto rejection = rejectionOf (NameRules::collectionFault (text), true);

    if (rejection.isNotEmpty())
    {
        collectionEditor.setText (lastCollectionText, false);
        holdRejection (rejection);
    }
    else
    {
        // The write also reaches valueTreePropertyChanged, which sets the editor and
        // lastCollectionText to the same text.
        optionsTree.setProperty (iCollectionName, text, nullptr);
        masterLf.save();
        lastCollectionText = text;
        collectionEditor.setText (text, false);
        // The confirmation replaces the status line only if an earlier refusal is still on it.
        replaceRejection ("Collection name is now " + text);
    }

    collectionEditor.giveAwayKeyboardFocus();
}

// An empty prefix is accepted only while OVERWRITE is on. Example: "  _bl " is stored as "_bl ",
// because only its leading spaces are removed.
void CreatePanel::commitPrepend()
{
    // Only leading space goes: a trailing one parts the prefix from the file name ("_bl ").
    const auto text = prependEditor.getText().trimStart();
    const auto overwrite = SettingsValue::toFlag (optionsTree.getProperty (iOutputOverwrite));
    juce::String rejection;

    // Returns an empty string when OVERWRITE is on, so an empty prefix goes on to be stored.
    if (text.isEmpty())
        rejection = overwrite ? juce::String() : emptyPrefixRejected;
    else
        rejection = rejectionOf (NameRules::prefixFault (text), false);

    if (rejection.isNotEmpty())
    {
        prependEditor.setText (lastPrependText, false);
        holdRejection (rejection);
    }
    else
    {
        optionsTree.setProperty (iOutputPrepend, text, nullptr);
        lastPrependText = text;
        prependEditor.setText (text, false);
        masterLf.save();
        replaceRejection (text.isNotEmpty() ? "Prefix is now " + text : juce::String ("Prefix is now empty"));
    }

    prependEditor.giveAwayKeyboardFocus();
}

void CreatePanel::holdRejection (const juce::String& rejection)
{
    // The refusal is held on the status line and remembered so that a later confirmation can tell
    // whether it still shows.
    masterLf.holdMessage (rejection);
    shownRejection = rejection;
}

void CreatePanel::replaceRejection (const juce::String& confirmation)
{
    // A refusal still standing would read as the refusal of the name just taken.
    if (shownRejection.isNotEmpty() && SettingsValue::toText (appTree.getProperty (iMessage)) == shownRejection)
        masterLf.sendMessage (confirmation);

    // Cleared in every case, so only the first confirmation after a refusal can replace it.
    shownRejection = {};
}

//==============================================================================
void CreatePanel::action()
{
    juce::PopupMenu menu;
    menu.addItem (-1, "ALL");

    for (auto amount : { 1, 5, 10, 20, 50, 100, 200, 300, 400, 500, 1000 })
        menu.addItem (amount, juce::String (amount));

    // The menu answers later, so the callback reaches the panel only if it still exists.
    juce::Component::SafePointer<CreatePanel> safeThis (this);

    ContextMenu::show (menu, [safeThis] (int id)
    {
        if (safeThis != nullptr)
            safeThis->exportAmountChosen (id);
    });
}

void CreatePanel::exportAmountChosen (int id)
{
    // No menu item has id 0, so 0 writes nothing.
    if (id == 0)
        return;

    // The tree listener then updates the button text through setOutputTotalMenu.
    optionsTree.setProperty (iExportTotal, id, nullptr);
    masterLf.save();
}

void CreatePanel::setOutputTotalMenu()
{
    const auto stored = exportTotalValue.getValue();
    // Any negative amount shows as ALL; for example -1 shows "ALL" and 50 shows "50".
    exportAmountButton.setButtonText (SettingsValue::toInt (stored) < 0 ? juce::String ("ALL")
                                                                         : SettingsValue::toText (stored));
}

//==============================================================================
void CreatePanel::chooseFolder (juce::String currentPath, const juce::Identifier& property)
{
    // A folder that is not there yet would leave the dialog with nothing it can choose.
    folderChooser = std::make_unique<juce::FileChooser> ("Select Export Directory",
                                                         FolderReveal::startFolder (SettingsValue::toFile (currentPath)),
                                                         "*.none", true, false, nullptr);

    juce::Component::SafePointer<CreatePanel> safeThis (this);
    const auto target = property;

    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safeThis, target] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->folderChosen (chooser.getResult(), target);
                                });
}

// Does the same for the source folder; its callback also recounts the presets found there.
void CreatePanel::chooseExternalScanFolder()
{
    folderChooser = std::make_unique<juce::FileChooser> ("Select Source Directory",
                                                         FolderReveal::startFolder (SettingsValue::toFile (sourcePathLabel->text.toString())),
                                                         "*.none", true, false, nullptr);

    juce::Component::SafePointer<CreatePanel> safeThis (this);

    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safeThis] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->sourceFolderChosen (chooser.getResult());
                                });
}

void CreatePanel::folderChosen (const juce::File& result, const juce::Identifier& property)
{
    // A cancelled dialog returns the default File, and a path that is not a folder is ignored too.
    if (result == juce::File() || ! result.isDirectory())
        return;

    // The tree listener then sets the row's label and tooltip from this path.
    optionsTree.setProperty (property, result.getFullPathName(), nullptr);
    masterLf.save();
}

void CreatePanel::sourceFolderChosen (const juce::File& result)
{
    if (result == juce::File() || ! result.isDirectory())
        return;

    optionsTree.setProperty (iSourceDirectory, result.getFullPathName(), nullptr);
    masterLf.save();

    // Recounts the new source folder and refreshes the mode's widgets, including the "Presets
    // Found" text.
    if (scanThread != nullptr)
        scanThread->findNumberOfFiles (sourceFolder());

    setExternalVisibility();
}

//==============================================================================
void CreatePanel::valueChanged (juce::Value& value)
{
    // Each log text is appended as it arrives from the worker.
    if (value.refersToSameSourceAs (logValue))
    {
        logView->append (logValue.toString());
    }
    else if (value.refersToSameSourceAs (modeValue))
    {
        // A mode change lays out the page again and repaints it.
        resized();
        repaint();
    }
}

// Both the options tree and the colours tree call this, and the match is made on the property id
// alone. Every path ends in recolourFields, so a theme change reaches the editors.
void CreatePanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == iExportTotal)
    {
        setOutputTotalMenu();
    }
    else if (property == iSourceDirectory)
    {
        sourcePathLabel->setTooltip (SettingsValue::toText (optionsTree.getProperty (iSourceDirectory)));
    }
    else if (property == iCollectionName)
    {
        // A preset load or a commit refreshes the field without notification and makes the new
        // text the one Escape brings back.
        collectionEditor.setText (SettingsValue::toText (optionsTree.getProperty (iCollectionName)), false);
        lastCollectionText = collectionEditor.getText();
    }
    else if (property == iOutputPrepend)
    {
        prependEditor.setText (SettingsValue::toText (optionsTree.getProperty (iOutputPrepend)), false);
        lastPrependText = prependEditor.getText();
    }
    else if (property == iProcessingPanelID)
    {
        setExternalVisibility();
    }
    else
    {
        // An export path that was emptied, for example by a preset that names none, is filled with
        // its default first, then shown in the label and tooltip.
        for (auto& row : exportRows())
        {
            if (property == row.property)
            {
                setDefaultExportFolder (row);
                const auto path = SettingsValue::toText (optionsTree.getProperty (row.property));
                row.label->text = path;
                row.label->setTooltip (pathPrefix + path);
            }
        }
    }

    recolourFields();
}

void CreatePanel::recolourFields()
{
    // Both editors take the label text colour, including text already typed.
    const auto colour = masterLf.getThemeColour (labelTextSlot);
    collectionEditor.applyColourToAllText (colour, true);
    prependEditor.applyColourToAllText (colour, true);
}

//==============================================================================
juce::String CreatePanel::presetsFoundText() const
{
    if (scanThread == nullptr)
        return "No Presets Found";

    const struct { const TemplateParams& params; const char* mode; } formats[] = {
        { scanThread->mpcParams, "XPM Mode: " },
        { scanThread->liveParams, "ADG Mode: " },
        { scanThread->speedrumParams, "Speedrum Mode: " },
        { scanThread->talDrumParams, "TAL-Drum Mode: " },
    };

    for (const auto& format : formats)
        if (const auto count = format.params.editCount.load(); count > 0)
            return format.mode + juce::String (count) + " Presets Found";

    return "No Presets Found";
}

// Lists every widget whose visibility depends on the mode. The log view and the START and STOP
// buttons are not in it, so they show in both modes.
std::vector<juce::Component*> CreatePanel::modeWidgets()
{
    std::vector<juce::Component*> widgets {
        mpcPathLabel.get(), speedrumPathLabel.get(), talDrumPathLabel.get(), sitalaPathLabel.get(), sourcePathLabel.get(),
        livePathLabel.get(),
        collectionLabel.get(), exportAmountLabel.get(), sourceHeader.get(), processingHeader.get(), outputHeader.get(),
        formatsHeader.get(), mpcLabel.get(), speedrumLabel.get(), talDrumLabel.get(), sitalaLabel.get(), liveLabel.get(),
        volumeLabel.get(), panLabel.get(), releaseLabel.get(), sampleLabel.get(), filenameLabel.get(), numericLabel.get(),
        randomNameLabel.get(), copyLiveLabel.get(), copySpeedrumLabel.get(), copyTalDrumLabel.get(), copySitalaLabel.get(),
        embedSitalaLabel.get(), presetsFoundLabel.get(), overwriteLabel.get(), prependLabel.get(), warningLabel.get(),
        &mpcBrowseButton, &speedrumBrowseButton, &talDrumBrowseButton, &sitalaBrowseButton, &sourceBrowseButton,
        &showMpcFolderButton, &showLiveFolderButton, &exportAmountButton, &collectionEditor, &prependEditor,
    };

    // Every toggle in toggleOptions is mode-dependent too.
    for (auto& option : toggleOptions())
        widgets.push_back (&option.toggle);

    return widgets;
}

// Places the mode 1 widgets at fixed coordinates in the left half of the 1060 by 580 form.
std::vector<CreatePanel::Place> CreatePanel::createLayout()
{
    return {
        { processingHeader.get(),   20,  20, 490, 20 },
        { volumeLabel.get(),        20,  47,  70, 20 },
        { panLabel.get(),           90,  47,  70, 20 },
        { releaseLabel.get(),      160,  47,  70, 20 },
        { sampleLabel.get(),       230,  47,  70, 20 },
        { &volEnableToggle,         42,  74,  22, 20 },
        { &panEnableToggle,        112,  74,  22, 20 },
        { &relEnableToggle,        182,  74,  22, 20 },
        { &samEnableToggle,        252,  74,  22, 20 },
        { outputHeader.get(),       20, 111, 490, 20 },
        { collectionLabel.get(),    20, 138, 140, 20 },
        { &collectionEditor,       170, 138, 190, 24 },
        { exportAmountLabel.get(),  20, 165, 140, 20 },
        { &exportAmountButton,     170, 165, 100, 20 },
        { filenameLabel.get(),      20, 192, 140, 20 },
        { numericLabel.get(),      170, 192, 100, 20 },
        { &numericNameToggle,      235, 192,  22, 20 },
        { randomNameLabel.get(),   270, 192, 140, 20 },
        { &randomNameToggle,       375, 192,  22, 20 },
        { formatsHeader.get(),      20, 229, 490, 20 },
        { &mpcEnableToggle,         20, 266,  22, 20 },
        { mpcLabel.get(),           45, 266, 130, 20 },
        { &showMpcFolderButton,    180, 268,  14, 14 },
        { &mpcBrowseButton,         45, 293,  60, 20 },
        { mpcPathLabel.get(),      110, 293, 400, 20 },
        { &liveEnableToggle,        20, 330,  22, 20 },
        { liveLabel.get(),          45, 330, 130, 20 },
        { &showLiveFolderButton,   180, 332,  14, 14 },
        { copyLiveLabel.get(),     205, 330, 100, 20 },
        { &copyLiveToggle,         302, 330,  22, 20 },
        { livePathLabel.get(),     335, 330, 175, 20 },
        { &speedrumEnableToggle,    20, 367,  22, 20 },
        { speedrumLabel.get(),      45, 367, 130, 20 },
        { copySpeedrumLabel.get(), 205, 367, 100, 20 },
        { &copySpeedrumToggle,     302, 367,  22, 20 },
        { &speedrumBrowseButton,    45, 394,  60, 20 },
        { speedrumPathLabel.get(), 110, 394, 400, 20 },
        { &talDrumEnableToggle,     20, 431,  22, 20 },
        { talDrumLabel.get(),       45, 431, 130, 20 },
        { copyTalDrumLabel.get(),  205, 431, 100, 20 },
        { &copyTalDrumToggle,      302, 431,  22, 20 },
        { &talDrumBrowseButton,     45, 458,  60, 20 },
        { talDrumPathLabel.get(),  110, 458, 400, 20 },
        { &sitalaEnableToggle,      20, 495,  22, 20 },
        { sitalaLabel.get(),        45, 495, 130, 20 },
        { copySitalaLabel.get(),   205, 495, 100, 20 },
        { &copySitalaToggle,       302, 495,  22, 20 },
        { embedSitalaLabel.get(),  335, 495, 110, 20 },
        { &embedSitalaToggle,      442, 495,  22, 20 },
        { &sitalaBrowseButton,      45, 522,  60, 20 },
        { sitalaPathLabel.get(),   110, 522, 400, 20 },
    };
}

// Places the mode 2 widgets. The prefix field with its label and the warning share one row, and
// setExternalVisibility shows only one of them, depending on OVERWRITE.
std::vector<CreatePanel::Place> CreatePanel::editLayout()
{
    return {
        { sourceHeader.get(),       20,  20, 490, 20 },
        { &sourceBrowseButton,      20,  47,  60, 20 },
        { sourcePathLabel.get(),    90,  47, 420, 20 },
        { presetsFoundLabel.get(),  90,  74, 270, 20 },
        { processingHeader.get(),   20, 111, 490, 20 },
        { volumeLabel.get(),        20, 138,  70, 20 },
        { panLabel.get(),           90, 138,  70, 20 },
        { releaseLabel.get(),      160, 138,  70, 20 },
        { sampleLabel.get(),       230, 138,  70, 20 },
        { &volEnableToggle,         42, 165,  22, 20 },
        { &panEnableToggle,        112, 165,  22, 20 },
        { &relEnableToggle,        182, 165,  22, 20 },
        { &samEnableToggle,        252, 165,  22, 20 },
        { outputHeader.get(),       20, 202, 490, 20 },
        { overwriteLabel.get(),     20, 229, 120, 20 }, // wide enough for its text
        { &overwriteToggle,         42, 256,  70, 20 },
        { prependLabel.get(),       90, 256,  70, 20 },
        { &prependEditor,          162, 256, 150, 20 },
        { warningLabel.get(),       90, 256, 300, 20 },
    };
}

// Hides every mode widget first, so nothing from the other mode stays visible. Mode 2 then shows
// its source, processing and output widgets, the warning or the prefix according to OVERWRITE, and
// the sample toggle unless only Live presets were found. Mode 1 shows everything and hides the
// edit-only widgets.
void CreatePanel::setExternalVisibility()
{
    for (auto* widget : modeWidgets())
        widget->setVisible (false);

    const auto mode = processingMode (optionsTree.getProperty (iProcessingPanelID));

    if (mode == 2)
    {
        showWidgets ({ sourcePathLabel.get(), &sourceBrowseButton, presetsFoundLabel.get(), processingHeader.get(),
                      volumeLabel.get(), panLabel.get(), releaseLabel.get(), &volEnableToggle, &panEnableToggle,
                      &relEnableToggle, sourceHeader.get(), outputHeader.get(), overwriteLabel.get(),
                      &overwriteToggle }, true);

        const auto overwrite = overwriteToggle.getToggleState();
        showWidgets ({ warningLabel.get() }, overwrite);
        showWidgets ({ &prependEditor, prependLabel.get() }, ! overwrite);

        // Ableton Live presets carry no sample choice to re-randomise.
        const auto liveOnly = scanThread != nullptr && scanThread->mpcParams.editCount.load() == 0
                              && scanThread->liveParams.editCount.load() > 0;
        showWidgets ({ sampleLabel.get(), &samEnableToggle }, ! liveOnly);

        // The found count is refreshed on each call: on resize, on a new source folder and on a
        // mode change.
        presetsFoundLabel->text = presetsFoundText();
        return;
    }

    for (auto* widget : modeWidgets())
        widget->setVisible (true);

    showWidgets ({ sourcePathLabel.get(), &sourceBrowseButton, presetsFoundLabel.get(), sourceHeader.get(),
                  overwriteLabel.get(), &overwriteToggle, prependLabel.get(), &prependEditor, warningLabel.get(),
                  sampleLabel.get(), &samEnableToggle }, false);
}

void CreatePanel::showWidgets (std::initializer_list<juce::Component*> widgets, bool visible)
{
    for (auto* widget : widgets)
        widget->setVisible (visible);
}

void CreatePanel::resized()
{
    // Any other size is forced back to the form's. The next resized call then does the layout, and
    // this one returns.
    if (getWidth() != formWidth || getHeight() != formHeight)
    {
        setBounds (getX(), getY(), formWidth, formHeight);
        return;
    }

    // Visibility is set again on every layout, so an OVERWRITE or mode change appears together
    // with the new places.
    setExternalVisibility();

    const auto mode = processingMode (optionsTree.getProperty (iProcessingPanelID));

    for (const auto& place : mode == 2 ? editLayout() : createLayout())
        place.component->setBounds (place.x, place.y, place.w, place.h);

    // The log view and the run buttons keep the same place in both modes.
    logView->setBounds (570, 20, 470, 480);
    startButton.setBounds (570, 515, 80, 50);
    stopButton.setBounds (660, 515, 80, 50);
}

void CreatePanel::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setColour (masterLf.getThemeColour (borderSlot));
    // Draws two 2-pixel frames. At width 1060, the left one covers x 0 to 530, and the right one
    // starts at 550 with width 510, ending at 1060.
    g.drawRect (0, 0, w / 2, h, 2);
    g.drawRect (550, 0, w / 2 - 20, h, 2);
}

//==============================================================================
void CreatePanel::resetViewer()
{
    // Showing the page again during a run keeps every line the run has shown so far.
    if (scanThread != nullptr && scanThread->isRunGoing())
        return;

    logView->clear();
    logView->append ("Ready.");

    if (scanThread != nullptr)
        scanThread->findNumberOfFiles (sourceFolder());
}

void CreatePanel::showRunState()
{
    // START is enabled when there is no worker or no run going.
    startButton.setEnabled (scanThread == nullptr || ! scanThread->isRunGoing());
}

void CreatePanel::timerCallback()
{
    // Polled every 100 ms, because the worker gives no signal when a run ends.
    showRunState();
}
