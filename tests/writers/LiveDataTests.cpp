/*
 * Tests the writer that builds Live drum racks, gzipped XML with sixteen pad branches, from a
 * template or from an existing rack. The fixture enables every level option, sets the scale
 * factors and points create mode at a user library under the test root. runPads drives a writer
 * through the engine's order: pads are drawn or marked empty, then empty branches are removed,
 * then the rack is saved. The checks read the saved rack back with readRack and walk it with the
 * path helpers at, valueAt, sampleValue and fileRefValue.
 */
#include "writers/LiveData.h"

#include "model/SafeXml.h"
#include "model/staticIDs.h"
#include "model/utilities.h"
#include "support/FileSizeLimit.h"
#include "support/WriterFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace
{
    // The folder comes from the build definition; the templates and their plain XML sources are
    // both read from it.
    const juce::File resources { BEATLOOM_RESOURCES_DIR };

    juce::File defaultTemplate()
    {
        return resources.getChildFile ("Templates/Ableton Live/000 Default Template.adg");
    }

    juce::File templateSource()
    {
        return resources.getChildFile ("template-sources/Ableton Live/000 Default Template.adg.xml");
    }

    using Path = std::initializer_list<const char*>;

    // Each Path lists tags in the order to descend; simpler and mixerPan start from a branch.
    const Path simpler { "DevicePresets", "AbletonDevicePreset", "Device", "OriginalSimpler" };
    const Path mixerPan { "MixerPreset", "AbletonDevicePreset", "Device", "AudioBranchMixerDevice", "Panorama",
                          "Manual" };
    // These three start from the simpler device, not from the branch.
    const Path simplerPan { "VolumeAndPan", "Panorama", "Manual" };
    const Path volume { "VolumeAndPan", "Volume", "Manual" };
    const Path release { "VolumeAndPan", "Envelope", "ReleaseTime", "Manual" };
    // Starts from the simpler device; only the first part of the sample map is reached.
    const Path part { "Player", "MultiSampleMap", "SampleParts", "MultiSamplePart" };

    // Takes the first child with each tag in turn. A null start or any missing step gives null,
    // which then carries through the rest of the path.
    juce::XmlElement* at (juce::XmlElement* from, Path path)
    {
        for (auto* tag : path)
            from = from == nullptr ? nullptr : from->getChildByName (tag);

        return from;
    }

    // The two marker strings let an EXPECT_EQ report which piece is absent instead of
    // dereferencing null.
    juce::String valueAt (juce::XmlElement* from, Path path)
    {
        const auto* element = at (from, path);
        return element == nullptr ? "<missing>" : element->getStringAttribute ("Value", "<no value>");
    }

    juce::String sampleValue (juce::XmlElement* branch, const char* tag)
    {
        return valueAt (at (at (branch, simpler), part), { tag });
    }

    juce::String fileRefValue (juce::XmlElement* branch, const char* tag)
    {
        return valueAt (at (at (branch, simpler), part), { "SampleRef", "FileRef", tag });
    }

    std::unique_ptr<juce::XmlElement> readRack (const juce::File& file)
    {
        // The rack is stored compressed; an uncompressed .adg does not parse here, and the writer
        // rejects such a file too.
        return SafeXml::parse (utilities::ungzipToString (file));
    }

    juce::XmlElement* branchesOf (juce::XmlElement& rack)
    {
        return at (&rack, { "GroupDevicePreset", "BranchPresets" });
    }

    // Callers pass only racks that have a BranchPresets list, because branchesOf's result is used
    // directly.
    std::vector<juce::XmlElement*> branchList (juce::XmlElement& rack)
    {
        std::vector<juce::XmlElement*> list;

        for (auto* branch : branchesOf (rack)->getChildIterator())
            list.push_back (branch);

        return list;
    }

    // Counts the element itself as well as all its descendants at any depth.
    int countTags (const juce::XmlElement& element, const char* tag)
    {
        int count = element.hasTagName (tag) ? 1 : 0;

        for (auto* child : element.getChildIterator())
            count += countTags (*child, tag);

        return count;
    }

    // One pad as a test feeds it to the writer.
    struct Pad
    {
        juce::File sample; // none: the pad got no sample
        // The defaults are a centred pan, full volume and a half release; all are values on a 0 to
        // 1 scale.
        double pan = 0.5, vol = 1.0, rel = 0.5;
    };
}

