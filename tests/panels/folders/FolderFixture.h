#pragma once

#include "app/MasterLf.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// A repaired settings tree with the look-and-feel bound to it, in a HOME of its own, and
// sample folders made on disk in a temporary folder. Audio files are plain bytes: loading looks at names and sizes.
class FolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = TempFolder::create ("folders");
        TreeValidate::checkAndBuildConfig (appTree, root.getChildFile ("Settings.xml"));
        lf.init (appTree);
        folders = appTree.getChildWithName (iPreset).getChildWithName (iFolders);
    }

    void TearDown() override { root.deleteRecursively(); }

    // Files of the given sizes, paths relative to the new folder.
    juce::File makeFolder (const juce::String& name, std::initializer_list<std::pair<const char*, int>> files) const
    {
        const auto folder = root.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());

        for (const auto& [path, bytes] : files)
        {
            const auto file = folder.getChildFile (path);
            EXPECT_TRUE (file.getParentDirectory().createDirectory());
            EXPECT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", bytes)));
        }

        return folder;
    }

    // Fills slots directly, as a settings file would; the folder need not exist.
    void occupy (int slot, const juce::String& name, int total = 1, juce::int64 bytes = 100, juce::String path = {})
    {
        auto node = folders.getChild (slot);
        node.setProperty (iDirName, name, nullptr);
        node.setProperty (iDirPath, path.isNotEmpty() ? path : "/samples/" + name, nullptr);
        node.setProperty (iWavTotal, total, nullptr);
        node.setProperty (iBytes, bytes, nullptr);
        node.setProperty (iBytesDisplay, juce::File::descriptionOfSizeInBytes (bytes), nullptr);
    }

    void setFlag (int slot, int pad, bool on)
    {
        folders.getChild (slot).getChild (pad).setProperty (iPadVal, on ? "1" : "0", nullptr);
    }

    bool flag (int slot, int pad) const
    {
        return SettingsValue::toFlag (folders.getChild (slot).getChild (pad).getProperty (iPadVal));
    }

    juce::String slotText (int slot, const juce::Identifier& property) const
    {
        return SettingsValue::toText (folders.getChild (slot).getProperty (property));
    }

    juce::String names() const
    {
        juce::StringArray result;

        for (int slot = 0; slot < 16; ++slot)
            result.add (slotText (slot, iDirName).isEmpty() ? "-" : slotText (slot, iDirName));

        return result.joinIntoString (" ");
    }

    // Delivers the asynchronous notifications queued so far.
    static void flush()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    juce::String status() const { return SettingsValue::toText (appTree.getProperty (iMessage)); }
    int saves() const { return SettingsValue::toInt (appTree.getProperty (iSave)); }

    TempHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    MasterLf lf;
    juce::ValueTree appTree;
    juce::ValueTree folders;
    juce::File root;
};
