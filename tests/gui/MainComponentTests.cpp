/*
 * Drives MainComponent through ShellFixture, which starts and stops it in a temporary home and
 * exposes appData, settingsFile, status, flushMessages and pumpUntil. The groups cover installing
 * application data from the resources folder under control of Version.txt; reading, repairing or
 * backing up Settings.xml; layout, texts and theme painting; page switching; status-line messages
 * delivered through the message loop; the deferred save counted in timer ticks; and shutdown while
 * a scan worker runs. Several tests call stopSaveTimer and then timerCallback by hand, so tick
 * counts are exact. The helpers here read and write raw bytes and build a default settings tree.
 */
#include "ShellFixture.h"

#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"

#include "engine/ScanThread.h"
#include "model/SettingsFile.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/SyntheticMouse.h"

namespace
{
    // The source resources folder; installed files are compared with it byte for byte.
    const juce::File resources { BEATLOOM_RESOURCES_DIR };

    // The application data the program carries: everything of resources/ laid out as the
    // application-data folder, without the manual's folder, the scripts and the sources.
    juce::StringArray shippedFiles()
    {
        // Two top-level files, plus every file found recursively under the five folders, as paths
        // relative to resources.
        juce::StringArray paths { "Default.blp", "wordList.txt" };

        for (auto* folder : { "Templates", "Presets", "Themes", "Pad Labels", "Resources" })
            for (const auto& f : resources.getChildFile (folder).findChildFiles (juce::File::findFiles, true))
                paths.add (f.getRelativePathFrom (resources));

        // Sorted case-sensitively. The tests only use contains, so the order just keeps the list
        // stable.
        paths.sort (false);
        return paths;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        // The returned flag is ignored. A missing file leaves the block empty, so a comparison
        // against a real file fails instead of throwing.
        file.loadFileAsData (data);
        return data;
    }

