/*
 * Sets up a private app-data folder holding templates, a word list and a settings tree. Tests
 * point slots at sample folders and switch output formats, then run the beatloom runner as a child
 * and inspect the kits it writes. run saves the settings file before every launch, since the
 * runner is given the app-data folder, not the tree. runProgram spawns through start, reads the
 * child's standard output through a pipe until it closes, and can send a signal once that output
 * reaches a given text. The kit queries search the given Live folders plus the parent of the MPC
 * output folder, where the other formats' output folders also lie.
 */
#include "support/RunFixture.h"

#include "support/ArgumentVector.h"
#include "support/AudioFixtures.h"
#include "support/KitReferences.h"

#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace
{
    // The disk's own identity of a file, as it tells two paths to one file from two files.
    std::optional<std::pair<dev_t, ino_t>> identityOnDisk (const juce::File& file)
    {
        // Device and inode together identify the file; a file that cannot be stat'ed has no
        // identity.
        struct stat info {};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return std::nullopt;

        return std::pair { info.st_dev, info.st_ino };
    }
}

RunFixture::RunFixture()
    : appData (home.getAppData()),
      samples (home.getHome().getChildFile ("samples")),
      mpcOut (home.getHome().getChildFile ("out/mpc"))
{
    juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates")
        .copyDirectoryTo (appData.getChildFile ("Templates"));
    // Four words, with CR LF line ends.
    appData.getChildFile ("wordList.txt").replaceWithText ("amber\r\nbrook\r\ncedar\r\ndune");
    mpcOut.createDirectory();

    TreeValidate::checkAndBuildConfig (settings, appData.getChildFile ("Settings.xml"));
    // The settings are built first; then MPC output is pointed at the fixture folder and Live is
    // switched off until a test enables it.
    options().setProperty (iMpcOutputPath, mpcOut.getFullPathName(), nullptr);
    options().setProperty (iLiveEnable, "0", nullptr);
}