class LiveDataTest : public WriterFixture
{
protected:
    LiveDataTest()
        : WriterFixture ("live-test", iOutputLive, Settings::minimal, "samples")
    {
    }

    void SetUp() override
    {
        // Base setup failures are fatal, so no options are written into a fixture that failed to
        // build.
        WriterFixture::SetUp();

        if (HasFatalFailure())
            return;

        for (const auto& flag : { iPanEnable, iVolEnable, iRelEnable, iNumeric, iSamEnable, iOutputOverwrite })
            options.setProperty (flag, "1", nullptr);

        // The prefix only shows up when an edit saves beside the rack instead of over it.
        options.setProperty (iOutputPrepend, "_bl ", nullptr);
        // The factors are for volume and release. With the volume factor 1, a volume of 1 becomes
        // 0 dB; with the release factor 2000, a release of 0.25 becomes 500.
        setScale ("1.0", "2000.0");
    }

    // Live keeps its kits and copied samples in the user library, not in an export folder.
    juce::File userLibrary() const { return root.getChildFile ("Music/Ableton/User Library"); }
    // The racks are saved in the Beatloom folder under this one, and RelativePath values are
    // measured from userLibrary.
    juce::File drumRacks() const { return userLibrary().getChildFile ("Presets/Instruments/Drum Rack"); }
    juce::File librarySamples() const { return userLibrary().getChildFile ("Samples"); }
    juce::File kitFolder() const { return drumRacks().getChildFile ("Beatloom"); }

    // The order is prepare, then the create-mode bases, then load and init. The bases are set only
    // for new kits; an edit writes where the rack it loaded lies.
    std::unique_ptr<LiveData> makeWriter (const juce::File& file, int mode = WriterContract::createMode)
    {
        auto writer = std::make_unique<LiveData>();
        prepare (writer->contract, mode, file);

        if (mode == WriterContract::createMode)
        {
            writer->abletonFullInstrumentBase = drumRacks();
            writer->abletonFullSampleBase = librarySamples();
        }

        writer->load (file);
        writer->init();
        return writer;
    }

    void drawPad (const Pad& pad)
    {
        // The file is opened to fill in lengthInSamples and seconds, which the base drawPad leaves
        // alone. These lengths become each branch's SampleEnd.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (pad.sample));
        ASSERT_NE (reader, nullptr);

        WriterFixture::drawPad (pad.sample, pad.pan, pad.vol, pad.rel);
        params->lengthInSamples = reader->lengthInSamples;
        params->seconds = (double) reader->lengthInSamples / reader->sampleRate;
    }

    // Drives the writer through the sixteen pads as the engine does, then saves.
    void runPads (LiveData& writer, const std::vector<Pad>& pads)
    {
        // A template the writer rejected stops the test here.
        ASSERT_TRUE (writer.isValid());

        for (int pad = 0; pad < 16; ++pad)
        {
            // A pad past the end of the list, or one whose sample is the default File, counts as
            // empty.
            if (pad < (int) pads.size() && pads[(size_t) pad].sample != juce::File())
            {
                drawPad (pads[(size_t) pad]);
                writer.setParameters();
            }
            else
            {
                writer.markEmptyPad (pad);
            }

            // nextPad runs for empty pads as well, so the pad index keeps in step with the branch
            // positions.
            writer.nextPad();
        }

        // Empty branches are removed before the save, never after it.
        writer.removePads();
        writer.save (true);
    }

    // The writer's run sets params->outputName, so the path can only be worked out after runPads.
    juce::File writeKit (const std::vector<Pad>& pads, const juce::File& templateFile = defaultTemplate())
    {
        auto writer = makeWriter (templateFile);
        runPads (*writer, pads);
        return kitFolder().getChildFile (params->outputName + ".adg");
    }

    void editRack (const juce::File& rack, const std::vector<Pad>& pads)
    {
        auto writer = makeWriter (rack, WriterContract::editMode);
        runPads (*writer, pads);
    }

    std::vector<Pad> fullKit (int numFrames = 441)
    {
        std::vector<Pad> pads;

        for (int i = 0; i < 16; ++i)
            pads.push_back ({ makeSample ("full/Hit " + juce::String (i) + ".wav", numFrames + i) });

        return pads;
    }

