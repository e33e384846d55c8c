/*
 * Tests for the MPC program writer. Each test builds a small drum program as XML and writes it to
 * disk. It loads that file into a writer prepared the way the engine prepares one, writes one or
 * more pads, and checks the element texts, the sample files copied or converted beside the
 * program, the log, and the texts shown to the user. The fixture draws a 441-frame mono Kick onto
 * a pad with pan 0.25, volume 0.5, release 0.125 and trigger mode 2, and most expected values come
 * from those numbers. A writer is driven in this order: prepare, load, init, setParameters per pad
 * with nextPad between pads, then save.
 */
#include "support/AudioFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/ShownTexts.h"
#include "support/WriterFixture.h"

#include "model/staticIDs.h"
#include "writers/MpcData.h"

#include <functional>

namespace
{
    // A small program in the shape the writer walks: every Instrument with its own Pan,
    // Volume, VolumeRelease and TriggerMode and two layers.
    std::unique_ptr<juce::XmlElement> makeProgram (int numInstruments, const juce::String& rootTag = "MPCVObject")
    {
        juce::String text;
        // The root tag is a parameter so the template check can be tried against roots of other
        // names and cases.
        text << "<" << rootTag << "><Version><File_Version>2.1</File_Version></Version>"
             << "<Program type=\"Drum\"><ProgramName>Template</ProgramName><Instruments>";

        // Instruments are numbered from 1. Layer 2 carries its own SampleName "Other" and SliceEnd
        // 7 so tests can see that only layer 1 is rewritten.
        for (int i = 1; i <= numInstruments; ++i)
            text << "<Instrument number=\"" << i << "\"><Volume>0.707946</Volume><Pan>0.5</Pan>"
                 << "<TriggerMode>0</TriggerMode><VolumeRelease>0.0</VolumeRelease><Layers>"
                 << "<Layer number=\"1\"><Volume>1.0</Volume><Pan>0.5</Pan><SampleName/><SliceEnd>0</SliceEnd></Layer>"
                 << "<Layer number=\"2\"><SampleName>Other</SampleName><SliceEnd>7</SliceEnd></Layer>"
                 << "</Layers></Instrument>";

        text << "</Instruments></Program></" << rootTag << ">";
        return juce::XmlDocument::parse (text);
    }

    // Each step takes the first child of that name. Once a step finds nothing, every later step
    // keeps nullptr, so a partly wrong path gives nullptr rather than a crash.
    juce::XmlElement* child (juce::XmlElement* parent, const juce::String& path)
    {
        for (const auto& name : juce::StringArray::fromTokens (path, "/", {}))
            parent = parent == nullptr ? nullptr : parent->getChildByName (name);

        // A path with no tokens returns the starting element itself.
        return parent;
    }

    juce::String text (juce::XmlElement* parent, const juce::String& path)
    {
        auto* element = child (parent, path);
        // "<missing>" tells an absent element apart from a present but empty one, whose sub-text
        // is "". Test 373 uses this to show that no SampleFile element is added.
        return element == nullptr ? juce::String ("<missing>") : element->getAllSubText();
    }

    juce::XmlElement* firstInstrument (juce::XmlElement& program)
    {
        // The first Instrument only; nullptr if Program or Instruments is absent.
        return child (&program, "Program/Instruments/Instrument");
    }

    class MpcDataTest : public WriterFixture
    {
    protected:
        MpcDataTest()
            : WriterFixture ("mpcdata", iOutputMpc, Settings::validated, "source", "export")
        {
            // Set in the constructor so it is already in place when the base fixture's SetUp runs.
            collection = "Kit";
        }

        void SetUp() override
        {
            WriterFixture::SetUp();

            // Stops here if the base setup failed fatally, so no sample or pad is made on a broken
            // fixture.
            if (HasFatalFailure())
                return;

            // The logger's displayText is made to refer to a value holding this object, so
            // whatever the writer shows to the user collects in shown->shown for the tests to
            // read.
            shown = new ShownTexts();
            logger->displayText.referTo (juce::Value (shown.get()));

            sample = samples.getChildFile ("Kick.wav");
            // 441 frames at 44100 Hz, mono: the length that SliceEnd is expected to hold as "441".
            ASSERT_TRUE (AudioFixtures::writeWav (sample, 44100.0, 1, 441));

            // Pan 0.25, volume 0.5 and release 0.125 are the values the tests expect in Pan,
            // Volume and VolumeRelease when those options are on.
            drawPad (sample, 0.25, 0.5, 0.125);
            params->triggerMode = 2;
            params->lengthInSamples = 441;
            // The kit name behind the created program's file name, as in "001 amber brook.xpm".
            params->randomKitName = "amber brook";
        }

        juce::File writeProgram (const juce::XmlElement& program, const juce::String& name = "Program.xpm")
        {
            const auto file = root.getChildFile (name);
            // EXPECT rather than ASSERT, so a failed write is reported but the file is still
            // returned.
            EXPECT_TRUE (program.writeTo (file));
            return file;
        }

        // A writer on the program file, prepared as the engine prepares one, after init().
        std::unique_ptr<MpcData> makeWriter (const juce::File& programFile, int mode = WriterContract::createMode)
        {
            auto writer = std::make_unique<MpcData>();
            // The contract is prepared before load and init, in the order the writer is used
            // outside the tests.
            prepare (writer->contract, mode, programFile);
            writer->load (programFile);
            writer->init();
            return writer;
        }