    void writeBytes (const juce::File& file, const juce::String& text)
    {
        // Makes parent folders first, so a file can be written into a folder that does not exist
        // yet, as the obstacle inside Blue.blt needs.
        file.getParentDirectory().createDirectory();

        // replaceWithData deletes the file for no data.
        if (text.isEmpty())
        {
            // Delete then create leaves a zero-byte file, which the empty Version.txt and
            // Settings.xml cases need as distinct from no file at all.
            file.deleteFile();
            file.create();
            return;
        }

        // Writes the UTF-8 bytes with no terminator, so "253952" becomes exactly six bytes.
        file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    juce::String textOf (const juce::File& file)
    {
        return bytesOf (file).toString();
    }

    juce::ValueTree defaultSettings()
    {
        juce::ValueTree tree;
        // The validator fills the empty tree with the default configuration, which tests then edit
        // before writing it.
        TreeValidate::checkAndBuildConfig (tree, {});
        return tree;
    }

    bool writeSettings (const juce::ValueTree& tree, const juce::File& file)
    {
        // Short-circuits, so nothing is saved when the folder cannot be made.
        return file.getParentDirectory().createDirectory() && SettingsFile::save (tree, file);
    }
}

//==============================================================================
// Application data

TEST_F (ShellFixture, FirstStartInstallsTheApplicationData)
{
    // Precondition: the fresh home has no Documents folder, so this start is a first start.
    ASSERT_FALSE (home.getDocuments().exists());

    start();

    const auto versionFile = appData().getChildFile ("Version.txt");
    // Exactly these six bytes, with no line end.
    EXPECT_EQ (bytesOf (versionFile), juce::MemoryBlock ("253952", 6));

    EXPECT_EQ (bytesOf (appData().getChildFile ("Manual/Beatloom Manual.pdf")),
               bytesOf (resources.getChildFile ("Manual/Beatloom Manual.pdf")));

    const auto shipped = shippedFiles();

    for (auto* expected : { "Templates/MPC/000 Default Template.xpm",
                            "Templates/Ableton Live/000 Default Template.adg",
                            "Templates/Speedrum/000 Default Template.speedkit",
                            "Templates/Tal-Drum/000 Default Template.taldrum",
                            "Templates/Sitala/000 Default Template.sitala",
                            "Presets/Default Backup.blp", "Themes/Default Theme.blt",
                            "Pad Labels/Basic.bll", "Resources/Logo.svg" })
        EXPECT_TRUE (shipped.contains (expected)) << expected;

    // Every shipped file is installed with the same bytes as its resource.
    for (const auto& path : shipped)
        EXPECT_EQ (bytesOf (appData().getChildFile (path)), bytesOf (resources.getChildFile (path))) << path;

    // Nothing beyond the application data: no scripts, sources or metadata.
    for (const auto& f : appData().findChildFiles (juce::File::findFiles, true))
    {
        // The reverse check: any installed file must be shipped or be one of the four known
        // extras.
        const auto path = f.getRelativePathFrom (appData());
        EXPECT_TRUE (shipped.contains (path)
                     || path == "Version.txt" || path == "Settings.xml" || path == "log.txt"
                     || path == "Manual/Beatloom Manual.pdf") << path;
    }

    EXPECT_FALSE (appData().getChildFile ("__MACOSX").exists());

    // Written at once, in the framework's XML text format.
    const auto settings = textOf (settingsFile());
    // The settings text must start with the XML declaration, two CRLF pairs and the APPDATA root.
    EXPECT_TRUE (settings.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<APPDATA"));
    // Once every CRLF pair is removed no LF may remain, so each line ends in CRLF.
    EXPECT_FALSE (settings.replace ("\r\n", "").containsChar ('\n'));
    // There was nothing unreadable on a first start, so no backup exists.
    EXPECT_FALSE (settingsFile().getSiblingFile ("Settings.xml.bak").exists());

    const auto saved = SettingsFile::load (settingsFile());
    ASSERT_TRUE (saved.isValid());
    EXPECT_TRUE (saved.getChildWithName (iPreset).isValid());
    // The default window position, stored as space-separated text.
    EXPECT_EQ (SettingsValue::toText (saved.getProperty (iLastPosition)), "50 50 1250 765");

    EXPECT_TRUE (appData().getChildFile ("log.txt").existsAsFile());
    // ValueTree equality is identity, so the fixture's windowTree and the component share one
    // tree.
    EXPECT_TRUE (windowTree == component->appTree);
}

TEST_F (ShellFixture, VersionFileDecidesAboutAReinstall)
{
    struct Case
    {
        const char* versionText; // nullptr: no file
        bool reinstalls;
    };

    // Only texts whose leading number reads as the expected value skip a reinstall. Text after the
    // number, leading spaces and a plus sign are accepted; a leading newline, a lower number,
    // empty text or no file all reinstall.
    const Case cases[] =
    {
        { nullptr,          true },
        { "",               true },
        { "1",              true },
        { "253951",         true },
        { "abc",            true },
        { "\n253952",       true },
        { "253952",         false },
        { "253952\n",       false },
        { "253952\r\n1",    false },
        { "253952abc",      false },
        { "  253952",       false },
        { "+253952",        false },
    };

    // A first start installs everything, so every case begins from an installed folder.
    start();
    stop();

    const auto blue = appData().getChildFile ("Themes/Blue.blt");
    const auto own = appData().getChildFile ("Themes/Mine.blt");
    const auto defaultPreset = appData().getChildFile ("Default.blp");
    const auto versionFile = appData().getChildFile ("Version.txt");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.versionText == nullptr ? "(no file)" : juce::String (c.versionText).quoted().toStdString());

        // Each case edits a shipped theme, adds a theme of the user's own and changes the default
        // preset before setting Version.txt.
        writeBytes (blue, "edited");
        writeBytes (own, "own theme");
        writeBytes (defaultPreset, "my default");

        if (c.versionText == nullptr)
            versionFile.deleteFile();
        else
            writeBytes (versionFile, c.versionText);

        start();
        stop();

        if (c.reinstalls)
        {
            // A reinstall restores the shipped theme and rewrites the version file as its exact
            // six bytes.
            EXPECT_EQ (bytesOf (blue), bytesOf (resources.getChildFile ("Themes/Blue.blt")));
            EXPECT_EQ (bytesOf (versionFile), juce::MemoryBlock ("253952", 6));
        }
        else
        {
            EXPECT_EQ (textOf (blue), "edited");
            // Without a reinstall the version file keeps its text, trailing characters included.
            EXPECT_EQ (textOf (versionFile), c.versionText);
        }

        // A user's own files survive a reinstall, the default preset included.
        EXPECT_EQ (textOf (own), "own theme");
        // The default preset is shipped, yet an existing one is left as the user made it.
        EXPECT_EQ (textOf (defaultPreset), "my default");
    }
}

TEST_F (ShellFixture, AReinstallShipsTheDefaultPresetOnlyWhenItIsMissing)
{
    start();
    stop();

    // The missing preset plus version "1" forces a reinstall, which must then write Default.blp
    // from resources.
    appData().getChildFile ("Default.blp").deleteFile();
    writeBytes (appData().getChildFile ("Version.txt"), "1");
    start();

    EXPECT_EQ (bytesOf (appData().getChildFile ("Default.blp")), bytesOf (resources.getChildFile ("Default.blp")));
}

TEST_F (ShellFixture, AnInterruptedInstallIsRepeatedAtTheNextStart)
{
    start();
    stop();

    const auto versionFile = appData().getChildFile ("Version.txt");
    const auto blue = appData().getChildFile ("Themes/Blue.blt");
    const auto green = appData().getChildFile ("Themes/Green.blt");

    // A folder (not empty) where a shipped file goes makes that one member fail to unpack.
    writeBytes (versionFile, "1");
    // Green's later restoration shows the other members were still unpacked although Blue failed.
    writeBytes (green, "edited");
    blue.deleteFile();
    // writeBytes makes a folder named Blue.blt holding one file, so the unpack of that member
    // fails.
    writeBytes (blue.getChildFile ("in the way"), "x");

    start();
    stop();

    // The version stays "1" because the install did not finish, so the next start tries again.
    EXPECT_EQ (textOf (versionFile), "1");
    EXPECT_EQ (bytesOf (green), bytesOf (resources.getChildFile ("Themes/Green.blt")));

    // With the obstacle gone, the next start completes and writes the current version.
    ASSERT_TRUE (blue.deleteRecursively());
    start();

    EXPECT_EQ (textOf (versionFile), "253952");
    EXPECT_EQ (bytesOf (blue), bytesOf (resources.getChildFile ("Themes/Blue.blt")));
}