    // The default template, changed and compressed into a file of its own.
    juce::File variantOfTemplate (const juce::String& name, const std::function<void (juce::XmlElement&)>& change)
    {
        auto rack = readRack (defaultTemplate());
        change (*rack);
        // Written under root, outside the kit folder, so the variant never counts as a saved kit.
        const auto file = root.getChildFile (name + ".adg");
        EXPECT_TRUE (utilities::gzipStringToFile (rack->toString(), file));
        return file;
    }
};

TEST_F (LiveDataTest, committedTemplateIsTheCompressedSourceWithSixteenDistinctPads)
{
    // The committed template must be the gzip of its checked-in source, byte for byte once
    // unpacked.
    EXPECT_EQ (utilities::ungzipToString (defaultTemplate()), templateSource().loadFileAsString());

    auto rack = readRack (defaultTemplate());
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (rack->getIntAttribute ("MajorVersion"), 5);

    const auto branches = branchList (*rack);
    ASSERT_EQ (branches.size(), 16u);

    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE (i);
        auto* branch = branches[(size_t) i];
        EXPECT_EQ (branch->getTagName(), "DrumBranchPreset");
        EXPECT_EQ (branch->getStringAttribute ("Id"), juce::String (i));
        // Pads take notes downward from 92: pad 0 is on 92 and pad 15 is on 77.
        EXPECT_EQ (valueAt (branch, { "ZoneSettings", "ReceivingNote" }), juce::String (92 - i));
        EXPECT_EQ (valueAt (branch, { "ZoneSettings", "ChokeGroup" }), "0");
    }

    // Tools that read racks pair the n-th sample reference with the n-th pad.
    EXPECT_EQ (countTags (*rack, "SampleRef"), 16);

    for (auto* branch : branches)
        EXPECT_EQ (countTags (*branch, "SampleRef"), 1);

    // A backslash in the source would be read as a separator on one platform and as part of a name
    // on another.
    EXPECT_FALSE (templateSource().loadFileAsString().containsChar ('\\'));
}

TEST_F (LiveDataTest, templateCheck)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> change;
        bool valid;
        const char* line;
    };

    const Case cases[] = {
        { "default", [] (juce::XmlElement&) {}, true, "Live template has 16 or more Instruments" },
        { "root in capitals", [] (juce::XmlElement& r) { r.setTagName ("ABLETON"); }, true, "LIVE XML VALID" },
        { "wrong root", [] (juce::XmlElement& r) { r.setTagName ("MPCVObject"); }, false,
          ">> Live Template is NOT Valid XML" },
        { "fifteen branches", [] (juce::XmlElement& r) { branchesOf (r)->removeChildElement (
              branchesOf (r)->getChildElement (15), true); }, false,
          ">> Live Template doesnt have 16 pre-defined instruments" },
        { "no branch list", [] (juce::XmlElement& r) { r.getChildByName ("GroupDevicePreset")->removeChildElement (
              branchesOf (r), true); }, false, ">> Branch Presets NOT Valid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case checks its own log line, so the earlier cases' lines are cleared first.
        logger->clear();
        auto writer = makeWriter (variantOfTemplate (c.name, c.change));
        EXPECT_EQ (writer->isValid(), c.valid);
        // The trailing newline makes the check match a whole line and not just its start.
        EXPECT_TRUE (logText().contains (juce::String (c.line) + "\n"));
    }

    SCOPED_TRACE ("plain XML in an .adg");
    const auto plain = root.getChildFile ("plain.adg");
    ASSERT_TRUE (plain.replaceWithText (templateSource().loadFileAsString()));
    // The content is a valid rack but not compressed, so it is rejected.
    EXPECT_FALSE (makeWriter (plain)->isValid());
}

