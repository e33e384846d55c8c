/*
 * Builds the main window's content. It prepares the data folder (manual, default data, settings),
 * loads and validates the settings tree, and creates the pages and the scan worker on that one
 * shared tree. A change of the save property or the tooltip toggle sets the shared save flag, and
 * a 100 ms timer writes the file about ten seconds later and retries a failed write. The
 * destructor stops the worker before a last save. Messages go to the status line through the
 * look-and-feel, and a click anywhere releases a held one.
 */
#include "app/MainComponent.h"

#include "app/RadioPageButton.h"
#include "engine/ScanThread.h"
#include "model/RegularFile.h"
#include "model/SettingsFile.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "model/utilities.h"

#include <BeatloomData.h>

#include <limits>

// Both texts are shown in the status line, and the save failure is also logged with the file's
// path.
const juce::String MainComponent::saveFailedMessage { "Settings could not be saved" };
const juce::String MainComponent::settingsRefusedMessage {
    "Settings.xml could not be read and was kept as Settings.xml.bak; defaults loaded" };

namespace
{
    // The first line's leading decimal number: white space and one sign skipped, digits up
    // to the first other character; no digits read as 0.
    juce::int64 leadingNumber (const juce::String& text)
    {
        // Only the first line counts: for " +12x\n3" the trim leaves "+12x", the sign is dropped
        // and the digits give 12.
        auto line = text.upToFirstOccurrenceOf ("\n", false, false).trimStart();
        bool negative = false;

        if (line.startsWithChar ('-') || line.startsWithChar ('+'))
        {
            negative = line[0] == '-';
            line = line.substring (1);
        }

        juce::int64 value = 0;

        for (auto p = line.getCharPointer(); juce::CharacterFunctions::isDigit (*p); ++p)
        {
            value = value * 10 + (juce::int64) (*p - '0');

            // Reading stops once the value passes the int range, so a long digit run can never
            // overflow the 64-bit value: eleven nines give 9999999999.
            if (value > std::numeric_limits<int>::max())
                break;
        }

        return negative ? -value : value;
    }

    bool writeWholeFile (const juce::File& target, const juce::MemoryBlock& data)
    {
        // The parent folders are created first, so nested entries can be written before their
        // folder entry. An empty block is passed as an empty string, so the write still gets a
        // non-null pointer with size 0.
        if (! target.getParentDirectory().createDirectory())
            return false;

        // Never through the framework's replace, which deletes the old file when its rename is
        // refused.
        return utilities::replaceWithData (target, data.isEmpty() ? "" : data.getData(), data.getSize());
    }
}