        // One pad written into the first Instrument of a fresh writer on the program.
        std::unique_ptr<MpcData> writeFirstPad (const juce::XmlElement& program, int mode = WriterContract::createMode)
        {
            // The program goes to disk first, so the writer works on its own parsed copy; tests
            // must read results through writer->program, not the element they built.
            auto writer = makeWriter (writeProgram (program), mode);
            EXPECT_TRUE (writer->isValid());
            // setParameters writes the current pad into the current Instrument and handles its
            // sample.
            writer->setParameters (options);

            // As the program is about to go in place: its copies are there from then on.
            writer->contract.samples.putCopiesInPlace();
            return writer;
        }

        juce::File sample;
        juce::ReferenceCountedObjectPtr<ShownTexts> shown;
    };
}

// The root tag is matched without regard to case. At least sixteen instruments are needed (128
// pass, 15 fail). Program and Instruments must be present and the first pad element must be an
// Instrument, but its siblings may have any name.
TEST_F (MpcDataTest, templateNeedsItsRootProgramAndSixteenPadElements)
{
    using Change = std::function<void (juce::XmlElement&)>;

    struct Case
    {
        const char* name;
        const char* rootTag;
        int instruments;
        Change change;
        bool parsed, valid;
    };

    // Builds a case's change that renames the element at a path. Every path used below exists in
    // the built program.
    const auto rename = [] (const juce::String& path, const juce::String& newName) -> Change
    {
        // Captures by value, so the path and the new name outlive the call to rename.
        return [=] (juce::XmlElement& program) { child (&program, path)->setTagName (newName); };
    };

    // "another root" is well-formed XML, yet its "parsed" is false: the valid-xml log line appears
    // only once the root tag matches.
    const Case cases[] = {
        { "sixteen instruments", "MPCVObject", 16, {}, true, true },
        { "root in lower case", "mpcvobject", 16, {}, true, true },
        { "root in upper case, 128 instruments", "MPCVOBJECT", 128, {}, true, true },
        { "another root", "MPCObject", 16, {}, false, false },
        { "fifteen instruments", "MPCVObject", 15, {}, true, false },
        { "no Program", "MPCVObject", 16, rename ("Program", "Programs"), true, false },
        { "no Instruments", "MPCVObject", 16, rename ("Program/Instruments", "Instrument"), true, false },
        { "first pad element is no Instrument", "MPCVObject", 16,
          rename ("Program/Instruments/Instrument", "Spare"), true, false },
        { "fifteen siblings of any name after the first Instrument", "MPCVObject", 16, [] (juce::XmlElement& program)
          {
              // Renames every sibling after the first Instrument, so sixteen pad elements remain
              // but only one is an Instrument.
              for (auto* e = firstInstrument (program)->getNextElement(); e != nullptr; e = e->getNextElement())
                  e->setTagName ("Spare");
          }, true, true }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case so logText holds only this writer's lines.
        logger->clear();

        auto program = makeProgram (c.instruments, c.rootTag);

        if (c.change)
            c.change (*program);

        auto writer = makeWriter (writeProgram (*program));
        EXPECT_EQ (writer->isValid(), c.valid);
        // The valid-xml line, when present, comes first, followed by exactly one verdict line.
        EXPECT_EQ (logText(), juce::String (c.parsed ? "MPC Template is valid xml\n" : "")
                                  + (c.valid ? "MPC XML VALID\n" : "INVALID MPC DATA\n"));
    }
}

TEST_F (MpcDataTest, unreadableTemplateIsInvalidWithoutTheXmlLine)
{
    const auto file = root.getChildFile ("Broken.xpm");
    // Unclosed elements, so the text does not parse and only the verdict line is logged.
    ASSERT_TRUE (file.replaceWithText ("<MPCVObject><Program>"));

    auto writer = makeWriter (file);
    EXPECT_FALSE (writer->isValid());
    EXPECT_EQ (logText(), "INVALID MPC DATA\n");
}

TEST_F (MpcDataTest, optionsSwitchPanVolumeAndReleaseOnAndOff)
{
    struct Case
    {
        bool pan, vol, rel;
    };

    // All on, all off, and each option alone, to show that each option controls only its own
    // element.
    const Case cases[] = { { true, true, true }, { false, false, false }, { true, false, false },
                           { false, true, false }, { false, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("pan ") + (c.pan ? "on" : "off") + ", vol " + (c.vol ? "on" : "off")
                      + ", rel " + (c.rel ? "on" : "off"));
        logger->clear();
        // Options are stored as the strings "1" and "0".
        options.setProperty (iPanEnable, c.pan ? "1" : "0", nullptr);
        options.setProperty (iVolEnable, c.vol ? "1" : "0", nullptr);
        options.setProperty (iRelEnable, c.rel ? "1" : "0", nullptr);

        // A fresh program for each case, so earlier writes do not carry over.
        auto writer = writeFirstPad (*makeProgram (16));
        auto* instrument = firstInstrument (*writer->program);

        // With an option off, the template's own value is left in place: 0.5, 0.707946 and 0.0.
        EXPECT_EQ (text (instrument, "Pan"), c.pan ? "0.25" : "0.5");
        EXPECT_EQ (text (instrument, "Volume"), c.vol ? "0.5" : "0.707946");
        EXPECT_EQ (text (instrument, "VolumeRelease"), c.rel ? "0.125" : "0.0");
        // The newlines on both sides match whole log lines only.
        EXPECT_EQ (logText().contains ("\nPan Success\n"), c.pan);
        EXPECT_EQ (logText().contains ("\nVol Success\n"), c.vol);
        EXPECT_EQ (logText().contains ("\nRel Success\n"), c.rel);

        // The sample part does not depend on these options, nor do the layers' own values.
        EXPECT_EQ (text (instrument, "Layers/Layer/SampleName"), "Kick");
        // The layer's own Pan and Volume are not touched by the instrument-level options.
        EXPECT_EQ (text (instrument, "Layers/Layer/Pan"), "0.5");
        EXPECT_EQ (text (instrument, "Layers/Layer/Volume"), "1.0");
    }
}