TEST_F (ShellFixture, ADeletedManualIsWrittenAgainWithoutAReinstall)
{
    start();
    stop();

    const auto manual = appData().getChildFile ("Manual/Beatloom Manual.pdf");
    const auto blue = appData().getChildFile ("Themes/Blue.blt");
    // The version is current, so only the missing manual is restored while the edited theme stays
    // as edited.
    manual.deleteFile();
    writeBytes (blue, "edited");

    start();

    EXPECT_EQ (bytesOf (manual), bytesOf (resources.getChildFile ("Manual/Beatloom Manual.pdf")));
    EXPECT_EQ (textOf (blue), "edited");
}

//==============================================================================
// Settings at start-up

TEST_F (ShellFixture, SettingsFileMissingOrUnreadable)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
        bool keepsBackup;
    };

    // Each unreadable form (unclosed tag, empty file, wrong root, no PRESET child) is moved aside
    // with its content unchanged. A missing file makes no backup.
    const Case cases[] =
    {
        { "missing",     nullptr,                       false },
        { "not XML",     "<APPDATA currentPanel=\"1\"", true },
        { "empty",       "",                            true },
        { "other root",  "<SETTINGS currentPanel=\"1\"/>", true },
        { "no PRESET",   "<APPDATA currentPanel=\"1\"/>",  true },
    };

    start();
    stop();

    const auto backup = settingsFile().getSiblingFile ("Settings.xml.bak");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the last case's backup so existsAsFile reflects this case alone.
        backup.deleteFile();

        if (c.content == nullptr)
            settingsFile().deleteFile();
        else
            writeBytes (settingsFile(), c.content);

        auto& mc = start();

        EXPECT_EQ (backup.existsAsFile(), c.keepsBackup);

        if (c.keepsBackup)
        {
            EXPECT_EQ (textOf (backup), c.content);
            EXPECT_EQ (status(), "Settings.xml could not be read and was kept as Settings.xml.bak; defaults loaded");
        }

        // The defaults, written at once.
        EXPECT_EQ (mc.currentPanel, 4);
        EXPECT_TRUE (mc.padsButton.getToggleState());

        const auto saved = SettingsFile::load (settingsFile());
        ASSERT_TRUE (saved.isValid());
        // Defaults are written at once, with the PRESET/OPTIONS node in place.
        EXPECT_TRUE (saved.getChildWithName (iPreset).getChildWithName (iOptions).isValid());
        EXPECT_EQ (SettingsValue::toInt (saved.getProperty (iCurrentpanel)), 4);

        stop();
    }
}

TEST_F (ShellFixture, FolderNamesThatAreNoXmlTextSurviveTwoStarts)
{
    // A Latin-1 byte, as a file name that is not UTF-8 brings it, and a control character.
    const auto name = juce::String::fromUTF8 ("Caf\xe9 \x01kicks", 11);
    const auto folder = home.getHome().getChildFile (name);
    ASSERT_TRUE (folder.createDirectory());

    const auto slot = [] (MainComponent& mc)
    {
        // Folder slot 3 of the preset, read fresh from whichever component is running.
        return mc.appTree.getChildWithName (iPreset).getChildWithName (iFolders).getChild (3);
    };

    // The first start stores the name and path; stop then saves them.
    slot (start()).setProperty (iDirName, name, nullptr);
    slot (*component).setProperty (iDirPath, folder.getFullPathName(), nullptr);
    stop();

    // Two rounds: the first reads what the first start saved, the second what round one saved
    // again. This shows that a save and load cycle keeps the text, and that the file is never
    // judged unreadable.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        auto& mc = start();

        EXPECT_FALSE (settingsFile().getSiblingFile ("Settings.xml.bak").exists());
        EXPECT_EQ (status(), "Welcome to Beatloom!");
        // Compared as raw UTF-8 byte strings, so any change of encoding shows.
        EXPECT_EQ (std::string (slot (mc)[iDirName].toString().toRawUTF8()), std::string (name.toRawUTF8()));
        EXPECT_EQ (std::string (slot (mc)[iDirPath].toString().toRawUTF8()),
                   std::string (folder.getFullPathName().toRawUTF8()));
        stop();
    }
}

TEST_F (ShellFixture, StoredSettingsAreKeptAndRepaired)
{
    start();
    stop();

    // Four edits: page 1, tooltips off, the blank message removed, and the save counter set to 57.
    auto tree = defaultSettings();
    tree.setProperty (iCurrentpanel, "1", nullptr);
    tree.setProperty (iToolTipEnable, "0", nullptr);
    tree.removeProperty (iBlankMessage, nullptr);
    tree.setProperty (iSave, "57", nullptr);
    ASSERT_TRUE (writeSettings (tree, settingsFile()));

    auto& mc = start();

    EXPECT_FALSE (settingsFile().getSiblingFile ("Settings.xml.bak").exists());
    // The stored values are used: page 1 shows PARAMS and tooltips are off.
    EXPECT_EQ (mc.currentPanel, 1);
    EXPECT_TRUE (mc.paramsButton.getToggleState());
    EXPECT_FALSE (mc.toolTipToggle.getToggleState());
    EXPECT_FALSE (mc.toolTip.tipsEnabled);
    // The missing blank message is repaired with "Ready".
    EXPECT_EQ (mc.masterLf.blankMessage, "Ready");

    // The counter starts again from 0; the PROCESS page stores its mode twice while starting up.
    EXPECT_EQ (mc.appTree.getProperty (iSave), juce::var (2));

    const auto saved = SettingsFile::load (settingsFile());
    // The repaired value is also written back to the file.
    EXPECT_EQ (SettingsValue::toText (saved.getProperty (iBlankMessage)), "Ready");
}

