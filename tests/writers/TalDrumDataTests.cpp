/*
 * Tests the Tal-Drum kit writer, which edits a parsed XML kit (writer->kit) one pad at a time.
 * makeWriter loads and then initialises the writer. usePad puts one sample's values into params,
 * setParameters writes them into the current pad, and nextPad moves to the next pad, so pads are
 * addressed by order rather than by index. Afterwards putCopiesInPlace places sample copies and
 * save writes the file. The tests cover template checks, option gating, volume halving and the
 * scale factors, sample paths with and without copying, edit mode's overwrite-or-prefix rule,
 * output naming, and a golden file.
 */
#include "support/WriterFixture.h"

#include "model/SafeXml.h"
#include "model/staticIDs.h"
#include "writers/TalDrumData.h"

#include <juce_cryptography/juce_cryptography.h>

namespace
{
    juce::File defaultTemplate()
    {
        return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates/Tal-Drum/000 Default Template.taldrum");
    }

    // A minimal kit: the root, its pad list and pads of one empty mapping each.
    juce::String kitText (const juce::String& rootTag, int numPads, const juce::String& padsTag = "pads",
                          const juce::String& padTag = "pad")
    {
        // Every pad gets activemappings "0" and one mapping with an empty path. The tag names can
        // be changed so tests can probe case sensitivity and wrong element names.
        juce::String text ("<" + rootTag + " version=\"13\"><" + padsTag + ">");

        for (int i = 0; i < numPads; ++i)
            text << "<" << padTag << " activemappings=\"0\"><mappings><mapping path=\"\"/></mappings></" << padTag << ">";

        return text + "</" + padsTag + "></" + rootTag + ">";
    }

    std::vector<const juce::XmlElement*> padsOf (const juce::XmlElement& kit)
    {
        // Only a child spelled exactly "pads" is found; otherwise the result is empty. All
        // children are returned whatever their tag.
        std::vector<const juce::XmlElement*> result;

        if (auto* pads = kit.getChildByName ("pads"))
            for (auto* pad : pads->getChildIterator())
                result.push_back (pad);

        return result;
    }

    const juce::XmlElement* firstMapping (const juce::XmlElement* pad)
    {
        // Null is passed through at each step, so a missing pad or mapping list gives null rather
        // than a crash.
        auto* mappings = pad != nullptr ? pad->getChildByName ("mappings") : nullptr;
        return mappings != nullptr ? mappings->getFirstChildElement() : nullptr;
    }

    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    void replaceInAttributes (juce::XmlElement& element, const juce::String& from, const juce::String& to)
    {
        // Rewrites every attribute of the element and, recursively, of all its descendants.
        for (int i = 0; i < element.getNumAttributes(); ++i)
            element.setAttribute (element.getAttributeName (i), element.getAttributeValue (i).replace (from, to));

        for (auto* child : element.getChildIterator())
            replaceInAttributes (*child, from, to);
    }

    // The pads of the golden kit; an empty sample is a pad that got none.
    struct GoldenPad
    {
        // sample is relative to the fixture's samples folder; an empty string means no values are
        // injected for that pad.
        const char* sample;
        double pan, vol, rel;
    };

    // There are sixteen entries for a 32-pad template, so the remaining pads stay as the template
    // has them. Kick 1 appears twice to exercise reuse, and the names include dots, double spaces,
    // parentheses, non-ASCII letters and an .aif file.
    const GoldenPad goldenPads[] =
    {
        { "Kicks/Kick 1.wav",        0.5,    1.0,    0.25 },
        { "Kicks/Kick 2.wav",        0.25,   0.75,   0.5 },
        { "Snares/Snäre 1.wav",      0.75,   0.5,    0.125 },
        { "Snares/Snare 2.aif",      0.0,    0.625,  1.0 },
        { "Hats/Closed Hat.wav",     1.0,    0.875,  0.0 },
        { "",                        0.0,    0.0,    0.0 },
        { "Hats/Open Hat.wav",       0.375,  0.25,   0.75 },
        { "Perc/Clap.v2.wav",        0.625,  0.5,    0.375 },
        { "Perc/Rim Shot.wav",       0.5,    0.125,  0.0625 },
        { "Perc/Tom Low.wav",        0.4375, 0.9375, 0.5 },
        { "Perc/Tom High.wav",       0.5625, 0.0625, 0.25 },
        { "Kicks/Kick 1.wav",        0.125,  0.5,    0.875 },
        { "Cymbals/Crash.wav",       0.875,  0.375,  0.625 },
        { "Cymbals/Ride.wav",        0.3125, 0.6875, 0.1875 },
        { "Cymbals/Splash.wav",      0.6875, 0.3125, 0.8125 },
        { "FX/Riser  (long).wav",    0.5,    1.0,    1.0 }
    };
}