// The written volume is vol times scaleVol and the release is rel times scaleRel: 0.3 × 0.5 gives
// "0.15" and 0.2 × 4 gives "0.8". A factor missing from the settings acts as 0, so the last case
// gives "0" for both.
TEST_F (MpcDataTest, scaleFactorsMultiplyVolumeAndRelease)
{
    struct Case
    {
        const char* scaleVol;
        const char* scaleRel;
        double vol, rel;
        const char* volume;
        const char* release;
    };

    // nullptr: the factor is missing from the settings.
    const Case cases[] = { { "1.0", "1.0", 0.5, 0.25, "0.5", "0.25" },
                           { "0.0", "1.0", 0.8, 0.3, "0", "0.3" },
                           { "1.0", "2.0", 0.5, 0.25, "0.5", "0.5" },
                           { "0.5", "4", 0.3, 0.2, "0.15", "0.8" },
                           { nullptr, nullptr, 0.5, 0.25, "0", "0" } };

    // The MPC output's node under the settings' outputs, which holds the two factors.
    auto factors = settings.getChildWithName (iOutputs).getChildWithName (iOutputMpc);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("scaleVol ") + (c.scaleVol != nullptr ? c.scaleVol : "missing"));

        // Each case either sets a factor or removes it, so a factor from an earlier case never
        // lingers.
        for (const auto& [factor, value] : { std::pair { iScaleVol, c.scaleVol }, std::pair { iScaleRel, c.scaleRel } })
        {
            if (value != nullptr)
                factors.setProperty (factor, value, nullptr);
            else
                factors.removeProperty (factor, nullptr);
        }

        // The pad's raw values, before scaling.
        params->vol = c.vol;
        params->rel = c.rel;

        auto writer = writeFirstPad (*makeProgram (16));
        auto* instrument = firstInstrument (*writer->program);
        EXPECT_EQ (text (instrument, "Volume"), c.volume);
        EXPECT_EQ (text (instrument, "VolumeRelease"), c.release);
        // Pan is written as drawn, whatever the factors are.
        EXPECT_EQ (text (instrument, "Pan"), "0.25") << "pan has no factor";
    }
}

TEST_F (MpcDataTest, missingElementIsReportedAndTheOtherPartsAreStillWritten)
{
    struct Case
    {
        const char* removed;
        const char* failure;
    };

    // Removing the whole Layers element reports the same failure as removing its SampleName.
    const Case cases[] = { { "Pan", ">> Pan Failed" },
                           { "Volume", ">> Vol Failed" },
                           { "VolumeRelease", ">> Rel Failed" },
                           { "TriggerMode", ">> Trigger Mode Failed" },
                           { "Layers/Layer/SliceEnd", ">> Sample length Failed" },
                           { "Layers/Layer/SampleName", ">> Sample Name 1 Failed" },
                           { "Layers", ">> Sample Name 1 Failed" } };

    // The values each part writes when its element is there, taken from the fixture's pad.
    const std::pair<const char*, const char*> written[] = { { "Pan", "0.25" },
                                                            { "Volume", "0.5" },
                                                            { "VolumeRelease", "0.125" },
                                                            { "TriggerMode", "2" },
                                                            { "Layers/Layer/SliceEnd", "441" },
                                                            { "Layers/Layer/SampleName", "Kick" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.removed);
        logger->clear();

        auto program = makeProgram (16);
        auto* instrument = firstInstrument (*program);
        const juce::String removed (c.removed);
        // A nested path's parent is the element above its last step, for example "Layers/Layer"
        // for "Layers/Layer/SliceEnd"; a top-level name's parent is the Instrument.
        auto* parent = removed.containsChar ('/') ? child (instrument, removed.upToLastOccurrenceOf ("/", false, false))
                                                  : instrument;
        // Passing true also deletes the removed element.
        parent->removeChildElement (child (instrument, removed), true);

        auto writer = writeFirstPad (*program);
        // Fetched again from the writer's own parsed copy, which is where the writes land.
        instrument = firstInstrument (*writer->program);
        EXPECT_TRUE (logText().contains ("\n" + juce::String (c.failure) + "\n")) << logText();

        for (const auto& [path, value] : written)
        {
            // Paths under the removed one are skipped. So are paths that merely share its prefix:
            // removing "Volume" also skips the check on "VolumeRelease", and removing "Layers"
            // skips both layer paths.
            if (! juce::String (path).startsWith (c.removed))
            {
                EXPECT_EQ (text (instrument, path), value) << path;
            }
        }

        // The sample is still copied into the kit folder when one of the pad's parts fails.
        EXPECT_TRUE (kitFolder().getChildFile ("Kick.wav").existsAsFile());
    }
}