TEST_F (LiveDataTest, levelsAndScaleFactors)
{
    struct Case
    {
        double pan, vol, rel;
        const char* scaleVol;
        const char* scaleRel;
        const char* panText;
        const char* volumeText;
        const char* releaseText;
    };

    // Pan is written as 2*(pan-0.5), so 0.0 gives -1.0 and 0.73 gives 0.46. Volume is
    // 20*log10(vol*factor), floored at -100: a factor of 2 gives 6.02, and 1e-7 gives -140, which
    // becomes -100. Release is rel*factor.
    const Case cases[] = {
        { 0.0, 1.0, 0.25, "1.0", "2000.0", "-1.0", "0.0", "500.0" },
        { 1.0, 0.001, 1.0, "1.0", "2000.0", "1.0", "-60.0", "2000.0" },
        // Live keeps single precision: 0.46 is written as the float nearest to it.
        { 0.73, 0.5, 0.5, "0.0", "0.0", "0.4600000083446503", "-100.0", "0.0" },
        { 0.5, 1.0, 0.5, "2.0", "1.0", "0.0", "6.020599913279624", "0.5" },
        { 0.5, 1.0e-7, 0.5, "1.0", "1.0", "0.0", "-100.0", "0.5" },
        { 0.5, 1.0, 0.5, nullptr, nullptr, "0.0", "-100.0", "0.0" }, // no factors: last, it removes them
    };

    const auto sample = makeSample ("levels/Hit.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pan) + " " + juce::String (c.vol) + " " + juce::String (c.rel));

        if (c.scaleVol != nullptr)
            setScale (c.scaleVol, c.scaleRel);
        else
            settings.getChildWithName (iOutputs).removeChild (outputs, nullptr);

        auto rack = readRack (writeKit ({ { sample, c.pan, c.vol, c.rel } }));
        ASSERT_NE (rack, nullptr);
        auto* branch = branchList (*rack).front();

        EXPECT_EQ (valueAt (at (branch, simpler), simplerPan), c.panText);
        // The pan goes to both the simpler device and the branch mixer, and both must agree.
        EXPECT_EQ (valueAt (branch, mixerPan), c.panText);
        EXPECT_EQ (valueAt (at (branch, simpler), volume), c.volumeText);
        EXPECT_EQ (valueAt (at (branch, simpler), release), c.releaseText);
    }
}

TEST_F (LiveDataTest, levelsSwitchedOffKeepTheTemplateValues)
{
    for (const auto& flag : { iPanEnable, iVolEnable, iRelEnable })
        options.setProperty (flag, "0", nullptr);

    auto rack = readRack (writeKit ({ { makeSample ("off/Hit.wav"), 0.0, 0.2, 0.9 } }));
    ASSERT_NE (rack, nullptr);
    auto* branch = branchList (*rack).front();

    // These are the template's own values, written as integers. Rewritten values always carry a
    // decimal point.
    EXPECT_EQ (valueAt (at (branch, simpler), simplerPan), "0");
    EXPECT_EQ (valueAt (branch, mixerPan), "0");
    EXPECT_EQ (valueAt (at (branch, simpler), volume), "-12");
    EXPECT_EQ (valueAt (at (branch, simpler), release), "50");
    EXPECT_EQ (sampleValue (branch, "Name"), "Hit");
}

TEST_F (LiveDataTest, editRewritesLevelsButKeepsSamplesAndBranches)
{
    const auto kit = writeKit (fullKit());
    const auto before = readRack (kit);

    // Every other pad gets no sample in the edit; the new samples must not reach the rack.
    std::vector<Pad> pads;

    // Odd pads get no sample, so they must keep their old levels and branch. Even pads get pan 1.0
    // and volume 0.1, written as 1.0 and -20.0 dB.
    for (int i = 0; i < 16; ++i)
        pads.push_back ({ i % 2 == 0 ? makeSample ("other/New " + juce::String (i) + ".wav", 900) : juce::File(),
                          1.0, 0.1, 0.25 });

    // Sample copying is switched on so the check can show that an edit copies nothing even when it
    // is asked to.
    options.setProperty (iCopyLiveSamples, "1", nullptr);
    editRack (kit, pads);

    auto after = readRack (kit);
    ASSERT_NE (after, nullptr);
    const auto oldBranches = branchList (*before);
    const auto newBranches = branchList (*after);
    // All sixteen branches stay, because an edit removes no pads and logs no "Removing".
    ASSERT_EQ (newBranches.size(), 16u);

    for (size_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE ((int) i);
        const auto edited = i % 2 == 0;

        for (const auto* tag : { "Name", "SampleEnd" })
            EXPECT_EQ (sampleValue (newBranches[i], tag), sampleValue (oldBranches[i], tag));

        EXPECT_EQ (fileRefValue (newBranches[i], "Path"), fileRefValue (oldBranches[i], "Path"));
        EXPECT_EQ (valueAt (newBranches[i], mixerPan), edited ? "1.0" : valueAt (oldBranches[i], mixerPan));
        EXPECT_EQ (valueAt (at (newBranches[i], simpler), volume), edited ? "-20.0"
                                                                          : valueAt (at (oldBranches[i], simpler), volume));
    }

    EXPECT_FALSE (librarySamples().exists());
    EXPECT_TRUE (logText().contains ("Sample Processing Disabled\n"));
    EXPECT_FALSE (logText().contains ("Removing"));
}