//==============================================================================
// Layout, texts and tooltips

TEST_F (ShellFixture, ChildrenInOrderWithTheirPlaces)
{
    auto& mc = start();

    EXPECT_EQ (mc.getWidth(), 1250);
    EXPECT_EQ (mc.getHeight(), 725);

    struct Row
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };

    // Every page shares these bounds; only visibility decides which one shows.
    const juce::Rectangle<int> page { 10, 94, 1230, 620 };

    // In the order the children were added, so later ones are drawn on top.
    const Row rows[] =
    {
        { mc.logo.get(),            { 1017, 5, 220, 60 } },
        { mc.toolTipLabel.get(),    { 820, 64, 100, 20 } },
        { &mc.manualButton,         { 1137, 64, 100, 20 } },
        { mc.infoDisplay.get(),     { 102, 14, 900, 24 } },
        { mc.versionLabel.get(),    { 1020, 35, 220, 30 } },
        { &mc.toolTipToggle,        { 920, 65, 25, 20 } },
        { &mc.defaultButton,        { 1017, 64, 100, 20 } },
        { mc.processingPanel.get(), page },
        { mc.padsPanel.get(),       page },
        { mc.settingsPanel.get(),   page },
        { mc.foldersPanel.get(),    page },
        { mc.paramSliders.get(),    page },
        { mc.presetPanel.get(),     page },
        { mc.padDisplay.get(),      { 10, 6, 77, 77 } },
        { &mc.foldersButton,        { 222, 64, 100, 20 } },
        { &mc.paramsButton,         { 342, 64, 100, 20 } },
        { &mc.presetsButton,        { 462, 64, 100, 20 } },
        { &mc.processButton,        { 582, 64, 100, 20 } },
        { &mc.padsButton,           { 102, 64, 100, 20 } },
        { &mc.settingsButton,       { 702, 64, 100, 20 } },
    };

    // An exact count, so no unexpected child exists.
    ASSERT_EQ (mc.getNumChildComponents(), (int) std::size (rows));

    for (int i = 0; i < (int) std::size (rows); ++i)
    {
        SCOPED_TRACE (i);
        // The child index follows add order.
        EXPECT_EQ (mc.getChildComponent (i), rows[i].child);
        EXPECT_EQ (rows[i].child->getBounds(), rows[i].bounds);
    }
}

