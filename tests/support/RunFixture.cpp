#include "support/RunFixture.h"

#include "support/AudioFixtures.h"

#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

RunFixture::RunFixture()
    : appData (home.getAppData()),
      samples (home.getHome().getChildFile ("samples")),
      mpcOut (home.getHome().getChildFile ("out/mpc"))
{
    juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates")
        .copyDirectoryTo (appData.getChildFile ("Templates"));
    appData.getChildFile ("wordList.txt").replaceWithText ("amber\r\nbrook\r\ncedar\r\ndune");
    mpcOut.createDirectory();

    TreeValidate::checkAndBuildConfig (settings, appData.getChildFile ("Settings.xml"));
    options().setProperty (iMpcOutputPath, mpcOut.getFullPathName(), nullptr);
    options().setProperty (iLiveEnable, "0", nullptr);
}

void RunFixture::setSlot (int slot, const juce::File& folder, std::initializer_list<int> pads)
{
    auto node = folders().getChild (slot);
    node.setProperty (iDirPath, folder.getFullPathName(), nullptr);
    node.setProperty (iDirName, folder.getFileName(), nullptr);

    for (auto pad : pads)
        node.getChild (pad).setProperty (iPadVal, "1", nullptr);
}

void RunFixture::setSlotForAllPads (int slot, const juce::File& folder)
{
    setSlot (slot, folder, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
}

juce::File RunFixture::makeSampleFolder (const juce::String& name, int count, const juce::String& prefix)
{
    const auto folder = samples.getChildFile (name);

    for (int i = 0; i < count; ++i)
        AudioFixtures::writeWav (folder.getChildFile (prefix + " " + juce::String (i + 1) + ".wav"),
                                 44100.0, 1, 100 + i);

    return folder;
}

void RunFixture::setWordList (const juce::String& text)
{
    // Byte for byte: replaceWithText would turn every line end into CR LF.
    appData.getChildFile ("wordList.txt").replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void RunFixture::setMpcTemplateMode (int mode, const juce::String& singleName)
{
    auto mpc = templates().getChildWithName (iMpc);
    mpc.setProperty (iMode, juce::String (mode), nullptr);
    mpc.setProperty (iName, singleName, nullptr);
}

juce::String RunFixture::defaultMpcTemplateText()
{
    return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates/MPC/000 Default Template.xpm")
               .loadFileAsString();
}

juce::Array<juce::File> RunFixture::programs() const
{
    auto found = kitFolder().findChildFiles (juce::File::findFiles, false, "*.xpm");
    found.sort();
    return found;
}

RunFixture::Result RunFixture::run (const juce::StringArray& extraArgs)
{
    SettingsFile::save (settings, appData.getChildFile ("Settings.xml"));

    juce::StringArray args { BEATLOOM_RUNNER, "--app-data", appData.getFullPathName() };
    args.addArray (extraArgs);

    juce::ChildProcess process;
    Result result;

    if (! process.start (args, juce::ChildProcess::wantStdOut))
        return result;

    // A run that never ends would block the whole suite on its output; the limit only
    // turns such a hang into a failure.
    juce::WaitableEvent finished;
    std::atomic<bool> killed { false };
    std::thread watchdog ([&]
    {
        if (! finished.wait (120000))
        {
            killed = true;
            process.kill();
        }
    });

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    finished.signal();
    watchdog.join();

    if (killed)
        ADD_FAILURE() << "beatloom-run did not finish; output so far:\n" << result.output;

    result.exitCode = (int) process.getExitCode();
    return result;
}

juce::ValueTree RunFixture::savedSettings() const
{
    return SettingsFile::load (appData.getChildFile ("Settings.xml"));
}
