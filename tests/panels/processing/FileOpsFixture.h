/*
 * Gives each test a fresh temporary HOME, a settings tree repaired to its full shape, a
 * look-and-feel initialised from that tree and one shared FileOps built over both, so the library
 * folders and the default preset are created inside that HOME. The accessors reach into the
 * repaired tree by child name. On a tree that hadn't been repaired they would return invalid
 * trees. Tests read results back through the status message and the refresh counter.
 */
#pragma once

#include "app/MasterLf.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "panels/processing/FileOps.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A repaired settings tree, its look-and-feel and one FileOps, in a HOME of their own.
class FileOpsFixture : public ::testing::Test
{
protected:
    FileOpsFixture()
    {
        TreeValidate::checkAndBuildConfig (root, {});
        lf.init (root);
        fileOps = std::make_shared<FileOps> (root, lf);
    }

    juce::ValueTree preset() const { return root.getChildWithName (iPreset); }
    juce::ValueTree options() const { return preset().getChildWithName (iOptions); }
    juce::ValueTree colours() const { return root.getChildWithName (iTheme).getChildWithName (iColours); }
    juce::ValueTree padLabels() const { return preset().getChildWithName (iPadLabels); }
    juce::ValueTree range (const juce::Identifier& type, int pad) const
    {
        return preset().getChildWithName (iParams).getChildWithName (type).getChild (pad);
    }
    juce::ValueTree slot (int index) const { return preset().getChildWithName (iFolders).getChild (index); }

    juce::String option (const juce::Identifier& name) const { return options()[name].toString(); }
    juce::String status() const { return root[iMessage].toString(); }
    int refreshCount() const { return (int) root[iPresetRefresh]; }

    static juce::File writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Delivers what is queued now (asynchronous value notifications).
    static void flushMessages()
    {
        // Queues a marker behind whatever is already waiting and pumps the loop until the marker
        // runs, so earlier messages are delivered first. The pump gives up after 1000 rounds of 5
        // ms.
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });

        for (int i = 0; i < 1000 && ! done; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Declared first so the temporary HOME exists before anything below is built, and is torn down
    // last.
    TempHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::ValueTree root;
    MasterLf lf;
    std::shared_ptr<FileOps> fileOps;
};