void RunFixture::setSlot (int slot, const juce::File& folder, std::initializer_list<int> pads)
{
    // slot is a child index of the folders node, and pads are child indexes of the slot. A listed
    // pad is marked "1"; pads left out keep what they had.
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

    // Example: name "kicks", count 3 and prefix "Hit" give kicks/Hit 1.wav to kicks/Hit 3.wav,
    // each written at 44.1 kHz mono. A count of 0 writes nothing.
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

void RunFixture::enableAllFormatsWithCopies()
{
    // Each format gets a folder beside mpcOut, e.g. out/speedrum, which the kit queries find
    // through mpcOut's parent. Live output is enabled with copies, but its path is left as it was
    // set.
    for (const auto& [enable, path, copy, name] : { std::tuple { iSpeedrumEnable, iSpeedrumOutputPath, iCopySpeedrumSamples, "speedrum" },
                                                    std::tuple { iTalDrumEnable, iTalDrumOutputPath, iCopyTalDrumSamples, "taldrum" },
                                                    std::tuple { iSitalaEnable, iSitalaOutputPath, iEmbedSitalaSamples, "sitala" } })
    {
        const auto folder = mpcOut.getSiblingFile (name);
        folder.createDirectory();
        options().setProperty (enable, "1", nullptr);
        options().setProperty (path, folder.getFullPathName(), nullptr);
        options().setProperty (copy, "1", nullptr);
    }

    options().setProperty (iLiveEnable, "1", nullptr);
    options().setProperty (iCopyLiveSamples, "1", nullptr);
}

juce::Array<juce::File> RunFixture::kits (const juce::Array<juce::File>& liveFolders) const
{
    juce::Array<juce::File> found;
    auto roots = liveFolders;
    roots.add (mpcOut.getParentDirectory());

    // mpcOut's parent holds every format folder that enableAllFormatsWithCopies makes. Extensions
    // are compared with their leading dot, exactly as written.
    for (const auto& root : roots)
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
            if (const auto extension = file.getFileExtension(); extension == ".xpm" || extension == ".adg"
                 || extension == ".speedkit" || extension == ".taldrum" || extension == ".sitala")
                if (! file.getFileName().startsWith ("."))
                    found.add (file);

    return found;
}

std::map<juce::String, int> RunFixture::kitsByFormat (const juce::Array<juce::File>& liveFolders) const
{
    std::map<juce::String, int> byFormat;

    // substring(1) drops the dot, so the keys read "xpm", "adg" and so on.
    for (const auto& kit : kits (liveFolders))
        ++byFormat[kit.getFileExtension().substring (1)];

    return byFormat;
}

juce::StringArray RunFixture::temporariesLeft (const juce::Array<juce::File>& liveFolders) const
{
    juce::StringArray left;
    auto roots = liveFolders;
    roots.add (mpcOut.getParentDirectory());

    // A hidden name, or "_temp" anywhere in the name, counts as a temporary left behind.
    for (const auto& root : roots)
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
            if (file.getFileName().startsWith (".") || file.getFileName().contains ("_temp"))
                left.add (file.getFullPathName());

    return left;
}

juce::StringArray RunFixture::copiesNamedByNoKit (const juce::Array<juce::File>& liveFolders) const
{
    auto roots = liveFolders;
    roots.add (mpcOut.getParentDirectory());

    // A copy is named only when a preset's reference leads to that very file: a name merely
    // contained in a kit's text ("Hit 1" in "Hit 12") or another path spelling it differently
    // would pass for it otherwise.
    std::set<std::pair<dev_t, ino_t>> named;

    // Each reference that resolves to an existing file adds that file's device and inode;
    // unreadable presets add nothing.
    for (const auto& preset : KitReferences::presetsBelow (roots))
        if (const auto references = KitReferences::samplesNamedBy (preset))
            for (const auto& sample : *references)
                if (const auto identity = identityOnDisk (sample))
                    named.insert (*identity);

    juce::StringArray unnamed;

    // An audio file whose own identity cannot be read counts as unnamed.
    for (const auto& root : roots)
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
            if (! file.getFileName().startsWith (".") && file.hasFileExtension ("wav;aif;aiff;flac;ogg"))
                if (const auto identity = identityOnDisk (file); ! identity.has_value() || named.count (*identity) == 0)
                    unnamed.add (file.getFullPathName());

    return unnamed;
}

juce::String RunFixture::kitText (const juce::File& kit)
{
    if (kit.hasFileExtension ("adg"))
    {
        juce::FileInputStream in (kit);
        // Live racks are gzip-compressed XML; the decompressing stream does not own in.
        juce::GZIPDecompressorInputStream gzip (&in, false, juce::GZIPDecompressorInputStream::gzipFormat);
        return gzip.readEntireStreamAsString();
    }

    if (kit.hasFileExtension ("sitala"))
    {
        juce::ZipFile zip (kit);
        // The first zip entry is taken to be the kit's XML. An archive without it gives empty
        // text, which then fails to parse.
        std::unique_ptr<juce::InputStream> text (zip.createStreamForEntry (0));
        return text == nullptr ? juce::String() : text->readEntireStreamAsString();
    }

    return kit.loadFileAsString();
}

juce::Array<juce::File> RunFixture::programs() const
{
    auto found = kitFolder().findChildFiles (juce::File::findFiles, false, "*.xpm");
    // Sorted, so tests can index programs in name order.
    found.sort();
    return found;
}

RunFixture::Result RunFixture::run (const juce::StringArray& extraArgs)
{
    return run (extraArgs, Signal());
}

RunFixture::Result RunFixture::run (const juce::StringArray& extraArgs, const Signal& signal)
{
    // Saved every time, since the runner is pointed at the app-data folder and not handed the
    // tree.
    SettingsFile::save (settings, appData.getChildFile ("Settings.xml"));

    juce::StringArray args { BEATLOOM_RUNNER, "--app-data", appData.getFullPathName() };
    args.addArray (extraArgs);

    return runProgram (args, signal);
}

RunFixture::Result RunFixture::runProgram (const juce::StringArray& args)
{
    return runProgram (args, Signal());
}

pid_t RunFixture::start (const juce::StringArray& args, int& output)
{
    int pipeEnds[2];

    if (::pipe (pipeEnds) != 0)
        return 0;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's standard output becomes the pipe's write end, and the child's copy of the read
    // end is closed so only this process reads.
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);

    ArgumentVector argv (args);

    pid_t pid = 0;
    const auto spawned = ::posix_spawn (&pid, argv.program(), &actions, nullptr, argv.data(), environ) == 0;
    // Closing the parent's write end lets the read end see end of file once the child's copies
    // close. A failed spawn returns 0 and leaves no descriptor open.
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[1]);

    if (! spawned)
    {
        ::close (pipeEnds[0]);
        return 0;
    }

    output = pipeEnds[0];
    return pid;
}