TEST_F (LiveDataTest, emptyPadsLoseTheirBranchByPosition)
{
    // Ids that say nothing about position: removal must not follow them.
    const auto scrambled = variantOfTemplate ("scrambled", [] (juce::XmlElement& r)
    {
        for (auto* branch : branchesOf (r)->getChildIterator())
            branch->setAttribute ("Id", 7);
    });

    auto pads = fullKit();
    pads[3].sample = juce::File();
    pads[7].sample = juce::File();

    auto rack = readRack (writeKit (pads, scrambled));
    ASSERT_NE (rack, nullptr);

    juce::StringArray notes;

    for (auto* branch : branchList (*rack))
        notes.add (valueAt (branch, { "ZoneSettings", "ReceivingNote" }));

    // Pads 3 and 7 are gone, so notes 89 and 85 are missing; positions decided which branches were
    // removed, even though every Id is 7.
    EXPECT_EQ (notes.joinIntoString (" "), "92 91 90 88 87 86 84 83 82 81 80 79 78 77");

    const auto log = logText();
    EXPECT_GE (log.indexOf ("Removing Pad 3\n"), 0);
    // Pad 7 is removed before pad 3, so removing the higher position first leaves the lower
    // positions where they were.
    EXPECT_LT (log.indexOf ("Removing Pad 7\n"), log.indexOf ("Removing Pad 3\n"));
    // The double space matches the log text exactly as the writer prints it.
    EXPECT_TRUE (log.contains ("Unused Live Pads Removed. Preset now  has 14 Pads\n"));
}

TEST_F (LiveDataTest, copiedSamplesGoToTheUserLibraryAndNeverMerge)
{
    options.setProperty (iCopyLiveSamples, "1", nullptr);

    const auto kickA = makeSample ("a/kit/Kick.wav", 441);
    const auto kickB = makeSample ("b/kit/Kick.wav", 600);
    const auto snare = makeSample ("c/kit/Snare.wav", 500);
    // Copies go under Beatloom, in a folder named after the sample's parent folder, here "kit".
    const auto destination = librarySamples().getChildFile ("Beatloom/kit");

    // Left by an earlier kit: the same sample, so it is used as it is.
    ASSERT_TRUE (destination.createDirectory());
    ASSERT_TRUE (snare.copyFileTo (destination.getChildFile ("Snare.wav")));

    auto rack = readRack (writeKit ({ { kickA }, { kickB }, { kickA }, { snare } }));
    ASSERT_NE (rack, nullptr);
    const auto branches = branchList (*rack);

    // kickB shares its name with kickA but not its content, so it becomes "Kick (2).wav". The
    // second kickA and the identical snare that was already there are reused, which leaves three
    // files.
    const char* const expected[] = { "Kick.wav", "Kick (2).wav", "Kick.wav", "Snare.wav" };
    const juce::File sources[] = { kickA, kickB, kickA, snare };

    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE ((int) i);
        const auto copy = destination.getChildFile (expected[i]);
        EXPECT_EQ (md5Of (copy), md5Of (sources[i]));
        EXPECT_EQ (fileRefValue (branches[i], "RelativePath"), juce::String ("Samples/Beatloom/kit/") + expected[i]);
        EXPECT_EQ (fileRefValue (branches[i], "Path"), copy.getFullPathName());
    }

    EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (LiveDataTest, uncopiedSamplesAreReferencedWhereTheyAre)
{
    // A backslash is part of a name where it is no separator.
    const auto sample = makeSample ("loose/Clap.wav");
    const auto slashed = makeSample ("loose/Clap\\2.wav");
    auto rack = readRack (writeKit ({ { sample }, { slashed } }));
    ASSERT_NE (rack, nullptr);
    const auto branches = branchList (*rack);

    EXPECT_EQ (fileRefValue (branches[0], "Path"), sample.getFullPathName());
    // Without copying, RelativePath is still measured from the user library and leads back to the
    // sample where it lies.
    EXPECT_EQ (userLibrary().getChildFile (fileRefValue (branches[0], "RelativePath")), sample);
    // The backslash stays inside the file name through both paths.
    EXPECT_EQ (userLibrary().getChildFile (fileRefValue (branches[1], "RelativePath")), slashed);
    EXPECT_FALSE (librarySamples().exists());
}