class TalDrumDataTest : public WriterFixture
{
protected:
    TalDrumDataTest()
        : WriterFixture ("taldrum-tests", iOutputTalDrum, Settings::validated, "Samples", "Export")
    {
    }

    std::unique_ptr<TalDrumData> makeWriter (const juce::File& file, int mode = WriterContract::createMode)
    {
        // The order is prepare, load, then init. Tests that create the sample after makeWriter
        // rely on params being read only when setParameters runs.
        auto writer = std::make_unique<TalDrumData>();
        prepare (writer->contract, mode, file);
        writer->load (file);
        writer->init();
        return writer;
    }

    juce::File copyOfDefaultTemplate (const juce::String& relativePath) const
    {
        return writeText (relativePath, defaultTemplate().loadFileAsString());
    }

    // Makes the sample (once) below root/Samples and puts it with the values into params.
    juce::File usePad (const juce::String& sample, double pan, double vol, double rel, int frames = 441)
    {
        // Creating the file only when it is missing keeps a repeated sample byte-identical.
        // lengthInSamples is still set from frames every time.
        const auto file = samples.getChildFile (sample);

        if (! file.existsAsFile())
            makeSample (sample, frames);

        drawPad (file, pan, vol, rel);
        params->lengthInSamples = frames;
        return file;
    }

    static std::unique_ptr<juce::XmlElement> read (const juce::File& file)
    {
        return SafeXml::parseFile (file);
    }

    // Writes the golden kit: the default template, the pads above, samples not copied.
    juce::File writeGoldenKit()
    {
        // Numeric plus random naming with fixed words gives the kit name "001 Alpha Beta". With
        // copying off, paths point at the files under root/Samples.
        setOption (iNumeric, "1");
        setOption (iRandomName, "1");
        setOption (iCopyTalDrumSamples, "0");
        params->randomKitName = "Alpha Beta";

        auto writer = makeWriter (defaultTemplate());
        EXPECT_TRUE (writer->isValid());

        for (const auto& pad : goldenPads)
        {
            if (utf8 (pad.sample).isNotEmpty())
            {
                usePad (utf8 (pad.sample), pad.pan, pad.vol, pad.rel);
                writer->setParameters (options);
            }

            // nextPad runs for skipped entries too, so kit pad i always corresponds to
            // goldenPads[i].
            writer->nextPad();
        }

        writer->save();
        // The path comes from params->outputName, read after save.
        return kitFolder().getChildFile (params->outputName + ".taldrum");
    }
};

TEST_F (TalDrumDataTest, defaultTemplateHoldsWhatTheWriterTouches)
{
    const auto kit = read (defaultTemplate());
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->getTagName(), "taldrum");
    EXPECT_EQ (kit->getStringAttribute ("version"), "13");

    for (const auto* attribute : { "path", "name", "volume", "panelmode" })
        EXPECT_TRUE (kit->hasAttribute (attribute)) << attribute;

    const auto pads = padsOf (*kit);
    // The writer relies on exactly 32 pads in the template. Each is named "Pad N", and its midikey
    // runs from "36.0" upward with a ".0" suffix.
    ASSERT_EQ (pads.size(), 32u);

    for (size_t i = 0; i < pads.size(); ++i)
    {
        SCOPED_TRACE ("pad " + juce::String ((int) i + 1));
        const auto& pad = *pads[i];
        EXPECT_EQ (pad.getTagName(), "pad");
        EXPECT_EQ (pad.getStringAttribute ("name"), "Pad " + juce::String ((int) i + 1));
        EXPECT_EQ (pad.getStringAttribute ("midikey"), juce::String (36 + (int) i) + ".0");

        const auto colour = pad.getStringAttribute ("colour");
        // The colour is a signed decimal ARGB value with an opaque alpha byte. Shifting right by
        // 24 gives -1 only for -16777216 to -1, the signed forms of 0xFF000000 to 0xFFFFFFFF.
        EXPECT_TRUE (colour.containsOnly ("-0123456789") && (colour.getLargeIntValue() >> 24) == -1) << colour;

        EXPECT_EQ (pad.getStringAttribute ("version"), "13");

        for (const auto* attribute : { "activemappings", "oneshot" })
            EXPECT_TRUE (pad.hasAttribute (attribute)) << attribute;

        const auto* mapping = firstMapping (&pad);
        ASSERT_NE (mapping, nullptr);
        // Exactly one mapping per pad: the writer only fills the first one.
        EXPECT_EQ (mapping->getNextElement(), nullptr);

        for (const auto* attribute : { "path", "pathrelative", "volume", "pan", "tune", "finetune", "end", "amprelease" })
            EXPECT_TRUE (mapping->hasAttribute (attribute)) << attribute;

        // A single layer plays over the whole velocity range only without limits of its own.
        for (const auto* attribute : { "velocitystart", "velocityend" })
            EXPECT_FALSE (mapping->hasAttribute (attribute)) << attribute;
    }
}

