/*
 * Tests the Speedrum kit writer against small hand-written kits and the bundled default template.
 * Each test loads a kit through makeWriter and injects one pad's values with useSample. It then
 * calls setParameters for a pad index and inspects the writer's root tree, the samples placed by
 * putCopiesInPlace, or the file written by save. SetUp switches on pan, volume and release, sample
 * copying, sample processing, overwriting and numeric naming, so single tests turn one flag off to
 * watch its effect. The call order is always load, then setParameters per pad, then
 * putCopiesInPlace or save.
 */
#include "support/AudioFixtures.h"
#include "support/WriterFixture.h"

#include "model/SafeXml.h"
#include "model/staticIDs.h"
#include "writers/SpeedrumData.h"

namespace
{
    // Every value in this one-pad kit differs from what the writer injects: pan 0.25, volume -3.0,
    // release 0.7, plus a colour and a tune. That lets a test tell a value the writer left alone
    // from one it wrote. The empty Unique element shows whether unrelated siblings of Pads
    // survive.
    const char* const oneDistinctPadKit =
        R"(<Speedrum><Pads>)"
        R"(<Pad PadName="old" PlayMode="0" AmpEnvIsOn="0.0" AmpRelease="0.7" Colour="ff00ff00">)"
        R"(<Layer Volume="-3.0" Pan="0.25" SampleEndMarker="9.0" Checksum="abc" SampleFile="a.wav")"
        R"( SampleFileAbsolute="/a.wav" Tune="0.0"/></Pad>)"
        R"(</Pads><Unique/></Speedrum>)";

    // Builds a kit of count identical blank pads, each holding one Layer whose attributes are
    // empty or zero; a count of 0 gives an empty Pads list. Tests choose the count so that a given
    // pad index exists or not.
    juce::String kitWithPads (int count)
    {
        juce::String xml ("<Speedrum><Pads>");

        for (int i = 0; i < count; ++i)
            xml << R"(<Pad PadName="" PlayMode="1" AmpEnvIsOn="0.0" AmpRelease="0.0">)"
                << R"(<Layer Volume="0.0" Pan="0.0" SampleEndMarker="0.0" Checksum="" SampleFile="")"
                << R"( SampleFileAbsolute=""/></Pad>)";

        return xml + "</Pads></Speedrum>";
    }

    juce::File defaultTemplate()
    {
        // The path is resolved from the BEATLOOM_RESOURCES_DIR macro, so the test depends on the
        // resources being present at build time.
        return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates/Speedrum/000 Default Template.speedkit");
    }

    // An index past the last pad yields an invalid ValueTree rather than failing, so later
    // property reads come back empty.
    juce::ValueTree padOf (const juce::ValueTree& kit, int pad)
    {
        return kit.getChildWithName ("Pads").getChild (pad);
    }

    juce::ValueTree layerOf (const juce::ValueTree& kit, int pad)
    {
        return padOf (kit, pad).getChildWithName ("Layer");
    }

    // A file that is missing or does not parse gives an invalid tree, so checks against it fail on
    // content rather than crashing.
    juce::ValueTree readKit (const juce::File& file)
    {
        auto xml = SafeXml::parseFile (file);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    juce::String text (const juce::ValueTree& node, const juce::Identifier& name)
    {
        // Compares the stored text form, so tests pin exact spellings such as "1.0" versus "1".
        return node.getProperty (name).toString();
    }
}

class SpeedrumDataTests : public WriterFixture
{
protected:
    SpeedrumDataTests()
        : WriterFixture ("speedrum-tests", iOutputSpeedrum, Settings::minimal, "source", "out")
    {
    }

    void SetUp() override
    {
        // The base setup must run first; if it failed fatally, options are not touched.
        WriterFixture::SetUp();

        if (HasFatalFailure())
            return;

        for (const auto& flag : { iPanEnable, iVolEnable, iRelEnable, iCopySpeedrumSamples, iSamEnable,
                                  iOutputOverwrite, iNumeric })
            options.setProperty (flag, "1", nullptr);

        // Random naming is off, so numeric naming alone gives names such as "001.speedkit". The
        // "_bl " prefix is what edit tests expect on a non-overwriting copy, and factors of 1.0
        // make the volume and release scales neutral by default.
        options.setProperty (iRandomName, "0", nullptr);
        options.setProperty (iOutputPrepend, "_bl ", nullptr);
        setScale ("1.0", "1.0");
    }