RunFixture::Result RunFixture::runProgram (const juce::StringArray& args, const Signal& signal)
{
    Result result;
    int output = -1;
    const auto pid = start (args, output);

    if (pid == 0)
        return result;

    // A run that never ends would block the whole suite; the limit turns a hang into a failure.
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;
    juce::MemoryOutputStream text;
    char buffer[4096];
    // A signal number of 0 means no signal is sent.
    auto signalPending = signal.number != 0;
    std::optional<juce::uint32> signalAt;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        // The signal is armed once: when the output first contains afterOutput and the condition,
        // if one is given, holds. It fires delayMilliseconds later, so a run armed at t with a
        // delay of 500 is signalled at t + 500.
        if (signalPending && ! signalAt.has_value() && text.toString().contains (signal.afterOutput)
            && (signal.condition == nullptr || signal.condition()))
            signalAt = now + (juce::uint32) signal.delayMilliseconds;

        if (signalPending && signalAt.has_value() && (int) (*signalAt - now) <= 0)
        {
            ::kill (pid, signal.number);
            signalPending = false;
        }

        pollfd readable { output, POLLIN, 0 };
        const auto remaining = (int) (deadline - now);
        // While only the condition is awaited, each poll lasts at most 2 ms so the condition is
        // tested again soon.
        const auto asking = signalPending && ! signalAt.has_value() && signal.condition != nullptr;
        const auto untilSignal = signalPending && signalAt.has_value() ? juce::jmax (0, (int) (*signalAt - now))
                                                                       : asking ? 2 : remaining;
        // Past the deadline no poll is made, and the result counts as a timeout.
        const auto polled = remaining <= 0 ? 0 : ::poll (&readable, 1, juce::jmin (remaining, untilSignal));

        // A poll that ended only for signal timing or a condition check goes round again.
        if (polled == 0 && ((signalPending && signalAt.has_value()) || (asking && remaining > 0)))
            continue;

        // A real timeout: the child is killed and the loop stops, and the child is reaped below.
        if (polled == 0)
        {
            ::kill (pid, SIGKILL);
            ADD_FAILURE() << "beatloom-run did not finish; output so far:\n" << text.toString();
            break;
        }

        const auto n = ::read (output, buffer, sizeof (buffer));

        // End of file, once every writer has closed, or a read error ends the run's output.
        if (n <= 0)
            break;

        text.write (buffer, (size_t) n);
    }

    ::close (output);

    int status = 0;
    ::waitpid (pid, &status, 0);

    // A crash must never pass for success: a signal gives 128 + its number, as shells say.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    result.signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
    result.output = text.toString();
    return result;
}

juce::ValueTree RunFixture::savedSettings() const
{
    // Reads back from disk what the runner left in the settings file.
    return SettingsFile::load (appData.getChildFile ("Settings.xml"));
}