TEST_F (MpcDataTest, samplePartNamesMeasuresAndCopiesTheSample)
{
    auto program = makeProgram (16);
    // Gives layer 1 an old name, which the new sample's name must replace.
    child (firstInstrument (*program), "Layers/Layer/SampleName")->addTextElement ("Old Name");

    auto writer = writeFirstPad (*program);
    auto* instrument = firstInstrument (*writer->program);

    // The name always follows the sample, so name, length and copied file agree.
    EXPECT_EQ (text (instrument, "Layers/Layer/SampleName"), "Kick");
    // Trigger mode and length come from params: 2 and 441.
    EXPECT_EQ (text (instrument, "Layers/Layer/SliceEnd"), "441");
    EXPECT_EQ (text (instrument, "TriggerMode"), "2");
    EXPECT_EQ (text (instrument, "Layers/Layer/SampleFile"), "<missing>");
    // Layer 2 of the written program must match layer 2 of the built one exactly, attribute order
    // included, since false does not ignore it.
    EXPECT_TRUE (child (instrument, "Layers")->getChildElement (1)->isEquivalentTo (
                     child (firstInstrument (*program), "Layers")->getChildElement (1), false));
    // A WAV source is copied byte for byte.
    EXPECT_TRUE (kitFolder().getChildFile ("Kick.wav").hasIdenticalContentTo (sample));

    // The whole tail of the log in order, from the start marker through each part to the copy's
    // destination and the completion line.
    const auto expected = "\n------------------------\nProcessing MPC\nPan Success\nVol Success\nRel Success\n"
                          "Sample Processing Enabled\nTrigger Mode Success\nSample Length Success\n"
                          "Sample Name Success\nSample Destination path: "
                        + kitFolder().getChildFile ("Kick.wav").getFullPathName()
                        + "\nSample doesn't exist - Copied Succesfully for MPC\n\nMPC Complete\n";
    EXPECT_TRUE (logText().endsWith (expected)) << logText();

    // The next pad goes to the next Instrument.
    const auto snare = samples.getChildFile ("Snare.wav");
    // A 200-frame Snare, so its SliceEnd differs from the Kick's.
    ASSERT_TRUE (AudioFixtures::writeWav (snare, 44100.0, 1, 200));
    drawSample (snare);
    params->lengthInSamples = 200;

    // nextPad moves to the following Instrument. The setParameters after it writes there and
    // leaves the first Instrument's Kick as it was.
    writer->nextPad();
    writer->setParameters (options);
    EXPECT_EQ (text (instrument->getNextElement(), "Layers/Layer/SampleName"), "Snare");
    EXPECT_EQ (text (instrument->getNextElement(), "Layers/Layer/SliceEnd"), "200");
    EXPECT_EQ (text (instrument, "Layers/Layer/SampleName"), "Kick");
}

TEST_F (MpcDataTest, takenSampleNameIsReusedOnlyForTheSameSample)
{
    // A different file with the same name: 300 frames, so its content differs from the fixture's
    // Kick.
    const auto other = root.getChildFile ("other/Kick.wav");
    ASSERT_TRUE (AudioFixtures::writeWav (other, 44100.0, 1, 300));

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, juce::File>> alreadyThere;
        const char* sampleName;
        const char* logLine;
    };

    // A file already in place with identical content is reused without copying. Different content
    // pushes the copy to the next free number, "Kick (2)" and then "Kick (3)". A match under a
    // numbered name is found and reused as well.
    const Case cases[] = {
        { "same sample there", { { "Kick.wav", sample } }, "Kick", "Sample already exists no need for copy" },
        { "another sample there", { { "Kick.wav", other } }, "Kick (2)",
          "Sample doesn't exist - Copied Succesfully for MPC" },
        { "two other samples there", { { "Kick.wav", other }, { "Kick (2).wav", other } }, "Kick (3)",
          "Sample doesn't exist - Copied Succesfully for MPC" },
        { "the same sample under the second name", { { "Kick.wav", other }, { "Kick (2).wav", sample } }, "Kick (2)",
          "Sample already exists no need for copy" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        logger->clear();
        // A fresh kit folder for each case, holding only that case's seeded files.
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());

        for (const auto& [name, source] : c.alreadyThere)
            ASSERT_TRUE (source.copyFileTo (kitFolder().getChildFile (name)));

        auto writer = writeFirstPad (*makeProgram (16));
        const juce::String sampleName (c.sampleName);
        EXPECT_EQ (text (firstInstrument (*writer->program), "Layers/Layer/SampleName"), sampleName);
        // Whichever name is chosen, the file under it holds the fixture's sample.
        EXPECT_TRUE (kitFolder().getChildFile (sampleName + ".wav").hasIdenticalContentTo (sample));
        EXPECT_TRUE (logText().contains ("\n" + juce::String (c.logLine) + "\n")) << logText();

        // Files that were already there are never overwritten.
        for (const auto& [name, source] : c.alreadyThere)
            EXPECT_TRUE (kitFolder().getChildFile (name).hasIdenticalContentTo (source)) << name << " kept";
    }
}

TEST_F (MpcDataTest, numberedCopyKeepsTheWholeSampleName)
{
    // Ten characters repeated fifteen times gives a 150-character stem, so a numbered suffix must
    // not cut the name short.
    const auto longStem = juce::String::repeatedString ("Long Kick ", 15);

    // Punctuation such as "#", "," ";" and "@" must survive into the numbered name unchanged.
    for (const auto& stem : { juce::String ("Kick #1, hard; @home"), longStem })
    {
        SCOPED_TRACE (stem);
        kitFolder().deleteRecursively();
        ASSERT_TRUE (kitFolder().createDirectory());

        const auto source = root.getChildFile ("named/" + stem + ".wav");
        ASSERT_TRUE (AudioFixtures::writeWav (source, 44100.0, 1, 441));
        drawSample (source);

        // Both names are taken by other samples, so the copy must go to the third.
        for (const auto& taken : { stem + ".wav", stem + " (2).wav" })
            ASSERT_TRUE (AudioFixtures::writeWav (kitFolder().getChildFile (taken), 44100.0, 1, 100));

        auto writer = writeFirstPad (*makeProgram (16));
        // The third name, " (3)", because the stem itself and " (2)" both hold other audio.
        EXPECT_EQ (text (firstInstrument (*writer->program), "Layers/Layer/SampleName"), stem + " (3)");
        EXPECT_TRUE (kitFolder().getChildFile (stem + " (3).wav").hasIdenticalContentTo (source));
    }
}