TEST_F (ShellFixture, ButtonTextsAndTooltips)
{
    auto& mc = start();

    struct Row
    {
        juce::Button* button;
        const char* text;
        const char* tooltip;
    };

    const Row rows[] =
    {
        { &mc.foldersButton,  "FOLDERS",        "Select up to 16 sample folders to be used for building collections and assign them to Pads" },
        { &mc.paramsButton,   "PARAMS",         "Select minimum and maximum settings for the randomizers of various paramters" },
        { &mc.presetsButton,  "PRESETS/THEMES", "Load and Save Presets Files" },
        { &mc.processButton,  "PROCESS",        "Contains all the various Processing activities" },
        { &mc.padsButton,     "PADS",           "A Pad based view of Folder assignments" },
        { &mc.settingsButton, "SETTINGS",       "Various Global and advanced settings" },
        { &mc.manualButton,   "OPEN MANUAL",    "Open the PDF Manual" },
        { &mc.defaultButton,  "DEFAULT",        "Loads the dedicated Default file, you can overwrite it using the 'Save default' button" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // Texts are compared exactly as the component sets them.
        EXPECT_EQ (row.button->getButtonText(), row.text);
        EXPECT_EQ (row.button->getTooltip(), row.tooltip);
    }

    EXPECT_EQ (mc.toolTipLabel->text.toString(), "Tooltips");
    EXPECT_EQ (mc.versionLabel->text.toString(), "v0.992");
    // The version label is right-justified with no fill or border, unlike the filled and bordered
    // status line.
    EXPECT_EQ (mc.versionLabel->justify, (int) HeaderLabel::justifyRight);
    EXPECT_FALSE (mc.versionLabel->fill);
    EXPECT_FALSE (mc.versionLabel->border);
    EXPECT_EQ (mc.infoDisplay->fontHeight, 13.0f);
    EXPECT_TRUE (mc.infoDisplay->fill);
    EXPECT_TRUE (mc.infoDisplay->border);
}

TEST_F (ShellFixture, PaintFollowsTheTheme)
{
    auto& mc = start();
    // The theme's colours node, whose properties the paint code reads.
    auto colours = mc.appTree.getChildWithName (iTheme).getChildWithName (iColours);

    // Away from every text and widget: left of the pages, and inside the page shown, below its
    // last row of widgets.
    const auto mainPixel = [&mc] { return mc.createComponentSnapshot (mc.getLocalBounds()).getPixelAt (5, 400); };
    const auto pagePixel = [&mc] { return mc.createComponentSnapshot (mc.getLocalBounds()).getPixelAt (455, 708); };

    // The default theme's main and page background colours.
    EXPECT_EQ (mainPixel(), juce::Colour (0xff42464b));
    EXPECT_EQ (pagePixel(), juce::Colour (0xff485360));

    // Colours are ARGB hex text. The next snapshot already shows them, so paint reads the tree
    // each time, without a restart.
    colours.setProperty ("c_mainBackground", "ffff0000", nullptr);
    colours.setProperty ("c_panelBackground", "ff00ff00", nullptr);

    EXPECT_EQ (mainPixel(), juce::Colour (0xffff0000));
    EXPECT_EQ (pagePixel(), juce::Colour (0xff00ff00));
}

//==============================================================================
// Pages

TEST_F (ShellFixture, PageButtonsSwitchPages)
{
    // Writing settings first makes this a start that is not the first one.
    ASSERT_TRUE (writeSettings (defaultSettings(), settingsFile()));
    auto& mc = start();

    struct Row
    {
        juce::Button* button;
        juce::Component* page;
        int number;
    };

    const Row rows[] =
    {
        { &mc.foldersButton,  mc.foldersPanel.get(),    0 },
        { &mc.paramsButton,   mc.paramSliders.get(),    1 },
        { &mc.presetsButton,  mc.presetPanel.get(),     2 },
        { &mc.processButton,  mc.processingPanel.get(), 3 },
        { &mc.padsButton,     mc.padsPanel.get(),       4 },
        { &mc.settingsButton, mc.settingsPanel.get(),   5 },
    };

    // Start-up asks for a save of its own (the PROCESS page stores its mode).
    flushMessages();
    *mc.saveFlag = false;
    // The counter before any click, to show that switching pages does not bump it.
    const auto saveCounter = mc.appTree.getProperty (iSave);

    // Every page, then each once more while it is already shown.
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (row.number);
            // The click is delivered through the message loop, hence flushMessages before the
            // checks.
            row.button->triggerClick();
            flushMessages();

            EXPECT_EQ (mc.currentPanel, row.number);
            // Stored as an int var, not as text.
            EXPECT_TRUE (mc.appTree.getProperty (iCurrentpanel).isInt());
            EXPECT_EQ (mc.appTree.getProperty (iCurrentpanel), juce::var (row.number));

            for (const auto& other : rows)
            {
                EXPECT_EQ (other.button->getToggleState(), other.number == row.number);
                EXPECT_EQ (other.page->isVisible(), other.number == row.number);
            }

            // In the second round the shown page's button is clicked again. It stays toggled and
            // its page stays visible.
            if (round == 1)
            {
                row.button->triggerClick();
                flushMessages();
                EXPECT_TRUE (row.button->getToggleState());
                EXPECT_TRUE (row.page->isVisible());
            }
        }
    }

    // A page switch asks for no save.
    EXPECT_FALSE (*mc.saveFlag);
    EXPECT_EQ (mc.appTree.getProperty (iSave), saveCounter);
}

TEST_F (ShellFixture, StoredPageNumberAtStart)
{
    struct Case
    {
        const char* stored;
        int page; // -1: none
    };

    // "6" and "-1" show no page at all, while "abc" reads as 0 and shows FOLDERS.
    const Case cases[] = { { "0", 0 }, { "3", 3 }, { "5", 5 }, { "6", -1 }, { "-1", -1 }, { "abc", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);

        auto tree = defaultSettings();
        tree.setProperty (iCurrentpanel, c.stored, nullptr);
        ASSERT_TRUE (writeSettings (tree, settingsFile()));

        auto& mc = start();

        juce::Button* buttons[] = { &mc.foldersButton, &mc.paramsButton, &mc.presetsButton,
                                    &mc.processButton, &mc.padsButton, &mc.settingsButton };
        juce::Component* pages[] = { mc.foldersPanel.get(), mc.paramSliders.get(), mc.presetPanel.get(),
                                     mc.processingPanel.get(), mc.padsPanel.get(), mc.settingsPanel.get() };

        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (buttons[i]->getToggleState(), i == c.page) << i;
            EXPECT_EQ (pages[i]->isVisible(), i == c.page) << i;
        }

        stop();
    }
}

TEST_F (ShellFixture, ThePageShownAtExitOpensAtTheNextStart)
{
    // Switches to PARAMS and lets the click land before stop saves page 1.
    start().paramsButton.triggerClick();
    flushMessages();
    stop();

    EXPECT_EQ (SettingsValue::toInt (SettingsFile::load (settingsFile()).getProperty (iCurrentpanel)), 1);

    auto& mc = start();
    EXPECT_TRUE (mc.paramsButton.getToggleState());
    EXPECT_TRUE (mc.paramSliders->isVisible());
    EXPECT_FALSE (mc.padsPanel->isVisible());
}