TEST_F (TalDrumDataTest, checksTheTemplate)
{
    struct Case
    {
        const char* description;
        juce::String text;
        bool valid;
    };

    // Root and element names are matched without regard to case. The template's 32 pads and
    // sixteen pads both pass, while fifteen fail. Pads must be pad elements inside a pads list.
    const Case cases[] =
    {
        { "default template",        defaultTemplate().loadFileAsString(), true },
        { "sixteen pads",            kitText ("taldrum", 16), true },
        { "root in capitals",        kitText ("TALDRUM", 16), true },
        { "element names mixed case", kitText ("TalDrum", 16, "Pads", "Pad"), true },
        { "other root",              kitText ("speedrum", 16), false },
        { "fifteen pads",            kitText ("taldrum", 15), false },
        { "no pad list",             "<taldrum><pad/></taldrum>", false },
        { "pad list without pads",   kitText ("taldrum", 16, "pads", "sound"), false },
        { "not XML",                 "taldrum", false }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        logger->clear();
        const auto file = writeText ("check.taldrum", c.text);
        const auto writer = makeWriter (file);

        EXPECT_EQ (writer->isValid(), c.valid);
        // A valid kit logs the valid line, and every failure logs the invalid line instead.
        EXPECT_EQ (logLines().contains ("Tal-Drum XML VALID"), c.valid);
        EXPECT_EQ (logLines().contains ("INVALID Tal-Drum DATA"), ! c.valid);
    }
}

TEST_F (TalDrumDataTest, writesOnlyTheEnabledParts)
{
    struct Case
    {
        bool pan, vol, rel;
    };

    const Case cases[] = { { true, true, true }, { false, false, false }, { true, false, false },
                           { false, true, false }, { false, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("pan ") + (c.pan ? "on" : "off") + ", vol " + (c.vol ? "on" : "off")
                      + ", rel " + (c.rel ? "on" : "off"));
        setOption (iPanEnable, c.pan ? "1" : "0");
        setOption (iVolEnable, c.vol ? "1" : "0");
        setOption (iRelEnable, c.rel ? "1" : "0");

        auto writer = makeWriter (defaultTemplate());
        const auto sample = usePad ("Kicks/Kick 1.wav", 0.25, 0.75, 0.125);
        writer->setParameters (options);

        const auto* pad = padsOf (*writer->kit).front();
        const auto* mapping = firstMapping (pad);
        // activemappings is always set to "1". oneshot is "0.0" only when release is enabled.
        EXPECT_EQ (pad->getStringAttribute ("activemappings"), "1");
        EXPECT_EQ (pad->getStringAttribute ("oneshot"), c.rel ? "0.0" : "1.0");
        EXPECT_EQ (mapping->getStringAttribute ("pan"), c.pan ? "0.25" : "0.5");
        // With volume on, the injected 0.75 is halved to "0.375". With an option off, the test
        // expects 0.5, 0.5 and 0.0 rather than the injected values.
        EXPECT_EQ (mapping->getStringAttribute ("volume"), c.vol ? "0.375" : "0.5");
        EXPECT_EQ (mapping->getStringAttribute ("amprelease"), c.rel ? "0.125" : "0.0");
        // Under these settings the mapping points at the source sample itself, not a copy.
        EXPECT_EQ (mapping->getStringAttribute ("path"), sample.getFullPathName());
    }
}