TEST_F (MpcDataTest, sampleNameLikeAHomePathIsCopiedIntoTheKitFolder)
{
    const auto source = root.getChildFile ("named/~Kick.wav");
    ASSERT_TRUE (AudioFixtures::writeWav (source, 44100.0, 1, 441));
    drawSample (source);

    // A name starting with "~" must not be read as a home path; a copy in the working directory
    // would show that it was.
    const auto strayCopy = juce::File::getCurrentWorkingDirectory().getChildFile ("~Kick.wav");
    // Noted beforehand, so a file already there is not blamed on this writer.
    const auto strayExisted = strayCopy.exists();

    auto writer = writeFirstPad (*makeProgram (16));

    if (! strayExisted && strayCopy.exists())
    {
        // Removes the stray copy so it does not affect later runs.
        strayCopy.deleteFile();
        ADD_FAILURE() << "copied outside the kit folder";
    }

    const auto name = text (firstInstrument (*writer->program), "Layers/Layer/SampleName");
    const auto copies = kitFolder().findChildFiles (juce::File::findFiles, false, "*.wav");

    // Exactly one WAV in the kit folder, named after the pad's SampleName.
    ASSERT_EQ (copies.size(), 1);
    EXPECT_EQ (copies[0].getFileNameWithoutExtension(), name);
    EXPECT_TRUE (copies[0].hasIdenticalContentTo (source));
}

TEST_F (MpcDataTest, aWavGoesBesideTheProgramWhereItsSampleNameFindsIt)
{
    // The sampler opens "<SampleName>.wav"; ".wav" is a name that is all extension, no file name
    // keeps a control character, and an element's text of white space alone is lost when read.
    // Names of the most bytes a file system takes leave no room for a longer temporary name.
    const std::string longest (251, 'k');
    // The extension is dropped without regard to case, and a trailing space is kept. A name that
    // is all extension stays ".wav". A name of control characters or spaces alone becomes "_". An
    // AIFF of the longest stem gets the same stem as its WAV.
    const std::pair<std::string, std::string> cases[] = { { "Hat.wav", "Hat" }, { "Kick.WAV", "Kick" },
                                                          { "Kick .wav", "Kick " }, { ".wav", ".wav" },
                                                          { "\x01\r.wav", "_" }, { "  .wav", "_" },
                                                          { longest + ".wav", longest },
                                                          { longest + ".aif", longest } };

    for (const auto& [fileName, sampleName] : cases)
    {
        SCOPED_TRACE (fileName);
        kitFolder().deleteRecursively();
        const auto source = makeSample ("named/" + fileName);
        drawSample (source);

        auto writer = writeFirstPad (*makeProgram (16));
        const auto name = text (firstInstrument (*writer->program), "Layers/Layer/SampleName");
        EXPECT_EQ (name, juce::String (sampleName));

        // An AIFF goes as a WAV of the same audio.
        const auto placed = kitFolder().getChildFile (name + ".wav");
        // A WAV source is compared byte for byte; a converted AIFF is only checked to exist.
        EXPECT_TRUE (source.hasFileExtension ("wav") ? placed.hasIdenticalContentTo (source) : placed.existsAsFile());
    }
}