TEST_F (LiveDataTest, namesKeepDotsSpacesAndUnicode)
{
    options.setProperty (iCopyLiveSamples, "1", nullptr);
    // With numbering off, the random kit name becomes the file name.
    options.setProperty (iNumeric, "0", nullptr);
    params->randomKitName = "007 Mr. Big";

    // A file named like the kit without its extension belongs to someone else.
    const auto bystander = kitFolder().getChildFile ("007 Mr. Big");
    ASSERT_TRUE (kitFolder().createDirectory());
    ASSERT_TRUE (bystander.replaceWithText ("keep me"));

    const juce::String names[] = { "Snare v1.2.wav", juce::CharPointer_UTF8 ("Kick \xc3\xbc 808.wav"),
                                   "Hat  open .wav" };
    std::vector<Pad> pads;

    for (const auto& name : names)
        pads.push_back ({ makeSample ("My Folder/" + name) });

    const auto kit = writeKit (pads);
    EXPECT_EQ (kit.getFileName(), "007 Mr. Big.adg");
    EXPECT_EQ (bystander.loadFileAsString(), "keep me");
    // There are two entries: the bystander and the new rack.
    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);

    auto rack = readRack (kit);
    ASSERT_NE (rack, nullptr);
    // The preset reference is the kit's path within the library, without the .adg extension.
    EXPECT_EQ (valueAt (rack.get(), { "GroupDevicePreset", "Device", "DrumGroupDevice", "LastPresetRef", "Value",
                                      "FilePresetRef", "FileRef", "RelativePath" }),
               "Presets/Instruments/Drum Rack/Beatloom/007 Mr. Big");

    const auto branches = branchList (*rack);

    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (names[i]);
        // A sample's Name is its file name up to the last dot, so "Snare v1.2.wav" becomes "Snare
        // v1.2".
        EXPECT_EQ (sampleValue (branches[i], "Name"), names[i].upToLastOccurrenceOf (".", false, false));
        EXPECT_EQ (fileRefValue (branches[i], "RelativePath"), "Samples/Beatloom/My Folder/" + names[i]);
        EXPECT_TRUE (librarySamples().getChildFile ("Beatloom/My Folder").getChildFile (names[i]).existsAsFile());
    }
}