TEST_F (TalDrumDataTest, padWithoutMappingGetsOnlyItsOwnAttributes)
{
    // Removing every mapping list leaves pads that carry only their two attributes.
    const auto file = writeText ("bare.taldrum", kitText ("taldrum", 16).replace ("<mappings><mapping path=\"\"/></mappings>", ""));
    auto writer = makeWriter (file);
    ASSERT_TRUE (writer->isValid());

    usePad ("Kicks/Kick 1.wav", 0.25, 0.75, 0.125);
    writer->setParameters (options);

    const auto* pad = padsOf (*writer->kit).front();
    // The writer sets only activemappings and oneshot on such a pad and creates no mapping.
    EXPECT_EQ (pad->getNumAttributes(), 2);
    EXPECT_EQ (pad->getStringAttribute ("activemappings"), "1");
    EXPECT_EQ (pad->getStringAttribute ("oneshot"), "0.0");
    EXPECT_EQ (pad->getNumChildElements(), 0);
}

TEST_F (TalDrumDataTest, scalesVolumeAndRelease)
{
    struct Case
    {
        juce::var scaleVol, scaleRel;
        double vol, rel;
        const char* volume;
        const char* release;
    };

    const Case cases[] =
    {
        { "1.0", "1.0", 1.0, 1.0, "0.5", "1.0" },
        { "1.0", "1.0", 0.5, 0.25, "0.25", "0.25" },
        { "0.0", "0.0", 0.8, 0.8, "0.0", "0.0" },
        { "2.0", "4.0", 0.5, 0.5, "0.5", "2.0" },
        { 3.0, 0.5, 0.5, 0.5, "0.75", "0.25" },
        { {}, {}, 0.8, 0.8, "0.0", "0.0" }
    };

    // The factors live under the settings' outputs node for this format; the test edits them in
    // place.
    auto factors = settings.getChildWithName (iOutputs).getChildWithName (iOutputTalDrum);
    ASSERT_TRUE (factors.isValid());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scaleVol.toString() + " x " + juce::String (c.vol));
        factors.setProperty (iScaleVol, c.scaleVol, nullptr);
        factors.setProperty (iScaleRel, c.scaleRel, nullptr);

        // An empty case clears the node entirely, so neither factor exists.
        if (c.scaleVol.isVoid())
            factors.removeAllProperties (nullptr);

        auto writer = makeWriter (defaultTemplate());
        usePad ("Kicks/Kick 1.wav", 0.5, c.vol, c.rel);
        writer->setParameters (options);

        const auto* mapping = firstMapping (padsOf (*writer->kit).front());
        EXPECT_EQ (mapping->getStringAttribute ("volume"), c.volume);
        EXPECT_EQ (mapping->getStringAttribute ("amprelease"), c.release);
    }
}

TEST_F (TalDrumDataTest, withoutCopyPointsAtTheSampleWhereItIs)
{
    setOption (iCopyTalDrumSamples, "0");
    auto writer = makeWriter (defaultTemplate());
    const auto sample = usePad ("Kicks/Kick 1.wav", 0.5, 0.5, 0.5);
    writer->setParameters (options);

    const auto* mapping = firstMapping (padsOf (*writer->kit).front());
    EXPECT_EQ (mapping->getStringAttribute ("path"), sample.getFullPathName());
    // The relative path climbs from the kit folder two levels to root/Samples. end "1.0" means the
    // whole sample plays.
    EXPECT_EQ (mapping->getStringAttribute ("pathrelative"), "../../Samples/Kicks/Kick 1.wav");
    EXPECT_EQ (mapping->getStringAttribute ("end"), "1.0");
    EXPECT_FALSE (kitFolder().getChildFile ("Samples").exists());
}