TEST_F (MpcDataTest, otherFormatsGoBesideTheProgramAsWavOfTheSameAudio)
{
    // Rate, channels, frames, bit depth and every sample value of a file against another.
    const auto sameAudio = [] (const juce::File& wav, const juce::File& source) -> ::testing::AssertionResult
    {
        // Basic formats are enough to read both WAV and AIFF.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> a (formats.createReaderFor (wav));
        const std::unique_ptr<juce::AudioFormatReader> b (formats.createReaderFor (source));

        // The copy must open as a WAV, not merely carry the extension.
        if (a == nullptr || b == nullptr || a->getFormatName() != "WAV file")
            return ::testing::AssertionFailure() << wav.getFileName() << " is not a readable WAV";

        // Layout is compared first, so the frame count read below is the same for both files.
        if (a->sampleRate != b->sampleRate || a->numChannels != b->numChannels
            || a->lengthInSamples != b->lengthInSamples || a->bitsPerSample != b->bitsPerSample)
            return ::testing::AssertionFailure() << "layout differs";

        const auto frames = (int) a->lengthInSamples;
        juce::AudioBuffer<float> x ((int) a->numChannels, frames), y ((int) b->numChannels, frames);
        // Both files are read in full into float buffers, then compared sample by sample with
        // exact equality.
        a->read (&x, 0, frames, 0, true, true);
        b->read (&y, 0, frames, 0, true, true);

        for (int channel = 0; channel < x.getNumChannels(); ++channel)
            for (int i = 0; i < frames; ++i)
                if (x.getSample (channel, i) != y.getSample (channel, i))
                    return ::testing::AssertionFailure() << "audio differs at " << i;

        return ::testing::AssertionSuccess();
    };

    const auto kick = samples.getChildFile ("Kicks/Kick.aif");
    const auto otherKick = samples.getChildFile ("More/Kick.aiff");
    // A 48 kHz, stereo, 1234-frame, 24-bit AIFF, so rate, channels, length and depth must all
    // carry through the conversion.
    ASSERT_TRUE (AudioFixtures::write (kick, AudioFixtures::Kind::aiff, 48000.0, 2, 1234, 24));
    // A different Kick, at 22050 Hz, mono and 500 frames, that must not be taken for the first
    // one.
    ASSERT_TRUE (AudioFixtures::writeAiff (otherKick, 22050.0, 1, 500));

    // A sample named .wav that holds AIFF data.
    const auto snareAudio = samples.getChildFile ("Snares/Snare.aif");
    const auto snare = samples.getChildFile ("Snares/Snare.wav");
    // AIFF data under a .wav name, so the content, not the extension, decides that it is
    // converted.
    ASSERT_TRUE (AudioFixtures::writeAiff (snareAudio, 44100.0, 1, 321));
    ASSERT_TRUE (snareAudio.copyFileTo (snare));

    for (const auto mode : { WriterContract::createMode, WriterContract::editMode })
    {
        SCOPED_TRACE (mode == WriterContract::createMode ? "create" : "edit");
        // Create mode copies into the kit folder; edit mode copies beside the program in root.
        const auto folder = mode == WriterContract::createMode ? kitFolder() : root;

        // The pad's name and length as a fresh program's first pad gets them.
        const auto place = [&] (const juce::File& source, int frames)
        {
            drawSample (source);
            params->lengthInSamples = frames;
            // Each placement uses a fresh writer and program, so every sample becomes a first pad.
            auto writer = writeFirstPad (*makeProgram (16), mode);
            auto* instrument = firstInstrument (*writer->program);
            // Returns name and length joined by a space, for example "Kick 1234".
            return text (instrument, "Layers/Layer/SampleName") + " " + text (instrument, "Layers/Layer/SliceEnd");
        };

        EXPECT_EQ (place (kick, 1234), "Kick 1234");
        EXPECT_TRUE (sameAudio (folder.getChildFile ("Kick.wav"), kick));

        // Another sample of the same name keeps apart; the same one again is found as it is.
        EXPECT_EQ (place (otherKick, 500), "Kick (2) 500");
        EXPECT_TRUE (sameAudio (folder.getChildFile ("Kick (2).wav"), otherKick));

        EXPECT_EQ (place (snare, 321), "Snare 321");
        EXPECT_TRUE (sameAudio (folder.getChildFile ("Snare.wav"), snareAudio));

        logger->clear();
        // Placing the first Kick again finds the WAV made from it earlier and reuses it without
        // copying.
        EXPECT_EQ (place (kick, 1234), "Kick 1234");
        EXPECT_TRUE (logText().contains ("\nSample already exists no need for copy\n")) << logText();

        // Only Kick.wav and Kick (2).wav are there; the repeat added no third file.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "Kick*").size(), 2);
        EXPECT_TRUE (sameAudio (folder.getChildFile ("Kick.wav"), kick));
    }
}

TEST_F (MpcDataTest, sampleNoReaderDecodesIsCopiedAsItIs)
{
    const auto broken = samples.getChildFile ("Broken.aif");
    // Text that no audio reader can decode.
    ASSERT_TRUE (broken.replaceWithText ("FORM and nothing after it"));
    drawSample (broken);

    auto writer = writeFirstPad (*makeProgram (16));

    EXPECT_EQ (text (firstInstrument (*writer->program), "Layers/Layer/SampleName"), "Broken");
    // An undecodable sample keeps its own extension and content, with no WAV made and no partial
    // conversion left behind.
    EXPECT_TRUE (kitFolder().getChildFile ("Broken.aif").hasIdenticalContentTo (broken));
    EXPECT_FALSE (kitFolder().getChildFile ("Broken.wav").exists());
    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles), 1) << "no conversion left behind";
    EXPECT_TRUE (logText().contains ("\n>> Sample could not be converted to WAV, copied as it is: "
                                     + broken.getFullPathName() + "\n")) << logText();
}

TEST_F (MpcDataTest, missingSampleIsNamedButNotCopied)
{
    // The pad still points at the sample, but no file is there.
    ASSERT_TRUE (sample.deleteFile());

    auto writer = writeFirstPad (*makeProgram (16));
    auto* instrument = firstInstrument (*writer->program);

    EXPECT_EQ (text (instrument, "Layers/Layer/SampleName"), "Kick");
    // Name and length are still written from the pad's sample path and params.
    EXPECT_EQ (text (instrument, "Layers/Layer/SliceEnd"), "441");
    // The log ends with "No file to copy" right after the name, with no copy step following.
    EXPECT_TRUE (logText().endsWith ("\nSample Name Success\nNo file to copy\n")) << logText();
    EXPECT_FALSE (kitFolder().getChildFile ("Kick.wav").exists());
}

TEST_F (MpcDataTest, editWithoutSampleProcessingOnlyRedrawsTheValues)
{
    // Sample processing off, in edit mode.
    options.setProperty (iSamEnable, "0", nullptr);
    auto program = makeProgram (16);
    child (firstInstrument (*program), "Layers/Layer/SampleName")->addTextElement ("Old Name");

    auto writer = writeFirstPad (*program, WriterContract::editMode);
    auto* instrument = firstInstrument (*writer->program);

    EXPECT_EQ (text (instrument, "Pan"), "0.25");
    EXPECT_EQ (text (instrument, "Volume"), "0.5");
    EXPECT_EQ (text (instrument, "VolumeRelease"), "0.125");
    // Trigger mode, SampleName and SliceEnd keep the template's values, so only pan, volume and
    // release are redrawn.
    EXPECT_EQ (text (instrument, "TriggerMode"), "0");
    EXPECT_EQ (text (instrument, "Layers/Layer/SampleName"), "Old Name");
    EXPECT_EQ (text (instrument, "Layers/Layer/SliceEnd"), "0");
    EXPECT_TRUE (logText().endsWith ("\nRel Success\nSample Processing Disabled\n")) << logText();
    // No copy beside the program.
    EXPECT_FALSE (root.getChildFile ("Kick.wav").exists());
}