//==============================================================================
// Status line

TEST_F (ShellFixture, StatusMessagesReachTheStatusLineThroughTheLoop)
{
    auto& mc = start();
    EXPECT_EQ (status(), "Welcome to Beatloom!");

    // Messages travel through the loop: nothing changes before the flush, and after it only the
    // last one shows.
    mc.masterLf.sendMessage ("First");
    mc.masterLf.sendMessage ("Second");
    EXPECT_EQ (status(), "Welcome to Beatloom!");

    flushMessages();
    EXPECT_EQ (status(), "Second");

    // Clearing the message falls back to "Ready".
    mc.masterLf.clearMessage();
    flushMessages();
    EXPECT_EQ (status(), "Ready");
}

TEST_F (ShellFixture, FoldersRefusedTogetherFitTheStatusLineAndTheTooltipNamesThemAll)
{
    auto& mc = start();
    const auto library = home.getHome().getChildFile ("Library");
    auto& statusLine = *mc.infoDisplay;

    // Laid out instrument by pack: every instrument folder's audio files are a level below.
    const juce::StringArray instruments { "Acoustic Kicks", "Electronic Snares", "Open Hats", "Closed Hats",
                                          "Pedal Hats", "Hand Claps", "Ride Cymbals", "Crash Cymbals",
                                          "Floor Toms", "Rack Toms", "Rim Shots", "Cowbells",
                                          "Hand Drums", "Shakers", "Tambourines", "Percussion Loops" };
    juce::StringArray dropped, names;

    for (int i = 0; i < instruments.size(); ++i)
    {
        // Two-digit numbering, e.g. i = 0 gives "01 Acoustic Kicks".
        const auto name = juce::String (i + 1).paddedLeft ('0', 2) + " " + instruments[i];
        const auto folder = library.getChildFile (name);
        ASSERT_TRUE (folder.getChildFile ("Vintage Pack").createDirectory());
        ASSERT_TRUE (folder.getChildFile ("Vintage Pack/hit.wav").replaceWithText ("RIFF"));
        dropped.add (folder.getFullPathName());
        names.add (name);
    }

    // Each folder holds audio only in its Vintage Pack subfolder, so all sixteen are refused.
    mc.foldersPanel->filesDropped (dropped, 10, 10);
    flushMessages();

    EXPECT_TRUE (status().startsWith ("Not loaded: ")) << status();
    EXPECT_TRUE (status().endsWith (" hold no .wav or .aif file directly inside (their audio files are in sub folders: drop those instead)"))
        << status();
    // The sixteen names would not fit, so the line carries the reason while the tooltip lists
    // every name.
    EXPECT_TRUE (statusLine.fits (status())) << status();

    for (const auto& name : names)
        EXPECT_TRUE (statusLine.getTooltip().contains (name)) << name;

    // Any later message takes the list away with the text it belonged to.
    mc.masterLf.sendMessage ("Settings Saved");
    flushMessages();
    EXPECT_TRUE (statusLine.getTooltip().isEmpty());

    // With two names the whole text fits, so the names are inline and no tooltip is set.
    const auto expected = "Not loaded: " + names[0] + ", " + names[1]
                        + ": no .wav or .aif file directly inside (their audio files are in sub folders: drop those instead)";
    mc.foldersPanel->filesDropped ({ dropped[0], dropped[1] }, 10, 10);
    flushMessages();
    EXPECT_EQ (status(), expected);
    EXPECT_TRUE (statusLine.getTooltip().isEmpty());

    // Three reasons at once: with no name the line is still too long, yet each reason shows whole.
    const auto kicks = library.getChildFile ("Kicks");
    ASSERT_TRUE (kicks.createDirectory());
    // Slot 0 now holds Kicks, so dropping it again counts as already loaded. kick.wav is a file,
    // not a folder.
    auto slot = mc.presetTree.getChildWithName (iFolders).getChild (0);
    slot.setProperty (iDirPath, kicks.getFullPathName(), nullptr);
    slot.setProperty (iDirName, kicks.getFileName(), nullptr);
    const auto file = library.getChildFile ("kick.wav");
    ASSERT_TRUE (file.replaceWithText ("RIFF"));

    dropped.addArray ({ kicks.getFullPathName(), file.getFullPathName() });
    mc.foldersPanel->filesDropped (dropped, 10, 10);
    flushMessages();
    // Eighteen items give three reasons: 16 folders without audio directly inside, 1 file, 1
    // folder already loaded. Each reason appears with its count, in either of two phrasings.
    EXPECT_TRUE (status().startsWith ("Not loaded: 16 folders")) << status();
    EXPECT_TRUE (status().contains ("; 1 item is not a folder; ") || status().contains ("; 1 item: not a folder; ")) << status();
    EXPECT_TRUE (status().endsWith ("; 1 folder is already loaded") || status().endsWith ("; 1 folder: already loaded"))
        << status();
    EXPECT_TRUE (statusLine.fits (status())) << status();
    // The tooltip names the file together with its reason.
    EXPECT_TRUE (statusLine.getTooltip().contains ("kick.wav: not a folder")) << statusLine.getTooltip();
}