MainComponent::MainComponent (juce::String applicationName, juce::ValueTree& windowTree)
{
    // True while a settings save is pending. The timer reads it, and the value listener and the
    // tooltip toggle set it.
    saveFlag = std::make_shared<bool> (false);
    // It is made the default before any component exists, so every component draws with it. The
    // destructor clears it again as its last step.
    juce::LookAndFeel::setDefaultLookAndFeel (&masterLf);

    // The data folder must exist before the settings file inside it is read or written.
    prepareAppData (applicationName);
    const auto settingsExisted = loadSettings();

    // The validation moves a file it cannot use aside before the defaults are written over it.
    const auto settingsRefused = settingsExisted && ! settingsFile.existsAsFile();

    // A failed first write stays pending, so the deferred save tries it again.
    const auto settingsSaved = saveToFile (settingsFile);
    *saveFlag = ! settingsSaved;

    // These are taken after validation and the first save, so they refer to the tree the program
    // runs with. A missing child gives an invalid ValueTree.
    presetTree = appTree.getChildWithName (iPreset);
    paramsTree = presetTree.getChildWithName (iParams);
    panTree = paramsTree.getChildWithName (iPan);
    volTree = paramsTree.getChildWithName (iVol);
    relTree = paramsTree.getChildWithName (iRel);
    optionsTree = presetTree.getChildWithName (iOptions);
    themeTree = appTree.getChildWithName (iTheme);
    coloursTree = themeTree.getChildWithName (iColours);

    // A ValueTree listener hears the whole subtree, so a change under coloursTree reaches
    // valueTreePropertyChanged.
    themeTree.addListener (this);
    masterLf.init (appTree);
    masterLf.blankMessage = SettingsValue::toText (appTree.getProperty (iBlankMessage));
    // Any change of the save property, from any page, marks the settings for the deferred save.
    saveValue.referTo (appTree.getPropertyAsValue (iSave, nullptr));
    saveValue.addListener (this);

    logo = std::make_unique<nuImage> (masterLf, appTree, applicationName, "Logo.svg", 9);
    addAndMakeVisible (*logo);

    toolTipLabel = std::make_unique<HeaderLabel> (masterLf);
    infoDisplay = std::make_unique<HeaderLabel> (masterLf);
    versionLabel = std::make_unique<HeaderLabel> (masterLf);
    versionLabel->backgroundStyle = 4;
    versionLabel->textStyle = 4;
    addAndMakeVisible (*toolTipLabel);
    toolTipLabel->createLabel (4, "Tooltips", "", HeaderLabel::noBorder, HeaderLabel::noBackground,
                               HeaderLabel::justifyRight);

    // Assigning a ValueTree shares its data, so the window's appTree is this same tree and the
    // place it stores on close is saved with the settings.
    windowTree = appTree;

    padDisplay = std::make_shared<PadDisplay> (masterLf);
    foldersPanel = std::make_unique<FoldersPanel> (appTree, masterLf, padDisplay);
    paramSliders = std::make_unique<ParamSliders> (appTree, padDisplay, masterLf);
    presetPanel = std::make_shared<PresetPanel> (appTree, masterLf);

    // The worker gets the tree, the data folder, a parameter block and sample lists before it is
    // started below.
    scanThread = std::make_shared<ScanThread>();
    scanThread->associateVT (appTree, appDataFolder);
    scanThread->genParams = std::make_shared<GenParams>();
    scanThread->sampleLists = std::make_shared<std::vector<juce::Array<juce::File>>>();

    processingPanel = std::make_unique<ProcessingPanel> (appTree, masterLf, scanThread);
    padsPanel = std::make_unique<PadsPanel> (appTree, masterLf);
    settingsPanel = std::make_unique<SettingsPanel> (appTree, masterLf);

    // A stored page outside 0 to 5 shows no page: pageFor gives nullptr and runPanels skips it.
    currentPanel = SettingsValue::toInt (appTree.getProperty (iCurrentpanel));

    scanThread->startThread (juce::Thread::Priority::normal);
    // The 100 ms tick drives only the deferred save.
    startTimer (100);

    // Open failures, including those found later while the opener is watched, go to the status
    // line.
    desktopOpener.onFailure = [this] (const juce::String& message) { masterLf.sendMessage (message); };
    manualButton.setTooltip ("Open the PDF Manual");
    addAndMakeVisible (manualButton);
    manualButton.addListener (this);
    manualButton.setButtonText ("OPEN MANUAL");

    defaultButton.setTooltip ("Loads the dedicated Default file, you can overwrite it using the 'Save default' button");

    addAndMakeVisible (*infoDisplay);
    addAndMakeVisible (*versionLabel);
    addAndMakeVisible (toolTipToggle);
    addAndMakeVisible (defaultButton);
    addAndMakeVisible (*processingPanel);
    addAndMakeVisible (*padsPanel);
    addAndMakeVisible (*settingsPanel);

    versionLabel->text = "v" + getVersionString();
    versionLabel->justify = HeaderLabel::justifyRight;

    addAndMakeVisible (*foldersPanel);
    addAndMakeVisible (*paramSliders);
    addAndMakeVisible (*presetPanel);
    addAndMakeVisible (*padDisplay);

    toolTipToggle.setClickingTogglesState (true);
    // The toggle's state refers to the property itself, updated synchronously, so the stored
    // setting decides its state at start.
    toolTipToggle.getToggleStateValue().referTo (appTree.getPropertyAsValue (iToolTipEnable, nullptr, true));

    defaultButton.setButtonText ("DEFAULT");

    infoDisplay->fontHeight = 13.0f;
    // The look-and-feel is handed the info label as its status line.
    masterLf.setStatusLine (infoDisplay.get());
    versionLabel->fill = false;
    versionLabel->border = false;
    versionLabel->fontHeight = 12.0f;

    toolTipToggle.addListener (this);
    defaultButton.addListener (this);

    // Each page button gets its text and tooltip in pageButtons order. The destructor removes this
    // component from them as a listener.
    for (auto& entry : pageButtons())
        RadioPageButton::setUp (*this, entry.button, entry.text, entry.tooltip, *this);

    // Changes of the stored message property refill the info label through valueChanged.
    messageValue.referTo (appTree.getPropertyAsValue (iMessage, nullptr));
    messageValue.addListener (this);

    // A click anywhere in the window is the user's next action after a held message.
    addMouseListener (this, true);

    toolTip.tipsEnabled = toolTipToggle.getToggleState();

    processingPanel->createPanel->resetViewer();

    // runPanels shows the stored page and writes the page number back to the tree.
    runPanels();

    // Shown at every start, even when the stored status text already is the welcome text
    // (then the property does not change and no notification would come).
    masterLf.sendMessage ("Welcome to Beatloom!");

    if (settingsRefused)
        masterLf.sendMessage (settingsRefusedMessage);

    // The label is filled from the property at once, not left to the value's notification.
    setInfoDisplay2 (SettingsValue::toText (appTree.getProperty (iMessage)));

    // A failed first save is reported only here, after the status line has been set up.
    if (! settingsSaved)
        reportSaveFailure();

    // Only a first start, when no settings file existed before, loads the default preset.
    if (! settingsExisted)
        loadDefaultPreset();

    processingPanel->runPanels();

    // This is the size the main window fixes for its content.
    setSize (1250, 725);
}