    // The check is part of loading for this format: there is no init().
    std::unique_ptr<SpeedrumData> makeWriter (const juce::File& kit, int mode = WriterContract::createMode) const
    {
        // prepare runs before load, so the contract already carries the mode and kit file when
        // load reads and checks the kit.
        auto writer = std::make_unique<SpeedrumData>();
        prepare (writer->contract, mode, kit);
        writer->load (kit);
        return writer;
    }

    // The defaults give centre pan, full volume, release 0.5 and a 10 ms sample, stored as seconds
    // in params.
    void useSample (const juce::File& file, double pan = 0.5, double vol = 1.0, double rel = 0.5, double seconds = 0.01)
    {
        drawPad (file, pan, vol, rel);
        params->seconds = seconds;
    }
};

TEST_F (SpeedrumDataTests, RootNameMustMatchExactly)
{
    // Only the exact root name "Speedrum" is valid; lowercase, uppercase, another root, non-XML
    // text and a missing file all fail.
    struct Case { const char* xml; bool valid; };
    const Case cases[] = {
        { "<Speedrum><Pads/></Speedrum>", true },
        { "<speedrum><Pads/></speedrum>", false },
        { "<SPEEDRUM/>", false },
        { "<Kit/>", false },
        { "not xml at all", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        logger->clear();
        auto writer = makeWriter (writeText ("kit.speedkit", c.xml));

        // The log is captured after construction and before isValid(), so an unchanged log proves
        // isValid() only reports a result found during load.
        const auto logBefore = logText();
        EXPECT_EQ (writer->isValid(), c.valid);
        EXPECT_EQ (logText(), logBefore); // the check logs while loading, isValid() adds nothing
        EXPECT_EQ (logBefore.trim(), c.valid ? "Speedrum Template is valid xml" : "Speedrum Template is not Valid");
    }

    EXPECT_FALSE (makeWriter (root.getChildFile ("missing.speedkit"))->isValid());
}

TEST_F (SpeedrumDataTests, ValuesMapOntoSpeedrumScales)
{
    struct Case
    {
        double pan; const char* scaleVol; double vol; const char* scaleRel; double rel;
        double expectedPan, expectedVolume, expectedRelease;
    };

    // Expected values follow pan → 2·pan − 1, volume → 20·log10(vol · volume factor) held at -100
    // dB, and release → rel · release factor. For example, vol 0.5 gives ≈ -6.0206, vol 0.1 gives
    // -20, and factor 2 with vol 1 gives +6.0206. vol 0.00001 is exactly -100, and a zero or
    // negative product also lands on -100.
    const Case cases[] = {
        { 0.0,  "1.0", 1.0,     "1.0", 0.5, -1.0,  0.0,     0.5 },
        { 0.5,  "1.0", 0.5,     "2.0", 0.5,  0.0, -6.0206,  1.0 },
        { 1.0,  "1.0", 0.1,     "0.5", 1.0,  1.0, -20.0,    0.5 },
        { 0.25, "2.0", 1.0,     "1.0", 0.0, -0.5,  6.0206,  0.0 },
        { 0.5,  "1.0", 0.00001, "1.0", 0.5,  0.0, -100.0,   0.5 },
        { 0.5,  "1.0", 0.0,     "1.0", 0.5,  0.0, -100.0,   0.5 },
        { 0.5,  "0.0", 0.8,     "0.0", 0.5,  0.0, -100.0,   0.0 },
        { 0.5,  "-1.0", 0.8,    "1.0", 0.5,  0.0, -100.0,   0.5 },
        { 0.5,  nullptr, 0.8,   nullptr, 0.5, 0.0, -100.0,  0.0 }, // factors missing read as 0
    };

    const auto sample = makeSample ("Kicks/Kick.wav");
    const auto kit = writeText ("kit.speedkit", kitWithPads (1));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pan) + " " + juce::String (c.vol) + " " + juce::String (c.rel));
        // Clearing outputs each round means a case with null factors sees no scale at all, because
        // setScale is then skipped.
        outputs.removeAllProperties (nullptr);