TEST_F (ShellFixture, WelcomeTextAtEveryStart)
{
    // Any stored message, whether the welcome text or another one, is replaced by the welcome text
    // at start.
    for (auto* stored : { "Welcome to Beatloom!", "Something older" })
    {
        SCOPED_TRACE (stored);

        auto tree = defaultSettings();
        tree.setProperty (iMessage, stored, nullptr);
        ASSERT_TRUE (writeSettings (tree, settingsFile()));

        start();
        flushMessages();
        EXPECT_EQ (status(), "Welcome to Beatloom!");
        stop();
    }
}

//==============================================================================
// Deferred save

TEST_F (ShellFixture, DeferredSaveWritesOnTheHundredAndSecondTick)
{
    // Not a first start, whose default-preset load asks for a save of its own.
    ASSERT_TRUE (writeSettings (defaultSettings(), settingsFile()));
    // With the timer stopped, ticks come only from the explicit timerCallback calls below.
    auto& mc = start();
    mc.stopSaveTimer();
    flushMessages();
    // With the file deleted, a save shows as the file reappearing.
    ASSERT_TRUE (settingsFile().deleteFile());
    *mc.saveFlag = false; // the start-up request

    // Idle ticks count nothing.
    for (int i = 0; i < 300; ++i)
        mc.timerCallback();

    // Without a pending request, ticks don't advance the counter.
    EXPECT_EQ (mc.saveTicks, 0);
    EXPECT_FALSE (settingsFile().exists());

    // save() reaches saveFlag only through the loop: false before the flush, true after it.
    mc.masterLf.save();
    EXPECT_FALSE (*mc.saveFlag);
    flushMessages();
    ASSERT_TRUE (*mc.saveFlag);

    for (int i = 0; i < 50; ++i)
        mc.timerCallback();

    // A request while one is pending does not restart the count.
    mc.masterLf.save();
    mc.masterLf.sendMessage ("Changed meanwhile");
    flushMessages();
    // Still 50: the second request joined the pending one.
    EXPECT_EQ (mc.saveTicks, 50);

    // Ticks 51 to 101, so 101 in all, and still no write.
    for (int i = 50; i < 101; ++i)
        mc.timerCallback();

    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (*mc.saveFlag);

    // The 102nd tick (50 + 51 + 1) writes the file, clears the flag and resets the counter.
    mc.timerCallback();

    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (*mc.saveFlag);
    EXPECT_EQ (mc.saveTicks, 0);

    const auto saved = SettingsFile::load (settingsFile());
    // The file holds the message set after the request, so the tree is read when the write
    // happens.
    EXPECT_EQ (SettingsValue::toText (saved.getProperty (iMessage)), "Changed meanwhile");

    flushMessages();
    // The success text is also posted through the loop.
    EXPECT_EQ (status(), "Settings Saved");
}

TEST_F (ShellFixture, ARefusedNameStaysShownUntilTheNextUserAction)
{
    ASSERT_TRUE (writeSettings (defaultSettings(), settingsFile()));
    auto& mc = start();
    mc.stopSaveTimer();
    flushMessages();

    // Requests a save and runs 102 ticks, enough for it to be written, then checks it went
    // through.
    const auto saveNow = [&]
    {
        mc.masterLf.save();
        flushMessages();

        for (int i = 0; i < 102; ++i)
            mc.timerCallback();

        flushMessages();
        EXPECT_FALSE (*mc.saveFlag);
    };

    // A change just before the refusal: its deferred save comes due while the refusal is shown.
    mc.masterLf.save();
    flushMessages();

    auto& form = *mc.processingPanel->createPanel;

    // A name starting with a dot is refused by the create form. The save that follows must not
    // replace that status text.
    const auto refuse = [&]
    {
        form.collectionEditor.setText (".hidden", false);
        form.textEditorReturnKeyPressed (form.collectionEditor);
        flushMessages();

        const auto refused = status();
        EXPECT_TRUE (refused.startsWith ("Collection name can't start with a dot")) << refused;

        saveNow();
        EXPECT_EQ (status(), refused);
    };

    // The next action is typing in the field, or a click anywhere.
    refuse();
    // Typing in the field counts as the next action, so the next save's message shows again.
    form.collectionEditor.insertTextAtCaret ("x");
    flushMessages();
    saveNow();
    EXPECT_EQ (status(), "Settings Saved");

    refuse();
    // So does a mouse press on the main component.
    mc.mouseDown (mouseEvent (mc));
    saveNow();
    EXPECT_EQ (status(), "Settings Saved");
}

TEST_F (ShellFixture, AFailedSaveSaysSoAndStaysPending)
{
    auto& mc = start();
    mc.stopSaveTimer();

    // A folder in the file's place makes the write fail, for root as well.
    ASSERT_TRUE (settingsFile().deleteFile());
    // The settings path becomes a folder holding a file, so the write fails.
    writeBytes (settingsFile().getChildFile ("in the way"), "x");

    mc.masterLf.save();
    flushMessages();

    for (int i = 0; i < 102; ++i)
        mc.timerCallback();

    flushMessages();
    // A failed save shows saveFailedMessage, keeps the flag set and resets the counter, so the
    // retry waits another full 102 ticks.
    EXPECT_EQ (status(), MainComponent::saveFailedMessage);
    EXPECT_TRUE (*mc.saveFlag);
    EXPECT_EQ (mc.saveTicks, 0);

    ASSERT_TRUE (settingsFile().deleteRecursively());

    // 101 ticks after the obstacle is gone: not written yet, and the 102nd tick writes it.
    for (int i = 0; i < 101; ++i)
        mc.timerCallback();

    EXPECT_FALSE (settingsFile().exists());
    mc.timerCallback();

    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (*mc.saveFlag);
    flushMessages();
    EXPECT_EQ (status(), "Settings Saved");
}