TEST_F (TalDrumDataTest, withCopyPointsAtTheCopyInTheKitsSamplesFolder)
{
    setOption (iCopyTalDrumSamples, "1");
    auto writer = makeWriter (defaultTemplate());
    // The two Kick.wav files share a name but differ in length (441 and 882 frames), so they must
    // become two copies.
    const auto first = usePad ("A/Kicks/Kick.wav", 0.5, 0.5, 0.5, 441);
    writer->setParameters (options);
    writer->nextPad();

    const auto other = usePad ("B/Kicks/Kick.wav", 0.5, 0.5, 0.5, 882);
    writer->setParameters (options);
    writer->nextPad();

    // Using A's Kick again must reuse its first copy instead of making a third file.
    usePad ("A/Kicks/Kick.wav", 0.5, 0.5, 0.5);
    writer->setParameters (options);
    writer->contract.samples.putCopiesInPlace();

    const auto pads = padsOf (*writer->kit);
    const auto copies = kitFolder().getChildFile ("Samples/Kicks");

    // Two different samples of one name stay two files; the same sample again is reused.
    const std::pair<juce::String, juce::File> expected[] = { { "Kick.wav", first }, { "Kick (2).wav", other },
                                                             { "Kick.wav", first } };

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        SCOPED_TRACE ("pad " + juce::String ((int) i));
        const auto copy = copies.getChildFile (expected[i].first);
        const auto* mapping = firstMapping (pads[i]);
        EXPECT_EQ (mapping->getStringAttribute ("path"), copy.getFullPathName());
        EXPECT_EQ (mapping->getStringAttribute ("pathrelative"), "Samples/Kicks/" + expected[i].first);
        // MD5 of contents proves each copy holds the bytes of its own source, not just a matching
        // name.
        EXPECT_EQ (juce::MD5 (copy).toHexString(), juce::MD5 (expected[i].second).toHexString());
    }

    EXPECT_TRUE (logLines().contains ("Sample already exists no need for copy"));
    EXPECT_TRUE (logLines().contains ("Tal-Drum Complete"));
}

TEST_F (TalDrumDataTest, editWithSamplesOffKeepsTheSampleReferences)
{
    auto original = read (defaultTemplate());
    // The first mapping gets a foreign path, relative path and end, so the test can see whether
    // edit mode keeps them.
    auto* mapping = original->getChildByName ("pads")->getFirstChildElement()->getChildByName ("mappings")->getFirstChildElement();
    mapping->setAttribute ("path", "/elsewhere/Old.wav");
    mapping->setAttribute ("pathrelative", "Old.wav");
    mapping->setAttribute ("end", "0.5");

    const auto file = root.getChildFile ("Edit/kit.taldrum");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (original->writeTo (file));

    setOption (iSamEnable, "0");
    // Copying is enabled on purpose: with sample processing off, no copy must happen anyway.
    setOption (iCopyTalDrumSamples, "1");
    setOption (iOutputOverwrite, "1");

    auto writer = makeWriter (file, WriterContract::editMode);
    ASSERT_TRUE (writer->isValid());
    usePad ("Kicks/Kick 1.wav", 0.25, 1.0, 0.5);
    writer->setParameters (options);
    writer->save();

    const auto edited = read (file);
    const auto* editedMapping = firstMapping (padsOf (*edited).front());
    EXPECT_EQ (editedMapping->getStringAttribute ("path"), "/elsewhere/Old.wav");
    EXPECT_EQ (editedMapping->getStringAttribute ("pathrelative"), "Old.wav");
    EXPECT_EQ (editedMapping->getStringAttribute ("end"), "0.5");
    EXPECT_EQ (editedMapping->getStringAttribute ("pan"), "0.25");
    // Pan 0.25 is written as is and volume 1.0 becomes 0.5, while the three sample fields stay
    // untouched.
    EXPECT_EQ (editedMapping->getStringAttribute ("volume"), "0.5");
    EXPECT_TRUE (logLines().contains ("Sample Processing Disabled"));
    EXPECT_FALSE (file.getSiblingFile ("Samples").exists());
}