        if (c.scaleVol != nullptr)
            setScale (c.scaleVol, c.scaleRel);

        useSample (sample, c.pan, c.vol, c.rel);
        auto writer = makeWriter (kit);
        // Index 0 targets the first pad; the tree is inspected in memory, without saving.
        writer->setParameters (options, 0);

        const auto layer = layerOf (writer->root, 0);
        EXPECT_NEAR (static_cast<double> (layer["Pan"]), c.expectedPan, 1.0e-9);
        EXPECT_NEAR (static_cast<double> (layer["Volume"]), c.expectedVolume, 1.0e-4);
        EXPECT_NEAR (static_cast<double> (padOf (writer->root, 0)["AmpRelease"]), c.expectedRelease, 1.0e-9);
    }
}

TEST_F (SpeedrumDataTests, SavedValuesUseTheFrameworkNumberTexts)
{
    // Volume 0.00001 lands on the -100 dB floor, pan 1.0 maps to 1.0, and 0.25 seconds becomes the
    // end marker.
    useSample (makeSample ("Kicks/Kick.wav"), 1.0, 0.00001, 0.0, 0.25);
    auto writer = makeWriter (writeText ("kit.speedkit", kitWithPads (2)));
    writer->setParameters (options, 0);
    writer->save();

    // Numeric naming with random names off gives "001.speedkit" in the kit folder.
    const auto saved = readKit (kitFolder().getChildFile ("001.speedkit"));
    const auto pad = padOf (saved, 0);
    const auto layer = layerOf (saved, 0);

    EXPECT_EQ (text (layer, "Volume"), "-100.0");
    EXPECT_EQ (text (layer, "Pan"), "1.0");
    EXPECT_EQ (text (layer, "SampleEndMarker"), "0.25");
    EXPECT_EQ (text (pad, "AmpEnvIsOn"), "1.0");
    EXPECT_EQ (text (pad, "AmpRelease"), "0.0");
    // Doubles are written with a decimal part ("1.0", "0.0") while PlayMode is written as the
    // integer "1".
    EXPECT_EQ (text (pad, "PlayMode"), "1");
    EXPECT_EQ (writer->savedName, "001.speedkit");
}

TEST_F (SpeedrumDataTests, OptionsGatePanVolumeAndReleaseButNotTheSamplePart)
{
    struct Case { const char* pan; const char* vol; const char* rel; };
    const Case cases[] = { { "0", "0", "0" }, { "1", "0", "0" }, { "0", "1", "0" }, { "0", "0", "1" }, { "1", "1", "1" } };

    const auto sample = makeSample ("Kicks/Kick.wav");
    const auto kit = writeText ("kit.speedkit", oneDistinctPadKit);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pan) + c.vol + c.rel);
        options.setProperty (iPanEnable, c.pan, nullptr);
        options.setProperty (iVolEnable, c.vol, nullptr);
        options.setProperty (iRelEnable, c.rel, nullptr);
        useSample (sample, 1.0, 1.0, 0.5, 0.01);

        auto writer = makeWriter (kit);
        writer->setParameters (options, 0);
        const auto pad = padOf (writer->root, 0);
        const auto layer = layerOf (writer->root, 0);

        // With an option off, the kit's own value stays: 0.25, -3.0 or 0.7. With it on, the
        // injected pan 1.0, volume 1.0 and release 0.5 become 1.0, 0.0 dB and 0.5.
        EXPECT_EQ (text (layer, "Pan"), juce::String (c.pan) == "1" ? "1.0" : "0.25");
        EXPECT_EQ (text (layer, "Volume"), juce::String (c.vol) == "1" ? "0.0" : "-3.0");
        EXPECT_EQ (text (pad, "AmpRelease"), juce::String (c.rel) == "1" ? "0.5" : "0.7");

        // These fields are written whatever the three options say. The pad is named after the
        // sample file without its extension, and Checksum is emptied. Colour and Tune, which the
        // writer does not set, keep the kit's values.
        EXPECT_EQ (text (pad, "PadName"), "Kick");
        EXPECT_EQ (text (pad, "PlayMode"), "1");
        EXPECT_EQ (text (pad, "AmpEnvIsOn"), "1.0");
        EXPECT_EQ (text (layer, "SampleEndMarker"), "0.01");
        EXPECT_EQ (text (layer, "Checksum"), "");
        EXPECT_EQ (text (layer, "SampleFile"), "Samples/Kicks/Kick.wav");
        EXPECT_EQ (text (pad, "Colour"), "ff00ff00");
        EXPECT_EQ (text (layer, "Tune"), "0.0");
    }
}