TEST_F (ShellFixture, AStartOnANearlyFullDiskKeepsTheStoredSettings)
{
    start();
    component->appTree.setProperty (iCurrentpanel, 1, nullptr);
    stop();
    const auto stored = bytesOf (settingsFile());

    {
        // The limit holds only inside this block, so only this start's saves run under it.
        const FileSizeLimit nearlyFullDisk (4096);
        start();
    }

    // The start-up save failed and left the stored bytes as they were; the stored page was still
    // read.
    EXPECT_EQ (bytesOf (settingsFile()), stored);
    EXPECT_EQ (component->currentPanel, 1);
    // The request stays pending so a later tick can retry.
    EXPECT_TRUE (*component->saveFlag);
    flushMessages();
    EXPECT_EQ (status(), MainComponent::saveFailedMessage);
}

TEST_F (ShellFixture, TooltipToggleSwitchesTipsAndAsksForASaveDirectly)
{
    ASSERT_TRUE (writeSettings (defaultSettings(), settingsFile()));
    auto& mc = start();
    mc.stopSaveTimer();
    ASSERT_TRUE (mc.toolTip.tipsEnabled);
    ASSERT_TRUE (mc.toolTipToggle.getToggleState());
    flushMessages();
    *mc.saveFlag = false;
    const auto saveCounter = mc.appTree.getProperty (iSave);

    // The toggle sets the tree's tooltip flag and raises saveFlag itself, leaving the iSave
    // counter unchanged.
    mc.toolTipToggle.triggerClick();
    flushMessages();

    EXPECT_FALSE (mc.toolTip.tipsEnabled);
    EXPECT_EQ (mc.appTree.getProperty (iToolTipEnable), juce::var (false));
    EXPECT_TRUE (*mc.saveFlag);
    EXPECT_EQ (mc.appTree.getProperty (iSave), saveCounter);

    mc.toolTipToggle.triggerClick();
    flushMessages();

    EXPECT_TRUE (mc.toolTip.tipsEnabled);
    EXPECT_EQ (mc.appTree.getProperty (iToolTipEnable), juce::var (true));
}

//==============================================================================
// Shutdown

TEST_F (ShellFixture, ExitDuringARunWaitsForTheWorker)
{
    auto& mc = start();

    const auto samples = home.getHome().getChildFile ("samples");
    // 64 small files in one folder give the worker enough to do.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE (AudioFixtures::writeWav (samples.getChildFile ("s" + juce::String (i) + ".wav")));

    const auto output = home.getHome().getChildFile ("out");
    ASSERT_TRUE (output.createDirectory());

    // A ValueTree copy refers to the same tree, so these edits change the component's options.
    auto options = mc.optionsTree;
    options.setProperty (iMpcOutputPath, output.getFullPathName(), nullptr);
    options.setProperty (iLiveEnable, "0", nullptr);
    options.setProperty (iExportTotal, "1000", nullptr);

    auto slot = mc.presetTree.getChildWithName (iFolders).getChild (0);
    slot.setProperty (iDirPath, samples.getFullPathName(), nullptr);
    slot.setProperty (iDirName, samples.getFileName(), nullptr);

    // Gives every one of the 16 pads in slot 0 the value 1.
    for (int pad = 0; pad < 16; ++pad)
        slot.getChild (pad).setProperty (iPadVal, "1", nullptr);

    auto worker = mc.scanThread;
    // The worker starts on this flag; pumpUntil runs the loop until the first kit is done.
    worker->startRequested = true;

    // Once a kit is done the run is under way; without the loop pumped it cannot get far.
    ASSERT_TRUE (pumpUntil ([&worker] { return worker->kitCount.load() >= 1; }));
    ASSERT_TRUE (worker->isThreadRunning());

    // stop must wait for the worker: afterwards the thread has ended, the log records the manual
    // stop and the settings file still loads.
    stop();

    EXPECT_FALSE (worker->isThreadRunning());
    EXPECT_TRUE (appData().getChildFile ("log.txt").loadFileAsString().contains ("Manually Stopped."));
    EXPECT_TRUE (SettingsFile::load (settingsFile()).isValid());
}

TEST_F (ShellFixture, ExitSavesThePendingChanges)
{
    auto& mc = start();
    // Changes the tree without a save request; stop must write it anyway.
    mc.appTree.setProperty (iLastPosition, "120 80 1250 725", nullptr);
    stop();

    EXPECT_EQ (SettingsValue::toText (SettingsFile::load (settingsFile()).getProperty (iLastPosition)),
               "120 80 1250 725");
}