TEST_F (TalDrumDataTest, editCopiesSamplesBesideTheEditedKit)
{
    const auto file = copyOfDefaultTemplate ("Edit/kit.taldrum");
    setOption (iSamEnable, "1");
    setOption (iCopyTalDrumSamples, "1");
    setOption (iOutputOverwrite, "1");

    auto writer = makeWriter (file, WriterContract::editMode);
    usePad ("Kicks/Kick 1.wav", 0.5, 0.5, 0.5);
    writer->setParameters (options);
    writer->save();

    // Edit mode copies into a Samples folder next to the edited kit.
    const auto copy = file.getSiblingFile ("Samples/Kicks/Kick 1.wav");
    EXPECT_TRUE (copy.existsAsFile());

    const auto edited = read (file);
    const auto* mapping = firstMapping (padsOf (*edited).front());
    EXPECT_EQ (mapping->getStringAttribute ("path"), copy.getFullPathName());
    EXPECT_EQ (mapping->getStringAttribute ("pathrelative"), "Samples/Kicks/Kick 1.wav");

    // The kit's own name and path belong to whoever saved it first.
    EXPECT_EQ (edited->getStringAttribute ("name"), "Default");
    EXPECT_EQ (edited->getStringAttribute ("path"), "");
}

TEST_F (TalDrumDataTest, editOverwritesOrWritesAPrefixedCopy)
{
    struct Case
    {
        const char* source;
        const char* overwrite;
        const char* prefix;
        const char* target; // empty: nothing is written
    };

    const Case cases[] =
    {
        { "kit.taldrum",     "1", "_bl ", "kit.taldrum" },
        { "kit.taldrum",     "0", "_bl ", "_bl kit.taldrum" },
        { "_bl kit.taldrum", "0", "_bl ", "_bl _bl kit.taldrum" },
        { "kit.taldrum",     "0", "",     "" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " overwrite " + c.overwrite + " prefix '" + c.prefix + "'");
        const auto folder = root.getChildFile ("Edit");
        folder.deleteRecursively();
        const auto source = copyOfDefaultTemplate (juce::String ("Edit/") + c.source);
        const auto before = source.loadFileAsString();
        setOption (iOutputOverwrite, c.overwrite);
        setOption (iOutputPrepend, c.prefix);
        logger->clear();

        auto writer = makeWriter (source, WriterContract::editMode);
        usePad ("Kicks/Kick 1.wav", 0.25, 0.5, 0.5);
        writer->setParameters (options);
        writer->save();

        const juce::String target (c.target);

        if (target.isEmpty())
        {
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
            EXPECT_TRUE (logLines().joinIntoString ("\n").contains ("\n>> "));
        }
        else
        {
            const auto edited = read (folder.getChildFile (target));
            ASSERT_NE (edited, nullptr);
            EXPECT_EQ (firstMapping (padsOf (*edited).front())->getStringAttribute ("pan"), "0.25");
            EXPECT_TRUE (logLines().contains ("Edited " + target));

            // A copy is named after its own file, an edit in place keeps the kit's name and path.
            const auto copy = target != c.source;
            const auto targetFile = folder.getChildFile (target);
            EXPECT_EQ (edited->getStringAttribute ("name"), copy ? targetFile.getFileNameWithoutExtension() : "Default");
            EXPECT_EQ (edited->getStringAttribute ("path"), copy ? targetFile.getFullPathName() : "");
        }

        if (target != c.source)
        {
            // Whenever the output goes elsewhere, or nowhere, the source file must keep its exact
            // original text.
            EXPECT_EQ (source.loadFileAsString(), before);
        }
    }
}