TEST_F (SpeedrumDataTests, SampleIsCopiedIntoTheKitOrReferredToWhereItIs)
{
    const auto sample = makeSample ("Kicks/Kick.wav");
    const auto copy = kitFolder().getChildFile ("Samples/Kicks/Kick.wav");

    struct Case { const char* copyOption; juce::String relative; juce::File absolute; };
    const Case cases[] = {
        { "1", "Samples/Kicks/Kick.wav", copy },
        { "0", "../../source/Kicks/Kick.wav", sample },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.copyOption);
        // Removing the kit folder each round keeps the copy made by the first case from satisfying
        // the second.
        kitFolder().deleteRecursively();
        options.setProperty (iCopySpeedrumSamples, c.copyOption, nullptr);
        useSample (sample);

        auto writer = makeWriter (writeText ("kit.speedkit", kitWithPads (1)));
        writer->setParameters (options, 0);
        // Copies are deferred: after setParameters no real file may exist at the copy's path yet,
        // though a symbolic link is tolerated.
        EXPECT_TRUE (! copy.existsAsFile() || copy.isSymbolicLink()) << "a copy is there before its kit";
        writer->contract.samples.putCopiesInPlace();

        const auto layer = layerOf (writer->root, 0);
        // Without copying, the relative path climbs two folders from the kit folder back to
        // root/source.
        EXPECT_EQ (text (layer, "SampleFile"), c.relative);
        EXPECT_EQ (text (layer, "SampleFileAbsolute"), c.absolute.getFullPathName());
        EXPECT_EQ (copy.existsAsFile(), juce::String (c.copyOption) == "1");
    }
}

TEST_F (SpeedrumDataTests, ExistingCopyIsReusedOnlyWhenItIsTheSameSample)
{
    const auto sample = makeSample ("Kicks/Kick.wav", 441);
    const auto destinationFolder = kitFolder().getChildFile ("Samples/Kicks");

    struct Case { int existingFrames; const char* expected; };
    // An existing Kick.wav with the same 441 frames is reused as is. One with 882 frames counts as
    // a different sample, so the new copy becomes "Kick (2).wav".
    const Case cases[] = { { 441, "Samples/Kicks/Kick.wav" }, { 882, "Samples/Kicks/Kick (2).wav" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.existingFrames);
        kitFolder().deleteRecursively();
        destinationFolder.createDirectory();
        const auto existing = destinationFolder.getChildFile ("Kick.wav");
        ASSERT_TRUE (AudioFixtures::writeWav (existing, 44100.0, 1, c.existingFrames));
        const auto existingBytes = existing.getSize();
        useSample (sample);

        auto writer = makeWriter (writeText ("kit.speedkit", kitWithPads (1)));
        writer->setParameters (options, 0);
        writer->contract.samples.putCopiesInPlace();

        EXPECT_EQ (text (layerOf (writer->root, 0), "SampleFile"), c.expected);
        EXPECT_TRUE (kitFolder().getChildFile (c.expected).existsAsFile());
        // The file already in place is never overwritten; its size stays the same in both cases.
        EXPECT_EQ (existing.getSize(), existingBytes);
    }
}