MainComponent::~MainComponent()
{
    // The timer stops first, so no deferred save runs while the worker is stopping.
    stopTimer();

    // Waits for the worker however long its current kit takes: a run treats the exit
    // request as a stop request and from then on no longer waits for the message thread.
    // The thread is never killed.
    scanThread->stopAndWait();

    // Listeners are removed before the members are destroyed, so no callback reaches a component
    // that is being torn down.
    for (auto& entry : pageButtons())
        entry.button.removeListener (this);

    toolTipToggle.removeListener (this);
    defaultButton.removeListener (this);
    themeTree.removeListener (this);
    messageValue.removeListener (this);
    saveValue.removeListener (this);
    manualButton.removeListener (this);

    // The last save runs after the worker has stopped, so it writes the tree as the run left it. A
    // failure is still reported and logged.
    if (! saveToFile (settingsFile))
        reportSaveFailure();

    // This is cleared last because masterLf is a member and must no longer be the default when it
    // is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::prepareAppData (const juce::String& applicationName)
{
    // The data lives under the user's documents folder, in a folder named after the application.
    appDataFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                        .getChildFile ("Fernhollow").getChildFile (applicationName);
    settingsFile = appDataFolder.getChildFile ("Settings.xml");

    appDataFolder.createDirectory();

    const auto manualFolder = appDataFolder.getChildFile ("Manual");
    manualFolder.createDirectory();
    manualFile = manualFolder.getChildFile ("Beatloom Manual.pdf");

    // A missing manual is exported even when the installed version is current.
    if (! manualFile.existsAsFile())
        exportManual();

    // A missing or outdated version file installs the default data again and rewrites the manual,
    // whether or not it is present.
    if (! installedVersionIsCurrent())
    {
        // "Version.txt" is written only after a complete install, so an interrupted one
        // is repeated at the next start.
        if (installDefaultData())
        {
            // The version is written as text, and leadingNumber reads it back at the next start.
            const juce::String version (versionNumber);
            utilities::replaceWithData (appDataFolder.getChildFile ("Version.txt"), version.toRawUTF8(),
                                        version.getNumBytesAsUTF8());
        }

        exportManual();
    }
}

bool MainComponent::installedVersionIsCurrent() const
{
    // A missing or empty file gives no digits and reads as 0.
    const auto versionFile = appDataFolder.getChildFile ("Version.txt");

    // A FIFO in its place would block the start: it reads as missing.
    return leadingNumber (RegularFile::readText (versionFile, 4096)) == versionNumber;
}

bool MainComponent::installDefaultData()
{
    // The archive is embedded in the program, and the stream neither copies nor owns its bytes.
    juce::MemoryInputStream archive (BeatloomData::DefaultData_zip,
                                     (size_t) BeatloomData::DefaultData_zipSize, false);
    juce::ZipFile zip (archive);

    // An empty or unreadable archive counts as failed, so no version is written and the install is
    // tried again at the next start.
    if (zip.getNumEntries() == 0)
        return false;

    // A user's own default preset survives a reinstall; it is shipped only when missing.
    const auto defaultPreset = appDataFolder.getChildFile ("Default.blp");
    const auto keepDefaultPreset = defaultPreset.existsAsFile();
    bool complete = true;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        // Backslash separators become slashes, so "Kits\a.wav" lands in the Kits folder.
        const auto path = zip.getEntry (i)->filename.replaceCharacter ('\\', '/');

        if (path.isEmpty())
            continue;

        const auto target = appDataFolder.getChildFile (path);

        // An entry that resolves outside the data folder, such as one starting with "../", is
        // skipped and marks the install incomplete.
        if (! target.isAChildOf (appDataFolder))
        {
            complete = false;
            continue;
        }

        // A name ending in '/' is a folder entry.
        if (path.endsWithChar ('/'))
        {
            // createDirectory comes first in the expression, so it still runs once complete is
            // already false.
            complete = target.createDirectory().wasOk() && complete;
            continue;
        }

        if (keepDefaultPreset && target == defaultPreset)
            continue;

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock data;

        // A short read counts as a failure: the bytes read must equal the entry's stated
        // uncompressed size.
        if (in == nullptr
            || in->readIntoMemoryBlock (data) != (size_t) zip.getEntry (i)->uncompressedSize
            || ! writeWholeFile (target, data))
        {
            complete = false;
        }
    }

    // Any __MACOSX folder the archive unpacked is removed, whatever the outcome.
    appDataFolder.getChildFile ("__MACOSX").deleteRecursively();
    return complete;
}