TEST_F (TalDrumDataTest, namesTheKitFileAfterTheOutputName)
{
    struct Case
    {
        const char* numeric;
        const char* random;
        const char* words;
        const char* fileName;
    };

    const Case cases[] =
    {
        { "0", "1", "Dr. Beat",     "Dr. Beat.taldrum" },
        { "0", "1", "Ñandú Grüve",  "Ñandú Grüve.taldrum" },
        { "0", "1", "Deep  Space",  "Deep  Space.taldrum" },
        { "1", "1", "v1.2 Ümlaut",  "001 v1.2 Ümlaut.taldrum" },
        { "1", "0", "Unused Words", "001.taldrum" }
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto fileName = utf8 (c.fileName);
        SCOPED_TRACE (fileName);
        // A fresh export folder per case lets the single-file count detect stray output from an
        // earlier case.
        exportFolder = root.getChildFile ("Export " + juce::String ((int) i));
        setOption (iNumeric, c.numeric);
        setOption (iRandomName, c.random);
        params->randomKitName = utf8 (c.words);
        logger->clear();

        auto writer = makeWriter (defaultTemplate());
        usePad ("Kicks/Kick 1.wav", 0.5, 0.5, 0.5);
        writer->setParameters (options);
        writer->save();

        const auto file = kitFolder().getChildFile (fileName);
        const auto kit = read (file);
        ASSERT_NE (kit, nullptr);
        // The kit's name attribute is the file name without ".taldrum", and its path attribute is
        // the file's full path.
        EXPECT_EQ (kit->getStringAttribute ("name"), fileName.upToLastOccurrenceOf (".taldrum", false, false));
        EXPECT_EQ (kit->getStringAttribute ("path"), file.getFullPathName());
        EXPECT_EQ (kitFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
        EXPECT_TRUE (logLines().contains ("Exported: " + fileName));
        EXPECT_TRUE (logLines().contains ("Written Successfully"));
    }
}

TEST_F (TalDrumDataTest, kitMatchesTheReviewedGoldenFile)
{
    const auto kitFile = writeGoldenKit();
    const auto written = kitFile.loadFileAsString();
    // The raw file must start with the UTF-8 XML declaration followed by two CRLF line endings.
    ASSERT_TRUE (written.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<taldrum"));

    // Line wrapping depends on attribute lengths, so the temporary folder is replaced in the
    // parsed kit and the kit written out again in the same format.
    auto kit = read (kitFile);
    ASSERT_NE (kit, nullptr);
    replaceInAttributes (*kit, root.getFullPathName(), "/TEMP");
    const auto actual = kit->toString().replace ("\r\n", "\n");

    // Setting BEATLOOM_UPDATE_GOLDEN rewrites the golden file from this run before the comparison,
    // so the comparison then passes.
    if (juce::SystemStats::getEnvironmentVariable ("BEATLOOM_UPDATE_GOLDEN", {}).isNotEmpty())
        goldenFile ("taldrum-kit.xml").replaceWithText (actual);

    EXPECT_TRUE (matchesGolden (actual, "taldrum-kit.xml"));
}

TEST_F (TalDrumDataTest, everyPadReadsBackAsInjected)
{
    const auto kitFile = writeGoldenKit();
    const auto kit = read (kitFile);
    const auto templateKit = read (defaultTemplate());
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->getStringAttribute ("name"), "001 Alpha Beta");
    EXPECT_EQ (kit->getStringAttribute ("path"), kitFile.getFullPathName());

    const auto pads = padsOf (*kit);
    const auto templatePads = padsOf (*templateKit);
    ASSERT_EQ (pads.size(), templatePads.size());

    for (size_t i = 0; i < pads.size(); ++i)
    {
        SCOPED_TRACE ("pad " + juce::String ((int) i));
        const auto* injected = i < std::size (goldenPads) ? &goldenPads[i] : nullptr;

        if (injected == nullptr || utf8 (injected->sample).isEmpty())
        {
            // Pads left out of the injection must equal the template's pad, with attributes in the
            // same order, because ignoreOrderOfAttributes is false.
            EXPECT_TRUE (pads[i]->isEquivalentTo (templatePads[i], false));
            continue;
        }

        const auto sample = samples.getChildFile (utf8 (injected->sample));
        const auto* mapping = firstMapping (pads[i]);
        ASSERT_NE (mapping, nullptr);
        EXPECT_EQ (pads[i]->getStringAttribute ("activemappings"), "1");
        EXPECT_EQ (pads[i]->getStringAttribute ("oneshot"), "0.0");
        EXPECT_EQ (mapping->getDoubleAttribute ("pan"), injected->pan);
        // Exact double equality holds because every injected value is a binary fraction, for
        // example 0.625 · 0.5 = 0.3125.
        EXPECT_EQ (mapping->getDoubleAttribute ("volume"), injected->vol * 0.5);
        EXPECT_EQ (mapping->getDoubleAttribute ("amprelease"), injected->rel);
        EXPECT_EQ (mapping->getStringAttribute ("end"), "1.0");
        EXPECT_EQ (mapping->getStringAttribute ("path"), sample.getFullPathName());
        // pathrelative resolved against the kit's folder must lead back to the original sample,
        // since nothing was copied.
        EXPECT_EQ (kitFile.getParentDirectory().getChildFile (mapping->getStringAttribute ("pathrelative")), sample);
        // Pad names come from the template; the writer does not rename pads.
        EXPECT_EQ (pads[i]->getStringAttribute ("name"), templatePads[i]->getStringAttribute ("name"));
    }
}