TEST_F (SpeedrumDataTests, ClearingAPadRemovesItsLayersButKeepsItsValues)
{
    auto writer = makeWriter (writeText ("kit.speedkit", oneDistinctPadKit));
    const auto before = padOf (writer->root, 0).createCopy();

    // Clearing drops the pad's child layers but keeps every pad property with its value. Index 5
    // is past the single pad and changes nothing.
    writer->clearPad (0);
    writer->clearPad (5); // no such pad: nothing happens

    const auto pad = padOf (writer->root, 0);
    EXPECT_EQ (pad.getNumChildren(), 0);
    EXPECT_EQ (pad.getNumProperties(), before.getNumProperties());

    for (int i = 0; i < before.getNumProperties(); ++i)
        EXPECT_EQ (pad.getProperty (before.getPropertyName (i)), before.getProperty (before.getPropertyName (i)));

    EXPECT_EQ (writer->root.getChildWithName ("Pads").getNumChildren(), 1);
    EXPECT_TRUE (logText().contains ("CLEARING EMPTY PAD"));
}

TEST_F (SpeedrumDataTests, APadTheKitLacksIsSkippedButItsSampleStillCopied)
{
    useSample (makeSample ("Kicks/Kick.wav"));
    auto writer = makeWriter (writeText ("kit.speedkit", kitWithPads (10)));
    const auto before = writer->root.createCopy();

    // Pad 12 is past the ten pads of this kit, so the tree must stay unchanged. Each field the
    // writer would set logs its own failure line, yet the sample is still queued and copied.
    writer->setParameters (options, 12);
    writer->contract.samples.putCopiesInPlace();

    EXPECT_TRUE (writer->root.isEquivalentTo (before));
    EXPECT_TRUE (kitFolder().getChildFile ("Samples/Kicks/Kick.wav").existsAsFile());

    for (const auto* line : { ">> Pan Failed", ">> Vol Failed", ">> Rel Failed", ">> Play Mode Failed",
                              ">> ENV On Failed", ">> Sample length Failed", ">> Sample Name Failed",
                              ">> Relative Sample Path Failed" })
        EXPECT_TRUE (logText().contains (line)) << line;
}

TEST_F (SpeedrumDataTests, EditWithoutSamplesChangesOnlyPanVolumeAndRelease)
{
    options.setProperty (iSamEnable, "0", nullptr);
    // With samples disabled, pan 0.0 must become "-1.0" and release 0.25 with factor 1 stays 0.25.
    // Volume 0.5 gives about -6.02 dB, which only needs to differ from the kit's -3.0. The
    // 3.0-second length must not reach the end marker.
    useSample (makeSample ("Kicks/Kick.wav"), 0.0, 0.5, 0.25, 3.0);
    const auto kit = writeText ("edit/kit.speedkit", oneDistinctPadKit);

    auto writer = makeWriter (kit, WriterContract::editMode);
    writer->setParameters (options, 0);
    writer->save();

    auto original = juce::ValueTree::fromXml (oneDistinctPadKit);
    auto edited = readKit (kit);

    EXPECT_EQ (text (layerOf (edited, 0), "Pan"), "-1.0");
    EXPECT_NE (text (layerOf (edited, 0), "Volume"), "-3.0");
    EXPECT_EQ (text (padOf (edited, 0), "AmpRelease"), "0.25");

    // Stripping the three edited properties from both trees lets isEquivalentTo prove that nothing
    // else changed: not the sample name, path, end marker, play mode or colour.
    for (auto* tree : { &original, &edited })
    {
        padOf (*tree, 0).removeProperty ("AmpRelease", nullptr);
        layerOf (*tree, 0).removeProperty ("Pan", nullptr);
        layerOf (*tree, 0).removeProperty ("Volume", nullptr);
    }

    EXPECT_TRUE (edited.isEquivalentTo (original));
    // With sample processing off, no Samples folder is created beside the edited kit.
    EXPECT_FALSE (kit.getSiblingFile ("Samples").exists());
    EXPECT_TRUE (logText().contains ("Sample Processing Disabled"));
}