TEST_F (LiveDataTest, editSavesOverTheRackOrBesideIt)
{
    const auto rack = kitFolder().getChildFile ("Kit 1.2.adg");
    ASSERT_TRUE (kitFolder().createDirectory());
    ASSERT_TRUE (writeKit (fullKit()).moveFileTo (rack));
    const auto original = md5Of (rack);

    // With overwrite off, an edit saves a prefixed rack beside the original and leaves the
    // original byte for byte.
    options.setProperty (iOutputOverwrite, "0", nullptr);
    editRack (rack, { { makeSample ("e/A.wav"), 0.0 } });
    EXPECT_EQ (md5Of (rack), original);
    EXPECT_TRUE (logText().contains ("Edited _bl Kit 1.2.adg\n"));

    options.setProperty (iOutputOverwrite, "1", nullptr);
    // Two edits in a row check that the second reads the first one's output; its pan of 1.0 is
    // what remains.
    editRack (rack, { { makeSample ("e/A.wav"), 0.0 } });
    editRack (rack, { { makeSample ("e/A.wav"), 1.0 } });

    auto edited = readRack (rack);
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (valueAt (branchList (*edited).front(), mixerPan), "1.0");
    // An edit written over the rack gets no prefix. The two entries counted next are this rack and
    // the prefixed one from the first edit.
    EXPECT_TRUE (logText().contains ("Edited Kit 1.2.adg\n"));
    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F (LiveDataTest, failedEditLeavesTheRackIntact)
{
    const auto rack = root.getChildFile ("Kit.adg");
    ASSERT_TRUE (defaultTemplate().copyFileTo (rack));
    const auto original = md5Of (rack);

    auto writer = makeWriter (rack, WriterContract::editMode);
    ASSERT_TRUE (writer->isValid());
    drawPad ({ makeSample ("f/A.wav"), 0.0 });
    writer->setParameters();

    {
        // Inside this scope writes fail as if the disk were full.
        const FileSizeLimit fullDisk (0);
        writer->save (true);
    }

    EXPECT_EQ (md5Of (rack), original);
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, "*.adg"), 1);
    // No hidden temporary file is left behind by the failed save.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST_F (LiveDataTest, kitMatchesTheReviewedGoldenFile)
{
    options.setProperty (iCopyLiveSamples, "1", nullptr);
    params->randomKitName = "amber brook";

    std::vector<Pad> pads;

    for (int i = 0; i < 16; ++i)
    {
        const auto folder = i < 8 ? juce::String ("Kicks") : juce::String ("Snares v2.0");
        const auto name = (i % 3 == 0 ? juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn ")) : juce::String ("Hit "))
                          + juce::String (i) + ".wav";
        // Pan, volume and release grow with the pad index, so each pad's values differ. Sample
        // lengths are 300 + 10 * pad frames.
        pads.push_back ({ makeSample (folder + "/" + name, 300 + 10 * i), i / 15.0, (i + 1) / 16.0, i / 20.0 });
    }

    pads[5].sample = juce::File();
    pads[12].sample = juce::File();

    const auto kit = writeKit (pads);
    // With numbering on and a random name set, the first kit is still named "001".
    ASSERT_EQ (kit.getFileName(), "001.adg");

    auto rack = readRack (kit);
    ASSERT_NE (rack, nullptr);
    const auto branches = branchList (*rack);
    ASSERT_EQ (branches.size(), 14u);

    // index steps through the fourteen remaining branches, while pad steps through all sixteen
    // pads.
    size_t index = 0;

    for (int pad = 0; pad < 16; ++pad)
    {
        const auto& p = pads[(size_t) pad];

        if (p.sample == juce::File())
            continue;

        SCOPED_TRACE (pad);
        auto* branch = branches[index++];
        auto* device = at (branch, simpler);
        // The float cast matches the single precision in which the writer stores pan.
        const auto pan = (double) (float) (2.0 * (p.pan - 0.5));
        const auto copy = librarySamples().getChildFile ("Beatloom").getChildFile (p.sample.getParentDirectory()
                              .getFileName()).getChildFile (p.sample.getFileName());

        EXPECT_EQ (valueAt (branch, { "ZoneSettings", "ReceivingNote" }), juce::String (92 - pad));
        EXPECT_DOUBLE_EQ (at (device, simplerPan)->getDoubleAttribute ("Value"), pan);
        EXPECT_DOUBLE_EQ (at (branch, mixerPan)->getDoubleAttribute ("Value"), pan);
        EXPECT_NEAR (at (device, volume)->getDoubleAttribute ("Value"), 20.0 * std::log10 (p.vol), 1.0e-9);
        EXPECT_NEAR (at (device, release)->getDoubleAttribute ("Value"), 2000.0 * p.rel, 1.0e-9);
        EXPECT_EQ (sampleValue (branch, "SampleEnd"), juce::String (300 + 10 * pad));
        EXPECT_EQ (sampleValue (branch, "Name"), p.sample.getFileNameWithoutExtension());
        EXPECT_EQ (valueAt (device, { "Globals", "PlaybackMode" }), "0");
        EXPECT_EQ (userLibrary().getChildFile (fileRefValue (branch, "RelativePath")), copy);
        EXPECT_EQ (fileRefValue (branch, "Path"), copy.getFullPathName());
        EXPECT_EQ (md5Of (copy), md5Of (p.sample));
    }

    // Compared with the sample dates and this run's folder taken out.
    auto lines = juce::StringArray::fromLines (utilities::ungzipToString (kit).replace ("\r\n", "\n")
                                                   .replace (root.getFullPathName(), "@ROOT@"));
    const juce::String dateKey ("<LastModDate Value=\"");

    for (auto& line : lines)
        if (const auto from = line.indexOf (dateKey); from >= 0)
            line = line.substring (0, from + dateKey.length()) + "@DATE@"
                   + line.substring (line.indexOfChar (from + dateKey.length(), '"'));

    ASSERT_TRUE (matchesGolden (lines.joinIntoString ("\n"), "live-kit.xml"));
}