bool MainComponent::loadSettings()
{
    // The file is checked before loading, and the return tells the caller whether this is a first
    // start.
    const auto settingsExisted = settingsFile.existsAsFile();

    // Missing or unreadable both give an invalid tree; the validation then builds the
    // defaults and keeps an unreadable file beside them as "Settings.xml.bak".
    if (settingsExisted)
        appTree = SettingsFile::load (settingsFile);

    // Validation runs in both cases, on a loaded tree and on an invalid one.
    TreeValidate::checkAndBuildConfig (appTree, settingsFile);
    return settingsExisted;
}

void MainComponent::loadDefaultPreset()
{
    // Used at a first start and by the DEFAULT button.
    presetPanel->fileOps->loadPreset (presetPanel->fileOps->defaultPresetFile, 0);
}

void MainComponent::exportManual()
{
    // An unset manual path writes nothing.
    if (manualFile == juce::File())
        return;

    // Written whole and then moved into place, so an interrupted export never leaves a
    // truncated manual that the next start would take as present.
    utilities::replaceWithData (manualFile, BeatloomData::Beatloom_Manual_pdf,
                                (size_t) BeatloomData::Beatloom_Manual_pdfSize);
}

bool MainComponent::saveToFile (juce::File file)
{
    // An invalid tree is never written, so a failed load cannot leave an empty settings file. The
    // caller sees false.
    if (! appTree.isValid())
        return false;

    return SettingsFile::save (appTree, file);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (masterLf.getThemeColour (0));
}

void MainComponent::resized()
{
    // Header places count from the right edge, so that row follows the width.
    const auto w = getWidth();
    const auto h = getHeight();

    logo->setBounds (w - 233, 5, 220, 60);
    toolTipLabel->setBounds (w - 430, 64, 100, 20);
    manualButton.setBounds (w - 113, 64, 100, 20);
    infoDisplay->setBounds (102, 14, 900, 24);
    versionLabel->setBounds (w - 230, 35, 220, 30);
    toolTipToggle.setBounds (w - 330, 65, 25, 20);
    defaultButton.setBounds (w - 233, 64, 100, 20);

    // Each page is offered the whole size and takes back its own.
    for (int page = 0; page < 6; ++page)
        pageFor (page)->setBounds (10, 94, w, h);

    // The pad display keeps its own size, and only its place is set.
    padDisplay->setBounds (10, 6, padDisplay->getWidth(), padDisplay->getHeight());

    // The buttons sit 120 pixels apart, with PADS first at 102 and SETTINGS last at 702, which
    // differs from their order in pageButtons.
    foldersButton.setBounds (222, 64, 100, 20);
    paramsButton.setBounds (342, 64, 100, 20);
    presetsButton.setBounds (462, 64, 100, 20);
    processButton.setBounds (582, 64, 100, 20);
    padsButton.setBounds (102, 64, 100, 20);
    settingsButton.setBounds (702, 64, 100, 20);
}

void MainComponent::valueChanged (juce::Value& value)
{
    // The framework hands listeners a copy of the Value: compare sources, not addresses.
    if (value.refersToSameSourceAs (messageValue))
        setInfoDisplay2 (SettingsValue::toText (appTree.getProperty (iMessage)));
    else if (value.refersToSameSourceAs (saveValue))
        *saveFlag = true;
}

void MainComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Only property changes inside the colours tree repaint. Other theme changes are ignored here.
    if (tree.getType() == iColours)
        repaint();
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == &defaultButton)
    {
        loadDefaultPreset();
        return;
    }

    if (button == &manualButton)
    {
        // The result is not checked, because a failure reaches the status line through onFailure.
        desktopOpener.open (manualFile);
        return;
    }

    if (button == &toolTipToggle)
    {
        // This path does not touch the save property, so the save flag is set directly.
        const auto on = toolTipToggle.getToggleState();
        appTree.setProperty (iToolTipEnable, on, nullptr);
        toolTip.tipsEnabled = on;
        *saveFlag = true;
        return;
    }

    // Page buttons switch the page, and any other button does nothing.
    for (auto& entry : pageButtons())
    {
        if (button == &entry.button)
        {
            currentPanel = entry.page;
            runPanels();
            return;
        }
    }
}

void MainComponent::mouseDown (const juce::MouseEvent&)
{
    // Because of the mouse listener added in the constructor, clicks on any child also arrive
    // here.
    masterLf.releaseMessage();
}

void MainComponent::timerCallback()
{
    if (! *saveFlag)
        return;

    // Counting from 0, ticks 1 to 101 return and the 102nd saves: about ten seconds at the 100 ms
    // tick.
    if (saveTicks++ < 101)
        return;

    saveTicks = 0;

    // A failed write stays pending and is tried again after another full wait.
    if (saveToFile (settingsFile))
    {
        *saveFlag = false;
        masterLf.sendUnlessHeld ("Settings Saved");
    }
    else
    {
        // A failure is reported at each failed try, so roughly every ten seconds while it keeps
        // failing.
        reportSaveFailure();
    }
}

void MainComponent::reportSaveFailure()
{
    masterLf.sendMessage (saveFailedMessage);
    juce::Logger::writeToLog ("Beatloom: " + saveFailedMessage + " (" + settingsFile.getFullPathName() + ")");
}

void MainComponent::setInfoDisplay2 (juce::String text)
{
    // Assigning the Value leads to a repaint through the label's listener.
    infoDisplay->text = text;
}

void MainComponent::runPanels()
{
    // The tooltip is dismissed, the pad display reset, and every button cleared and every page
    // hidden first, so at most one page is visible afterwards.
    toolTip.dismiss();
    padDisplay->resetDisplay();

    for (auto& entry : pageButtons())
        entry.button.setToggleState (false, juce::dontSendNotification);

    for (int page = 0; page < 6; ++page)
        pageFor (page)->setVisible (false);

    if (auto* page = pageFor (currentPanel))
    {
        for (auto& entry : pageButtons())
            if (entry.page == currentPanel)
                entry.button.setToggleState (true, juce::dontSendNotification);

        page->setVisible (true);

        // The presets page rescans its folder each time it is shown, so files added meanwhile
        // appear.
        if (currentPanel == 2)
        {
            presetPanel->presetBox->scan (presetPanel->presetBox->folder);
            presetPanel->presetBox->table.updateContent();
        }

        // The process page's viewer is reset on each visit.
        if (currentPanel == 3)
            processingPanel->createPanel->resetViewer();
    }

    // The page number is stored even when it matched no page.
    appTree.setProperty (iCurrentpanel, currentPanel, nullptr);
}

// The list is built anew at each call. Its entries refer to the member buttons, since clicks are
// matched by address, and its page numbers match pageFor.
std::vector<MainComponent::PageButton> MainComponent::pageButtons()
{
    // In the order the buttons are set up; their places come from resized().
    return {
        { foldersButton,  0, "FOLDERS",        "Select up to 16 sample folders to be used for building collections and assign them to Pads" },
        { paramsButton,   1, "PARAMS",         "Select minimum and maximum settings for the randomizers of various paramters" },
        { presetsButton,  2, "PRESETS/THEMES", "Load and Save Presets Files" },
        { processButton,  3, "PROCESS",        "Contains all the various Processing activities" },
        { padsButton,     4, "PADS",           "A Pad based view of Folder assignments" },
        { settingsButton, 5, "SETTINGS",       "Various Global and advanced settings" },
    };
}

juce::Component* MainComponent::pageFor (int page) const
{
    // Any number other than 0 to 5 gives nullptr, which runPanels treats as no page.
    switch (page)
    {
        case 0: return foldersPanel.get();
        case 1: return paramSliders.get();
        case 2: return presetPanel.get();
        case 3: return processingPanel.get();
        case 4: return padsPanel.get();
        case 5: return settingsPanel.get();
        default: return nullptr;
    }
}