TEST_F (SpeedrumDataTests, EditOverwritesOrWritesAPrefixedCopyBesideTheKit)
{
    struct Case { const char* overwrite; const char* target; };
    // Overwrite "1" writes back into kit.speedkit. Overwrite "0" writes a sibling named with the
    // "_bl " prefix from SetUp, and the source keeps its original text.
    const Case cases[] = { { "1", "kit.speedkit" }, { "0", "_bl kit.speedkit" } };

    const auto sample = makeSample ("Kicks/Kick.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.overwrite);
        root.getChildFile ("edit").deleteRecursively();
        const auto kit = writeText ("edit/kit.speedkit", kitWithPads (1));
        options.setProperty (iOutputOverwrite, c.overwrite, nullptr);
        useSample (sample);

        auto writer = makeWriter (kit, WriterContract::editMode);
        writer->setParameters (options, 0);
        writer->save();

        const auto target = kit.getSiblingFile (c.target);
        const auto layer = layerOf (readKit (target), 0);
        EXPECT_EQ (text (layer, "SampleFile"), "Samples/Kicks/Kick.wav");
        // In both cases the sample is copied into a Samples folder beside the edited kit, not into
        // an export folder.
        EXPECT_TRUE (kit.getSiblingFile ("Samples/Kicks/Kick.wav").existsAsFile());
        EXPECT_TRUE (logText().contains ("Edited " + target.getFileName()));

        if (target != kit)
        {
            EXPECT_EQ (kit.loadFileAsString(), kitWithPads (1));
        }
    }
}

TEST_F (SpeedrumDataTests, UnicodeAndSpacesSurviveInNamesAndPaths)
{
    const auto sample = makeSample (juce::CharPointer_UTF8 ("Dr\xc3\xbcms & Co/Sn\xc3\xa4re 01 \xe2\x9d\xa4.wav"));
    useSample (sample);

    auto writer = makeWriter (writeText ("kit.speedkit", kitWithPads (1)));
    // The collection name becomes the subfolder of exportFolder that receives the kit and its
    // samples; its non-ASCII characters must pass through unchanged.
    writer->contract.collection = juce::CharPointer_UTF8 ("K\xc3\xaft N\xc3\xa4me");
    writer->setParameters (options, 0);
    writer->save();

    const auto folder = exportFolder.getChildFile (writer->contract.collection);
    const auto saved = readKit (folder.getChildFile ("001.speedkit"));
    const auto relative = "Samples/" + sample.getParentDirectory().getFileName() + "/" + sample.getFileName();

    EXPECT_EQ (text (padOf (saved, 0), "PadName"), sample.getFileNameWithoutExtension());
    EXPECT_EQ (text (layerOf (saved, 0), "SampleFile"), relative);
    EXPECT_EQ (text (layerOf (saved, 0), "SampleFileAbsolute"), folder.getChildFile (relative).getFullPathName());
    EXPECT_TRUE (folder.getChildFile (relative).existsAsFile());
}