TEST_F (MpcDataTest, editWithSampleProcessingCopiesBesideTheProgram)
{
    // Sample processing on in edit mode: the sample is named and copied beside the program in
    // root.
    options.setProperty (iSamEnable, "1", nullptr);

    auto writer = writeFirstPad (*makeProgram (16), WriterContract::editMode);
    EXPECT_EQ (text (firstInstrument (*writer->program), "Layers/Layer/SampleName"), "Kick");
    EXPECT_TRUE (root.getChildFile ("Kick.wav").hasIdenticalContentTo (sample));
}

TEST_F (MpcDataTest, editSaveOverwritesOrWritesAPrefixedCopy)
{
    struct Case
    {
        const char* overwrite;
        const char* prefix;
        const char* source;
        const char* target;
        const char* programName; // a copy is named after its file, an edit in place keeps the name
    };

    // Overwrite "1" writes back to the same file and keeps ProgramName "Template". Overwrite "0"
    // writes the prefix plus the file name, and the copy's ProgramName is that file's stem. A
    // prefix is added again to an already prefixed name, and dots inside the stem are kept, as in
    // "new-Kit 1.2".
    const Case cases[] = { { "1", "_bl ", "Kit.xpm", "Kit.xpm", "Template" },
                           { "0", "_bl ", "Kit.xpm", "_bl Kit.xpm", "_bl Kit" },
                           { "0", "_bl ", "_bl Kit.xpm", "_bl _bl Kit.xpm", "_bl _bl Kit" },
                           { "0", "new-", "Kit 1.2.xpm", "new-Kit 1.2.xpm", "new-Kit 1.2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " with overwrite " + c.overwrite + " and prefix '" + c.prefix + "'");
        logger->clear();
        shown->shown.clear();
        options.setProperty (iOutputOverwrite, c.overwrite, nullptr);
        options.setProperty (iOutputPrepend, c.prefix, nullptr);

        const auto source = writeProgram (*makeProgram (16), c.source);
        // Kept, so it can be shown that a prefixed copy leaves the source untouched.
        const auto original = source.loadFileAsString();
        const auto target = root.getChildFile (c.target);

        auto writer = makeWriter (source, WriterContract::editMode);
        ASSERT_TRUE (writer->isValid());
        writer->setParameters (options);
        // save is called without putCopiesInPlace.
        writer->save();

        auto edited = juce::XmlDocument::parse (target);
        ASSERT_NE (edited, nullptr);
        EXPECT_EQ (text (firstInstrument (*edited), "Pan"), "0.25");
        EXPECT_EQ (text (edited.get(), "Program/ProgramName"), c.programName);

        if (target != source)
        {
            EXPECT_EQ (source.loadFileAsString(), original);
        }

        // An edit shows "Edited" with the target's file name, and never the create mode's
        // "Exported:".
        EXPECT_EQ (shown->shown, "Edited " + juce::String (c.target) + "\n");
        EXPECT_FALSE (logText().contains ("Exported: "));

        // Both files are removed, so the next case starts with neither one.
        source.deleteFile();
        target.deleteFile();
    }
}

TEST_F (MpcDataTest, createSaveNamesTheProgramAfterItsFile)
{
    // The first pass's file is left in the kit folder, and the second pass expects the next
    // number, 002.
    for (const auto* expectedName : { "001 amber brook", "002 amber brook" })
    {
        SCOPED_TRACE (expectedName);
        logger->clear();
        shown->shown.clear();

        auto writer = writeFirstPad (*makeProgram (16));
        writer->save();

        const auto file = kitFolder().getChildFile (juce::String (expectedName) + ".xpm");
        auto saved = juce::XmlDocument::parse (file);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (text (saved.get(), "Program/ProgramName"), expectedName);
        EXPECT_EQ (text (firstInstrument (*saved), "Layers/Layer/SampleName"), "Kick");
        // savedName carries the .xpm extension; params->outputName is the bare name.
        EXPECT_EQ (writer->savedName, juce::String (expectedName) + ".xpm");
        EXPECT_EQ (params->outputName, expectedName);
        EXPECT_EQ (shown->shown, "Exported: " + juce::String (expectedName) + ".xpm\n");
        EXPECT_TRUE (logText().endsWith ("\nExported: " + juce::String (expectedName) + ".xpm\nWritten Successfully\n"))
            << logText();
    }
}

TEST_F (MpcDataTest, failedCreateSaveIsShown)
{
    const auto blocker = root.getChildFile ("export");
    // A plain file takes the export folder's path, so the kit folder cannot be made.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the export folder should be"));

    auto writer = makeWriter (writeProgram (*makeProgram (16)));
    writer->setParameters (options);
    writer->save();

    // The shown failure names the program file and the path that is not a writable folder.
    EXPECT_TRUE (shown->shown.endsWith (">> MPC: 001 amber brook.xpm could not be written: " + blocker.getFullPathName()
                                        + " is not a writable folder\n")) << shown->shown;
    EXPECT_FALSE (shown->shown.contains ("Exported: ")) << shown->shown;
    // A failed save leaves the contract marked not saved, and the sample copy failure is also
    // logged.
    EXPECT_FALSE (writer->contract.saved);
    EXPECT_TRUE (logText().contains ("\nSample Copy Failed\n")) << logText();
}

// A full disk or a file-size limit cuts a copy short: nothing partial is left beside the
// program, the pad names no sample, and the failure is shown.
TEST_F (MpcDataTest, sampleCopyCutShortLeavesNoFileAndAnEmptyPad)
{
    for (const auto* name : { "Long.wav", "Long.aif" })
    {
        SCOPED_TRACE (name);
        shown->shown.clear();
        kitFolder().deleteRecursively();

        // 100000 frames, large enough to go past the 65536-byte limit.
        const auto longSample = makeSample (name, 100000);
        drawPad (longSample, 0.25, 0.5, 0.125);
        params->lengthInSamples = 100000;

        auto writer = makeWriter (writeProgram (*makeProgram (16)));
        ASSERT_TRUE (writer->isValid());

        {
            // The limit covers only setParameters, the step that copies, and is lifted when the
            // block ends.
            const FileSizeLimit fullDisk (65536);
            writer->setParameters (options);
        }

        auto* instrument = firstInstrument (*writer->program);
        // A failed copy leaves the pad empty: SampleName "" and SliceEnd "0", not the template's
        // text.
        EXPECT_EQ (text (instrument, "Layers/Layer/SampleName"), "");
        EXPECT_EQ (text (instrument, "Layers/Layer/SliceEnd"), "0");
        // No file of any name, partial copies and temporaries included.
        EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
        // The shown line names the destination folder; the reason follows in parentheses.
        EXPECT_TRUE (shown->shown.contains (">> Sample could not be copied to " + kitFolder().getFullPathName() + " ("))
            << shown->shown;
        EXPECT_FALSE (logText().contains ("Copied Succesfully")) << logText();
    }
}

// A pad whose copy could not be written holds no sample: such a program is not put in place nor
// counted, and says why; its other copies go with it. Without such a pad it is written whole.
TEST_F (MpcDataTest, aProgramWithAPadEmptiedByAFailedCopyIsNotWritten)
{
    // gone: the failing pads' samples were deleted during the run, rather than cut short.
    const struct { int failing; bool gone; } cases[] = { { 0, false }, { 1, false }, { 16, false }, { 1, true } };

    // Zero failing pads expects the program written whole. One or sixteen cut-short copies, or one
    // missing sample, expects nothing written.
    for (const auto [failing, gone] : cases)
    {
        SCOPED_TRACE (juce::String (failing) + " pads failing" + (gone ? ", their samples gone" : ""));
        shown->shown.clear();
        logger->clear();
        exportFolder.deleteRecursively();

        auto writer = makeWriter (writeProgram (*makeProgram (16)));
        ASSERT_TRUE (writer->isValid());

        for (int pad = 0; pad < 16; ++pad)
        {
            // A failing pad gets 100000 frames to exceed the limit, unless it fails by having its
            // sample deleted instead.
            const auto frames = pad < failing && ! gone ? 100000 : 441;
            const auto padSample = makeSample ("pads/Pad " + juce::String (pad) + ".wav", frames);
            drawPad (padSample, 0.25, 0.5, 0.125);
            params->lengthInSamples = frames;

            if (pad < failing && gone)
            {
                // Deleted after drawPad, so the pad still names a sample that is no longer there.
                ASSERT_TRUE (padSample.deleteFile());
            }

            // The limit is made fresh on each pass and applies to that pad's copy only.
            const FileSizeLimit fullDisk (65536);
            writer->setParameters (options);
            writer->nextPad();
        }

        // save alone decides whether the copies already made stay or go.
        writer->save();
        const auto program = kitFolder().getChildFile ("001 amber brook.xpm");
        const auto copies = kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*.wav");

        EXPECT_EQ (writer->contract.saved, failing == 0);
        EXPECT_EQ (program.existsAsFile(), failing == 0);
        // All or nothing: either all sixteen copies stay or none do.
        EXPECT_EQ (copies, failing == 0 ? 16 : 0);
        EXPECT_EQ (shown->shown.contains ("Exported: "), failing == 0) << shown->shown;
        // The reason names Pad 0, the first failing pad, and says whether its sample was gone or
        // its copy too large.
        EXPECT_EQ (shown->shown.contains (">> MPC: 001 amber brook.xpm could not be written: its sample "
                                          + samples.getChildFile ("pads/Pad 0.wav").getFullPathName()
                                          + " could not be copied beside it: "
                                          + (gone ? "it is not there\n" : "the copy could not be made (File too large)\n")),
                   failing > 0) << shown->shown;
        // The ".*" pattern catches hidden temporaries.
        EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "a temporary was left";
    }
}

// A conversion the disk has no room for, where the sample as it is would still fit: the program
// is given up with the disk's reason, rather than naming a WAV that is not there, or another
// sample's of that name.
TEST_F (MpcDataTest, aConversionTheDiskRefusesGivesThePadUp)
{
    // 441 frames, small enough that the AIFF as it is fits under the limit set below.
    const auto aiff = makeSample ("pads/Pad.aif", 441);
    drawPad (aiff, 0.25, 0.5, 0.125);

    auto writer = makeWriter (writeProgram (*makeProgram (16)));
    ASSERT_TRUE (writer->isValid());

    {
        // A WAV of the audio is some bytes longer than the AIFF.
        const FileSizeLimit fullDisk ((rlim_t) aiff.getSize() + 8);
        writer->setParameters (options);
        // The pad is given up, and the writer moves on as it would for a further pad.
        writer->nextPad();
    }

    writer->save();

    // The refused conversion gives up the whole program, just as a cut-short copy does.
    EXPECT_FALSE (writer->contract.saved);
    EXPECT_FALSE (kitFolder().getChildFile ("001 amber brook.xpm").exists());
    // No WAV, no copy of the AIFF as it is, and no temporary remain.
    EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 0) << "a copy or a temporary was left";
    // The reason says that the WAV could not be written, together with the disk's own message.
    EXPECT_TRUE (shown->shown.contains (">> MPC: 001 amber brook.xpm could not be written: its sample " + aiff.getFullPathName()
                                        + " could not be copied beside it: the WAV could not be written (File too large)\n"))
        << shown->shown;
}