TEST_F (SpeedrumDataTests, DefaultTemplateKitMatchesTheReviewedFile)
{
    struct Pad { const char* sample; double pan, vol, rel, seconds, expectedVolume; };
    // Null samples mark pads to clear. expectedVolume is 20·log10(vol) with a volume factor of 1:
    // for example 0.25 → -12.0412, 0.9 → -0.9151, and 0.05 → -26.0206.
    const Pad pads[16] = {
        { "Kicks/Kick 1.wav",     0.0,  1.0,     0.25, 0.5,   0.0 },
        { "Snares/Snare.wav",     0.5,  0.5,     0.5,  0.25, -6.0206 },
        { "Hats/H\xc3\xa4t \xc3\x96pen.wav", 1.0, 0.1, 1.0, 1.5, -20.0 },
        { nullptr,                0.0,  0.0,     0.0,  0.0,   0.0 },
        { "Kicks/Kick 1.wav",     0.25, 0.00001, 0.0,  0.5, -100.0 },
        { "Snares/Snare.wav",     0.75, 0.25,    0.1,  0.25, -12.0412 },
        { "Hats/H\xc3\xa4t \xc3\x96pen.wav", 0.5, 0.75, 0.2, 1.5, -2.4988 },
        { "Kicks/Kick 1.wav",     0.1,  0.9,     0.3,  0.5,  -0.9151 },
        { "Snares/Snare.wav",     0.9,  0.3,     0.4,  0.25, -10.4576 },
        { "Hats/H\xc3\xa4t \xc3\x96pen.wav", 0.2, 0.2, 0.6, 1.5, -13.9794 },
        { "Kicks/Kick 1.wav",     0.8,  0.6,     0.7,  0.5,  -4.4370 },
        { nullptr,                0.0,  0.0,     0.0,  0.0,   0.0 },
        { "Snares/Snare.wav",     0.3,  0.4,     0.8,  0.25, -7.9588 },
        { "Hats/H\xc3\xa4t \xc3\x96pen.wav", 0.7, 0.7, 0.9, 1.5, -3.0980 },
        { "Kicks/Kick 1.wav",     0.4,  0.8,     0.05, 0.5,  -1.9382 },
        { "Snares/Snare.wav",     0.6,  0.05,    0.15, 0.25, -26.0206 },
    };

    // Only the release factor is raised to 2.0, so every saved AmpRelease is twice the injected
    // release while pan and volume are unscaled.
    outputs.setProperty (iScaleRel, "2.0", nullptr);
    auto writer = makeWriter (defaultTemplate());
    ASSERT_TRUE (writer->isValid());

    for (int i = 0; i < 16; ++i)
    {
        if (pads[i].sample == nullptr)
        {
            writer->clearPad (i);
            continue;
        }

        const auto sample = samples.getChildFile (juce::CharPointer_UTF8 (pads[i].sample));

        // Samples recur across pads, so each file is created once and reused.
        if (! sample.existsAsFile())
            makeSample (juce::CharPointer_UTF8 (pads[i].sample));

        useSample (sample, pads[i].pan, pads[i].vol, pads[i].rel, pads[i].seconds);
        writer->setParameters (options, i);
    }

    writer->save();
    const auto kitFile = kitFolder().getChildFile ("001.speedkit");
    ASSERT_TRUE (kitFile.existsAsFile());

    // The temporary root path differs per run, so it is replaced by a fixed token before comparing
    // with the golden text.
    const auto actual = kitFile.loadFileAsString().replace (root.getFullPathName(), "@TEMP@");
    EXPECT_TRUE (matchesGolden (actual, "speedrum-kit.xml"));

    // Read back every pad against what was injected.
    const auto saved = readKit (kitFile);
    // Template pad 20 is never written by this test, so it serves as the reference for untouched
    // pads. Pads 16–31 and the two cleared pads are expected to equal it.
    const auto blank = padOf (readKit (defaultTemplate()), 20);

    for (int i = 0; i < 32; ++i)
    {
        SCOPED_TRACE (i);
        const auto pad = padOf (saved, i);
        ASSERT_TRUE (pad.isValid());

        if (i >= 16 || pads[i].sample == nullptr)
        {
            EXPECT_TRUE (pad.isEquivalentTo (blank));
            continue;
        }

        const auto relative = "Samples/" + juce::String (juce::CharPointer_UTF8 (pads[i].sample));
        const auto layer = pad.getChildWithName ("Layer");

        EXPECT_EQ (text (pad, "PadName"), juce::File (relative).getFileNameWithoutExtension());
        EXPECT_EQ (text (pad, "PlayMode"), "1");
        EXPECT_EQ (text (pad, "AmpEnvIsOn"), "1.0");
        // Pan follows 2·pan − 1, for example 0.75 → 0.5; release is doubled by the factor set
        // above.
        EXPECT_NEAR (text (pad, "AmpRelease").getDoubleValue(), 2.0 * pads[i].rel, 1.0e-9);
        EXPECT_NEAR (text (layer, "Pan").getDoubleValue(), 2.0 * pads[i].pan - 1.0, 1.0e-9);
        EXPECT_NEAR (text (layer, "Volume").getDoubleValue(), pads[i].expectedVolume, 1.0e-4);
        EXPECT_NEAR (text (layer, "SampleEndMarker").getDoubleValue(), pads[i].seconds, 1.0e-9);
        EXPECT_EQ (text (layer, "Checksum"), "");
        EXPECT_EQ (text (layer, "SampleFile"), relative);
        EXPECT_EQ (text (layer, "SampleFileAbsolute"), kitFolder().getChildFile (relative).getFullPathName());
        EXPECT_TRUE (kitFolder().getChildFile (relative).existsAsFile());
        // Each written pad must hold exactly one child, the Layer.
        EXPECT_EQ (pad.getNumChildren(), 1);
    }

    // The template's Unique element must survive loading, editing and saving.
    EXPECT_TRUE (saved.getChildWithName ("Unique").isValid());
}
