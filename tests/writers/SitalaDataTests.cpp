/*
 * Tests for the writer of sampler kit archives, run on a fixture that makes the sample files, the
 * export folder and the log. Most tests build a kit through writeKit: it loads a template archive,
 * draws up to sixteen pads, calls setParameters for each drawn pad and nextPad for every pad, then
 * saves. The test then opens the archive's kit1.xml entry, or its other entries, and checks what
 * was written. Options set before writeKit choose how samples are written: referenced in place,
 * copied into the kit folder, or embedded in the archive.
 */
#include "writers/SitalaData.h"

#include "model/SafeXml.h"
#include "model/staticIDs.h"
#include "model/utilities.h"
#include "support/AudioFixtures.h"
#include "support/ShownTexts.h"
#include "support/WriterFixture.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The default template ships with the resources and holds a single kit1.xml entry, as the
    // first test checks.
    juce::File defaultTemplate()
    {
        return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates/Sitala/000 Default Template.sitala");
    }

    // Builds a one-entry ZIP archive from text, so TemplateCheck can feed the writer archives of
    // any shape.
    void writeZip (const juce::File& archive, const juce::String& entryName, const juce::String& text)
    {
        juce::ZipFile::Builder builder;
        // The stream keeps its own copy of the UTF-8 bytes, and the builder owns the stream, so
        // nothing depends on the lifetime of the text.
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          9, entryName, juce::Time (2020, 0, 1, 0, 0));
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    // A kit description of the default template's shape with the given number of sounds.
    juce::String kitXml (int numSounds, const juce::String& rootTag = "sitala", bool withKit = true)
    {
        // Each sound gets a consecutive slot attribute and the same three parameters as the
        // default template. For example, kitXml (2) yields two sound elements, with slot values 0
        // and 1.
        juce::String sounds;

        for (int i = 0; i < numSounds; ++i)
            sounds << "<sound slot=\"" << i << "\"><parameters><volume db=\"0.0\"/>"
                   << "<shape macro=\"0.5\"/><pan position=\"C\"/></parameters></sound>";

        const auto body = "<sounds>" + sounds + "</sounds>";
        // With withKit false, the sounds element sits directly under the root, which is the
        // "sounds without kit" case the writer must reject.
        return "<" + rootTag + " version=\"1.0\">" + (withKit ? "<kit label=\"x\">" + body + "</kit>" : body)
               + "</" + rootTag + ">";
    }

    // Callers check the result against nullptr before use, since a missing or unreadable entry
    // gives no kit.
    std::unique_ptr<juce::XmlElement> readKit (const juce::File& archive)
    {
        return SafeXml::parse (utilities::getXmlStringFromZip (archive, "kit1.xml"));
    }

    // Follows kit/sounds and takes the nth child element without checks, so it is only called on a
    // kit already known to be parsed.
    juce::XmlElement* soundAt (juce::XmlElement& kit, int index)
    {
        return kit.getChildByName ("kit")->getChildByName ("sounds")->getChildElement (index);
    }

    juce::XmlElement* parameter (juce::XmlElement* sound, const juce::String& name)
    {
        return sound->getChildByName ("parameters")->getChildByName (name);
    }

    // The archive's entry names in stored order, joined by "|".
    juce::String entryNames (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        juce::StringArray names;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);

        return names.joinIntoString ("|");
    }

    // Hashes one entry's bytes, so it can be compared with md5Of on the source file. An entry name
    // the archive does not hold gives no stream and returns an empty string.
    juce::String entryMd5 (const juce::File& archive, const juce::String& entryName)
    {
        juce::ZipFile zip (archive);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName (entryName)));

        if (in == nullptr)
            return {};

        juce::MemoryBlock data;
        in->readIntoMemoryBlock (data);
        return juce::MD5 (data).toHexString();
    }

    // A default-constructed Pad has an empty sample, and writeKit then leaves that pad to the
    // template.
    struct Pad
    {
        juce::File sample; // none: the pad got no sample
        // Pan runs from 0 (full left) through 0.5 (centre) to 1 (full right), as the level cases
        // below show.
        double pan = 0.5, vol = 1.0, rel = 1.0;
    };
}

// Each test gets a fresh temporary root with a "samples" folder for source files and an "export"
// folder under which kitFolder() lies. That is why an in-place reference reads
// "../../samples/...".
class SitalaDataTest : public WriterFixture
{
protected:
    SitalaDataTest()
        : WriterFixture ("sitala-test", iOutputSitala, Settings::minimal, "samples", "export")
    {
    }

    void SetUp() override
    {
        WriterFixture::SetUp();

        // A failed base setup leaves no folders to write into, so the rest of the setup is
        // skipped.
        if (HasFatalFailure())
            return;

        // Pan, volume and release are written, and numeric naming makes kits "001.sitala",
        // "002.sitala" and so on.
        for (const auto& flag : { iPanEnable, iVolEnable, iRelEnable, iNumeric })
            options.setProperty (flag, "1", nullptr);

        // Factors of 1.0 pass the pad's volume and release through unscaled unless a test sets
        // others.
        setScale ("1.0", "1.0");
    }

    // isValid() reports whether the template loaded as a usable kit. TemplateCheck relies on this
    // being decided by the time init() returns.
    std::unique_ptr<SitalaData> makeWriter (const juce::File& templateFile)
    {
        auto writer = std::make_unique<SitalaData>();
        prepare (writer->contract, WriterContract::createMode, templateFile);
        writer->load (templateFile);
        writer->init();
        return writer;
    }

    void drawPad (const Pad& pad)
    {
        WriterFixture::drawPad (pad.sample, pad.pan, pad.vol, pad.rel);
        // Overrides the drawn length, so every sound's sampleEnd is 441 whatever frame count the
        // sample file has.
        params->lengthInSamples = 441;
    }

    // Writes one kit from the template, pad by pad as kit assembly does, and returns the archive.
    juce::File writeKit (const std::vector<Pad>& pads)
    {
        auto writer = makeWriter (defaultTemplate());
        EXPECT_TRUE (writer->isValid());

        // Always sixteen pads. A pad beyond the vector or with no sample skips setParameters but
        // still calls nextPad, so later pads keep their slots and the skipped one keeps the
        // template's sound.
        for (size_t pad = 0; pad < 16; ++pad)
        {
            if (pad < pads.size() && pads[pad].sample != juce::File())
            {
                drawPad (pads[pad]);
                writer->setParameters (options);
            }

            writer->nextPad();
        }

        writer->save();
        // The path is built from the output name, not read back from the writer, so it may name a
        // file that was never written; the unwritable-folder test depends on that.
        return kitFolder().getChildFile (params->outputName + ".sitala");
    }
};

// The archive in the resources must hold exactly the readable source, byte for byte.
TEST (SitalaTemplate, CommittedArchiveHoldsTheReadableSource)
{
    const auto source = juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("template-sources/Sitala/kit1.xml");

    EXPECT_EQ (entryNames (defaultTemplate()), "kit1.xml");
    EXPECT_EQ (utilities::getXmlStringFromZip (defaultTemplate(), "kit1.xml"), source.loadFileAsString());
}

// The expected results show the rules: at least sixteen sounds are needed and more are accepted,
// and the root tag is compared without regard to case. The entry must be exactly "kit1.xml" at the
// archive's top level.
TEST_F (SitalaDataTest, TemplateCheck)
{
    struct Case
    {
        const char* name;
        const char* entry;
        juce::String xml;
        bool zipped, valid;
    };

    const Case cases[] = {
        { "sixteen sounds", "kit1.xml", kitXml (16), true, true },
        { "root in capitals", "kit1.xml", kitXml (16, "SITALA"), true, true },
        { "seventeen sounds", "kit1.xml", kitXml (17), true, true },
        { "fifteen sounds", "kit1.xml", kitXml (15), true, false },
        { "kit1.xml only in a sub-folder", "Kit/kit1.xml", kitXml (16), true, false },
        { "entry name in other case", "Kit1.xml", kitXml (16), true, false },
        { "other root", "kit1.xml", kitXml (16, "sitalakit"), true, false },
        { "sounds without kit", "kit1.xml", kitXml (16, "sitala", false), true, false },
        { "not XML", "kit1.xml", "sitala kit", true, false },
        { "plain XML file, no archive", "", kitXml (16), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        logger->clear();
        // A new file name for each case keeps one case's template from being read by the next.
        const auto file = root.getNonexistentChildFile ("template", ".sitala");

        if (c.zipped)
            writeZip (file, c.entry, c.xml);
        else
            ASSERT_TRUE (file.replaceWithText (c.xml));

        // Every case also checks the log line, so a rejected template is reported, not just
        // flagged.
        EXPECT_EQ (makeWriter (file)->isValid(), c.valid);
        EXPECT_TRUE (logText().contains (c.valid ? "Sitala XML VALID" : "INVALID Sitala DATA"));
    }

    // A template file that does not exist is invalid too.
    EXPECT_FALSE (makeWriter (root.getChildFile ("missing.sitala"))->isValid());
}

// Position is pan * 100 - 50 with an L or R suffix, and "0R" is the centre. Volume is 20 * log10
// (vol * scaleVol), floored at -100 dB. The shape macro is rel * scaleRel * 0.5.
TEST_F (SitalaDataTest, LevelsFollowThePadAndTheScaleFactors)
{
    struct Case
    {
        double pan, vol, rel;
        const char* scaleVol;
        const char* scaleRel;
        const char* position;
        double db, macro;
    };

    // Traced: pan 0.123456 gives 12.3456 - 50 = -37.6544, written "37.6544L". Vol 0.25 with scale
    // 2.0 gives 20 * log10 (0.5) = -6.0206 dB. Vol 0.000001 would be -120 dB and is floored to
    // -100.
    const Case cases[] = {
        { 0.5, 1.0, 1.0, "1.0", "1.0", "0R", 0.0, 0.5 },
        { 0.0, 0.0, 1.0, "1.0", "2.0", "50L", -100.0, 1.0 },
        { 1.0, 0.5, 0.5, "1.0", "1.0", "50R", -6.0206, 0.25 },
        { 0.25, 0.000001, 0.0, "1.0", "1.0", "25L", -100.0, 0.0 },
        { 0.123456, 1.0, 1.0, "0.0", "0.0", "37.6544L", -100.0, 0.0 },
        { 0.75, 1.0, 1.0, "", "", "25R", -100.0, 0.0 }, // a missing factor counts as 0
        { 0.5, 0.25, 1.0, "2.0", "1.0", "0R", -6.0206, 0.5 },
    };

    const auto sample = makeSample ("Kicks/Kick.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pan) + " " + c.scaleVol);
        // The factors are set before each kit, because setScale changes the options that
        // setParameters reads.
        setScale (c.scaleVol, c.scaleRel);
        const auto kit = readKit (writeKit ({ { sample, c.pan, c.vol, c.rel } }));
        ASSERT_NE (kit, nullptr);
        auto* sound = soundAt (*kit, 0);

        EXPECT_EQ (parameter (sound, "pan")->getStringAttribute ("position"), c.position);
        EXPECT_NEAR (parameter (sound, "volume")->getDoubleAttribute ("db"), c.db, 0.0001);
        EXPECT_DOUBLE_EQ (parameter (sound, "shape")->getDoubleAttribute ("macro"), c.macro);
    }
}

// With the three level switches off, the template's text stays exactly as it was, while every
// attribute that places and identifies the sample is still written.
TEST_F (SitalaDataTest, SwitchedOffLevelsKeepTheTemplateButTheSampleIsWritten)
{
    for (const auto& flag : { iPanEnable, iVolEnable, iRelEnable })
        options.setProperty (flag, "0", nullptr);

    const auto sample = makeSample ("Kicks/Kick.wav");
    const auto kit = readKit (writeKit ({ { sample, 0.0, 0.0, 0.0 } }));
    ASSERT_NE (kit, nullptr);
    auto* sound = soundAt (*kit, 0);

    EXPECT_EQ (parameter (sound, "pan")->getStringAttribute ("position"), "C");
    EXPECT_EQ (parameter (sound, "volume")->getStringAttribute ("db"), "0.0");
    EXPECT_EQ (parameter (sound, "shape")->getStringAttribute ("macro"), "0.5");

    // "441" comes from drawPad's length override, not from the sample file.
    EXPECT_EQ (sound->getStringAttribute ("activemappings"), "1");
    EXPECT_EQ (sound->getStringAttribute ("sampleEnd"), "441");
    EXPECT_EQ (sound->getStringAttribute ("md5"), md5Of (sample));
    EXPECT_EQ (sound->getStringAttribute ("name"), "Kick.wav");
    EXPECT_TRUE (sound->getStringAttribute ("origin").endsWith ("/samples/Kicks/Kick.wav"));
    EXPECT_FALSE (sound->hasAttribute ("internal")) << "a sound names its sample one way only";
    EXPECT_TRUE (sound->hasAttribute ("external"));
}

// The reference is relative to the kit folder in both modes, and it must resolve to the file
// actually used.
TEST_F (SitalaDataTest, ExternalSampleIsFoundFromTheKitFolder)
{
    const auto sample = makeSample ("Kit Drums/Kick 01.wav");

    for (const auto copy : { false, true })
    {
        SCOPED_TRACE (copy ? "copied" : "in place");
        options.setProperty (iCopySitalaSamples, copy, nullptr);

        const auto kit = readKit (writeKit ({ { sample } }));
        ASSERT_NE (kit, nullptr);
        auto* sound = soundAt (*kit, 0);
        const auto external = sound->getStringAttribute ("external");
        const auto used = copy ? kitFolder().getChildFile ("Samples/Kit Drums/Kick 01.wav") : sample;

        // Copies keep the sample's path below the samples folder, re-rooted under "Samples" in the
        // kit folder.
        EXPECT_EQ (external, copy ? "Samples/Kit Drums/Kick 01.wav" : "../../samples/Kit Drums/Kick 01.wav");
        EXPECT_EQ (kitFolder().getChildFile (external), used);
        EXPECT_EQ (md5Of (used), md5Of (sample));
        EXPECT_EQ (sound->getStringAttribute ("name"), "Kick 01.wav");
        EXPECT_FALSE (sound->hasAttribute ("internal"));
        // The origin is a file URL of the file used, with spaces written as %20.
        EXPECT_EQ (sound->getStringAttribute ("origin"), "file://" + used.getFullPathName().replace (" ", "%20"));
        // The Samples folder is made only when copying.
        EXPECT_EQ (kitFolder().getChildFile ("Samples").isDirectory(), copy);
    }
}

// The system resolves ".." after following a link, while a sampler joining the reference to
// the path the kit was opened from as text drops the name before it: a reference must lead to
// its sample both ways, from the kit's real folder and through a linked export folder alike.
TEST_F (SitalaDataTest, ExternalSampleIsFoundThroughALinkedExportFolder)
{
    // For each case, the export folder is a symbolic link to a real folder below the root. The
    // reference must reach the same file three ways: from the real kit folder, through the linked
    // path as the kernel resolves it, and by joining the two as text.
    const auto sample = makeSample ("Kit Drums/Kick 01.wav");

    // The same file by the kernel's lookup of folder + "/" + reference; an absolute reference
    // is opened as it is.
    const auto opensAs = [] (const juce::String& folder, const juce::String& reference, const juce::File& file)
    {
        struct stat opened {}, wanted {};
        // An absolute reference ignores the folder, so a case can pass with an absolute path when
        // no relative one works.
        const auto path = juce::File::isAbsolutePath (reference) ? reference : folder + "/" + reference;

        // Device and inode numbers identify the file, however the path was spelled.
        return ::stat (path.toRawUTF8(), &opened) == 0 && ::stat (file.getFullPathName().toRawUTF8(), &wanted) == 0
               && opened.st_dev == wanted.st_dev && opened.st_ino == wanted.st_ino;
    };

    struct Case
    {
        const char* name;
        const char* linkedTo; // the export folder's real place below the temporary folder
        bool copy;
        bool relative; // whether one relative path leads there both ways
    };

    // The first kit of each link's folder is made only when the kit is saved; the later ones
    // find it.
    const Case cases[] = {
        { "deeper, in place, kit folder not made yet", "elsewhere/at/another depth", false, false },
        { "deeper, in place, kit folder made", "elsewhere/at/another depth", false, false },
        { "deeper, copied", "elsewhere/at/another depth", true, true },
        { "as deep, in place, kit folder not made yet", "beside", false, true },
        { "as deep, in place, kit folder made", "beside", false, true },
        { "as deep, copied", "beside", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto realExport = root.getChildFile (c.linkedTo);

        // The link is remade only when a new real folder is first used, so the "kit folder made"
        // cases find the folder the previous case's save created.
        if (! realExport.isDirectory())
        {
            ASSERT_TRUE (realExport.createDirectory());
            ::unlink (exportFolder.getFullPathName().toRawUTF8());
            // Whatever stood at the export folder's path, whether the fixture's folder or an
            // earlier link, was unlinked just before, and the new link takes its place.
            ASSERT_EQ (::symlink (realExport.getFullPathName().toRawUTF8(), exportFolder.getFullPathName().toRawUTF8()), 0);
        }

        options.setProperty (iCopySitalaSamples, c.copy, nullptr);

        const auto kit = readKit (writeKit ({ { sample } }));
        ASSERT_NE (kit, nullptr);
        const auto external = soundAt (*kit, 0)->getStringAttribute ("external");
        // The kit folder sits under the export folder by collection name, so its real place
        // follows the link.
        const auto realKitFolder = realExport.getChildFile (collection);
        const auto used = c.copy ? realKitFolder.getChildFile ("Samples/Kit Drums/Kick 01.wav") : sample;

        EXPECT_TRUE (opensAs (realKitFolder.getFullPathName(), external, used)) << external;
        EXPECT_TRUE (opensAs (kitFolder().getFullPathName(), external, used)) << external;
        // juce::File resolves ".." in the joined text by dropping the name before it, which is the
        // sampler's way of joining that the comment above the test describes.
        EXPECT_TRUE (opensAs ({}, kitFolder().getChildFile (external).getFullPathName(), used)) << external << " as text";
        // When the link leads deeper, only an absolute path reaches an in-place sample both ways.
        // A copy inside the kit folder needs no "..", so it stays relative.
        EXPECT_EQ (juce::File::isAbsolutePath (external), ! c.relative) << external;
        EXPECT_EQ (md5Of (used), md5Of (sample));
    }
}

TEST_F (SitalaDataTest, CopiesNeverReplaceADifferentSampleOfTheSameName)
{
    options.setProperty (iCopySitalaSamples, "1", nullptr);
    const auto kick = makeSample ("Drums/Kick.wav", 441);
    const auto snare = makeSample ("Drums/Snare.wav", 300);

    const auto destination = kitFolder().getChildFile ("Samples/Drums");
    destination.createDirectory();
    // A different Kick.wav, of 100 frames, already sits where the copy would go.
    ASSERT_TRUE (AudioFixtures::writeWav (destination.getChildFile ("Kick.wav"), 44100.0, 1, 100));
    // An identical Snare.wav is already there, so the writer should reuse it, not copy it again.
    ASSERT_TRUE (snare.copyFileTo (destination.getChildFile ("Snare.wav")));
    const auto othersKick = md5Of (destination.getChildFile ("Kick.wav"));

    const auto kit = readKit (writeKit ({ { kick }, { snare } }));
    ASSERT_NE (kit, nullptr);

    // The clash is settled by appending " (2)" before the extension.
    EXPECT_EQ (soundAt (*kit, 0)->getStringAttribute ("external"), "Samples/Drums/Kick (2).wav");
    EXPECT_EQ (md5Of (destination.getChildFile ("Kick (2).wav")), md5Of (kick));
    // The file already there keeps its content.
    EXPECT_EQ (md5Of (destination.getChildFile ("Kick.wav")), othersKick);
    EXPECT_EQ (soundAt (*kit, 1)->getStringAttribute ("external"), "Samples/Drums/Snare.wav");
    EXPECT_FALSE (destination.getChildFile ("Snare (2).wav").exists());
}

// Two files named Kick.wav from different folders get "Kick.wav" and "Kick (2).wav". The same file
// used on two pads is stored once, and entries follow the order in which samples are first met.
TEST_F (SitalaDataTest, EmbeddedSamplesAreStoredOnceEachUnderTheirOwnEntry)
{
    options.setProperty (iEmbedSitalaSamples, "1", nullptr);
    options.setProperty (iCopySitalaSamples, "1", nullptr); // embedding wins: nothing is copied

    const auto kickA = makeSample ("A/Kick.wav", 441);
    const auto kickB = makeSample ("B/Kick.wav", 300);
    const auto snare = makeSample ("C/Snare.wav", 200);

    const auto archive = writeKit ({ { kickA }, { kickB }, { kickA }, { snare } });
    const auto kit = readKit (archive);
    ASSERT_NE (kit, nullptr);

    // kit1.xml is the first entry, then each distinct sample once.
    EXPECT_EQ (entryNames (archive), "kit1.xml|Samples/Kick.wav|Samples/Kick (2).wav|Samples/Snare.wav");

    const std::pair<const char*, juce::File> expected[] = {
        { "Samples/Kick.wav", kickA }, { "Samples/Kick (2).wav", kickB },
        { "Samples/Kick.wav", kickA }, { "Samples/Snare.wav", snare },
    };

    for (int pad = 0; pad < 4; ++pad)
    {
        SCOPED_TRACE (pad);
        auto* sound = soundAt (*kit, pad);
        const auto internal = sound->getStringAttribute ("internal");

        EXPECT_EQ (internal, expected[pad].first);
        EXPECT_EQ ("Samples/" + sound->getStringAttribute ("name"), internal);
        EXPECT_EQ (entryMd5 (archive, internal), md5Of (expected[pad].second));
        EXPECT_EQ (sound->getStringAttribute ("md5"), md5Of (expected[pad].second));
        EXPECT_FALSE (sound->hasAttribute ("external"));
    }

    // The fifth sound got no sample and keeps the template's empty internal attribute.
    EXPECT_EQ (soundAt (*kit, 4)->getStringAttribute ("internal"), "");
    // With embedding on, no Samples folder is made on disk, even though copying is also on.
    EXPECT_FALSE (kitFolder().getChildFile ("Samples").exists());
}

// A run's compression threads go on from kit to kit: each kit's archive holds the samples
// as they were when that kit was made.
TEST_F (SitalaDataTest, KitsOfOneRunShareItsCompressionThreads)
{
    options.setProperty (iEmbedSitalaSamples, "1", nullptr);
    // A shared RunHelpers makes both writeKit calls use the same helpers, as kits of one run do.
    helpers = std::make_unique<RunHelpers>();

    const auto kick = makeSample ("A/Kick.wav", 441);
    const auto snare = makeSample ("B/Snare.wav", 200);
    const auto first = writeKit ({ { kick }, { snare } });
    const auto firstSnare = md5Of (snare);

    // Rewriting the snare between kits, from 200 to 300 frames, shows that the first archive kept
    // the content it had when written.
    makeSample ("B/Snare.wav", 300);
    const auto second = writeKit ({ { snare }, { kick } });

    // Numeric naming gives the two kits different archive names, so neither overwrites the other.
    ASSERT_NE (first, second);
    EXPECT_EQ (entryMd5 (first, "Samples/Snare.wav"), firstSnare);
    EXPECT_EQ (entryMd5 (second, "Samples/Snare.wav"), md5Of (snare));
    EXPECT_NE (md5Of (snare), firstSnare);
    EXPECT_EQ (entryMd5 (second, "Samples/Kick.wav"), md5Of (kick));
}

// A kit1.xml that someone placed in the kit folder must survive both a referencing write and an
// embedding write.
TEST_F (SitalaDataTest, KitDescriptionInTheKitFolderIsLeftAlone)
{
    kitFolder().createDirectory();
    const auto users = kitFolder().getChildFile ("kit1.xml");
    ASSERT_TRUE (users.replaceWithText ("mine"));

    const auto sample = makeSample ("Kicks/Kick.wav");
    const auto first = writeKit ({ { sample } });
    options.setProperty (iEmbedSitalaSamples, "1", nullptr);
    const auto second = writeKit ({ { sample } });

    EXPECT_EQ (users.loadFileAsString(), "mine");
    ASSERT_NE (readKit (first), nullptr);
    ASSERT_NE (readKit (second), nullptr);
    // The second kit's label follows the numeric name.
    EXPECT_EQ (readKit (second)->getChildByName ("kit")->getStringAttribute ("label"), "002");

    // Nothing else is left behind: no intermediate kit1.xml, no temporary archive.
    EXPECT_EQ (kitFolder().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 3);
}

TEST_F (SitalaDataTest, KitNameKeepsDotsSpacesAndUnicode)
{
    options.setProperty (iNumeric, "0", nullptr);
    // With numeric naming off and random naming on, the kit is named from params->randomKitName.
    options.setProperty (iRandomName, "1", nullptr);
    const auto sample = makeSample ("Kicks/Kick.wav");

    // "kit.sitala" checks that a name already ending in the extension still gets ".sitala"
    // appended, not replaced.
    for (const auto* words : { "Dusty v1.2", "Grüße Kätzchen", "Two  Spaces", "kit.sitala" })
    {
        const auto name = juce::String::fromUTF8 (words);
        SCOPED_TRACE (name);
        params->randomKitName = name;

        const auto archive = writeKit ({ { sample } });
        const auto kit = readKit (archive);

        EXPECT_EQ (archive, kitFolder().getChildFile (name + ".sitala"));
        ASSERT_NE (kit, nullptr);
        EXPECT_EQ (kit->getChildByName ("kit")->getStringAttribute ("label"), name);
        // The root carries the creator name and format version "4" whatever version the template
        // declared.
        EXPECT_EQ (kit->getStringAttribute ("creator"), "Beatloom");
        EXPECT_EQ (kit->getStringAttribute ("version"), "4");
        EXPECT_TRUE (logText().contains ("Exported: " + name + ".sitala\nWritten Successfully"));
    }
}

TEST_F (SitalaDataTest, UnwritableKitFolderIsReportedAndLeavesNoFile)
{
    // A plain file where the export folder belongs makes the kit folder impossible to create.
    ASSERT_TRUE (exportFolder.replaceWithText ("a file where the folder should be"));
    const auto archive = writeKit ({ { makeSample ("Kicks/Kick.wav") } });

    EXPECT_FALSE (archive.exists());
    EXPECT_FALSE (logText().contains ("Exported: ")) << logText();
    // The report names the archive and the export folder, and no success line is logged.
    EXPECT_TRUE (logText().contains ("\n>> Sitala: 001.sitala could not be written: " + exportFolder.getFullPathName()
                                     + " is not a writable folder\n")) << logText();
}

// The kit description carries the time of writing, and each embedded sample carries its source
// file's modification time.
TEST_F (SitalaDataTest, ArchiveEntriesCarryTheirSourcesModificationTimes)
{
    options.setProperty (iEmbedSitalaSamples, "1", nullptr);
    const auto early = makeSample ("Kicks/Kick.wav");
    const auto late = makeSample ("Snares/Snare.wav");

    // ZIP keeps even seconds; an odd second past the half minute is where a time goes wrong.
    ASSERT_TRUE (early.setLastModificationTime (juce::Time (2011, 4, 5, 6, 7, 8)));
    // 59 seconds is odd, so the expected stored time below is 58.
    ASSERT_TRUE (late.setLastModificationTime (juce::Time (2024, 10, 30, 23, 58, 59)));

    // Two seconds of slack, because a ZIP time rounds down to an even second and may then fall
    // before the moment just read.
    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (2.0);
    const auto archive = writeKit ({ { early }, { late } });
    const auto after = juce::Time::getCurrentTime();

    juce::ZipFile zip (archive);
    ASSERT_EQ (zip.getNumEntries(), 3);

    const auto kitTime = zip.getEntry (0)->fileTime;
    EXPECT_TRUE (kitTime >= before && kitTime <= after) << kitTime.toString (true, true, true, true);
    EXPECT_EQ (zip.getEntry (1)->fileTime, juce::Time (2011, 4, 5, 6, 7, 8));
    // Times earlier than 2:59 get their odd second dropped the same way; 59 becomes 58.
    EXPECT_EQ (zip.getEntry (2)->fileTime, juce::Time (2024, 10, 30, 23, 58, 58));
}

// The tree below pins which elements and attributes a written sound has. Sound 0 was written from
// a pad; sound 1 is the template's own and must have the same shape.
TEST_F (SitalaDataTest, WrittenKitHasTheFormatsTree)
{
    // Element names with their attribute names, children indented: what the sampler reads.
    std::function<juce::String (const juce::XmlElement&, int)> shape = [&shape] (const juce::XmlElement& e, int depth)
    {
        juce::StringArray attributes;

        for (int i = 0; i < e.getNumAttributes(); ++i)
            attributes.add (e.getAttributeName (i));

        // An element without attributes leaves a trailing space after its tag, as in "parameters
        // \n".
        auto text = juce::String::repeatedString ("  ", depth) + e.getTagName() + " " + attributes.joinIntoString (",") + "\n";

        // Children are listed in document order, one level deeper.
        for (auto* child : e.getChildIterator())
            text << shape (*child, depth + 1);

        return text;
    };

    const auto kit = readKit (writeKit ({ { makeSample ("Kicks/Kick.wav"), 0.5, 0.5, 0.5 } }));
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->getStringAttribute ("version"), "4");

    const juce::String parameters =
        "parameters \n"
        "  volume db\n"
        "  shape macro\n"
        "    attack ms\n"
        "    hold ms\n"
        "    decay ms\n"
        "    makeup db\n"
        "  compression macro\n"
        "    bypassed \n"
        "  tuning ct\n"
        "  pan position\n"
        "  tone macro\n"
        "    lowPass hz,q\n"
        "    notch hz,q,gainDb\n"
        "    highPass hz,q\n";

    EXPECT_EQ (shape (*soundAt (*kit, 0)->getChildByName ("parameters"), 0), parameters);
    EXPECT_EQ (shape (*soundAt (*kit, 1)->getChildByName ("parameters"), 0), parameters);
    // bypassed has attributes only when present, and no child elements.
    EXPECT_FALSE (soundAt (*kit, 0)->getChildByName ("parameters")->getChildByName ("compression")
                      ->getChildByName ("bypassed")->getFirstChildElement());

    auto* filters = parameter (soundAt (*kit, 1), "tone");
    // The filter values of an untouched sound are the template's own.
    EXPECT_EQ (filters->getChildByName ("lowPass")->getStringAttribute ("hz"), "22000");
    EXPECT_EQ (filters->getChildByName ("notch")->getStringAttribute ("hz"), "400");
    EXPECT_EQ (filters->getChildByName ("highPass")->getStringAttribute ("hz"), "1");
}

// Compares a full sixteen-pad kit with a stored expected file, then checks each sound against the
// formulas.
TEST_F (SitalaDataTest, DefaultTemplateKitMatchesTheReviewedFile)
{
    const auto sample = [this] (const char* path, int frames)
    {
        return makeSample (juce::String::fromUTF8 (path), frames);
    };

    // Pads 5, 11 and 15 get no sample and keep the template's sound.
    const std::vector<Pad> pads {
        { sample ("Kicks/Kick 01.wav", 441), 0.5, 1.0, 1.0 },
        { sample ("Kicks/Kick 02.wav", 400), 0.0, 0.5, 0.2 },
        { sample ("Snares/Snäre 01.wav", 300), 1.0, 0.75, 0.8 },
        { sample ("Snares/Kick 01.wav", 350), 0.25, 0.000001, 0.0 },
        { sample ("Hats/Closed Hat.aif.wav", 200), 0.123456, 0.9, 0.33 },
        {},
        { sample ("Hats/Open Hat.wav", 220), 0.6, 0.3, 0.5 },
        { sample ("Perc/Clap.wav", 230), 0.4, 0.6, 0.7 },
        { sample ("Perc/Rim.wav", 240), 0.55, 0.45, 0.9 },
        { sample ("Perc/Shaker.wav", 250), 0.45, 0.55, 0.1 },
        { sample ("Toms/Tom Low.wav", 260), 0.3, 0.65, 0.25 },
        {},
        { sample ("Toms/Tom High.wav", 270), 0.7, 0.85, 0.75 },
        { sample ("Fx/Noise.wav", 280), 0.9, 0.95, 0.05 },
        { sample ("Fx/Zap.wav", 290), 0.1, 0.15, 0.95 },
        {},
    };

    // Unlike writeKit, this loop sets length and checksum per pad, so the expected file does not
    // depend on sample contents.
    auto writer = makeWriter (defaultTemplate());
    ASSERT_TRUE (writer->isValid());

    for (size_t pad = 0; pad < pads.size(); ++pad)
    {
        if (pads[pad].sample != juce::File())
        {
            drawPad (pads[pad]);
            // sampleEnd becomes 1000 plus the pad index, for example 1003 for pad 3.
            params->lengthInSamples = 1000 + (juce::int64) pad;
            // The checksum is the pad index in hex, padded with zeros to 32 characters, for
            // example pad 10 gives thirty-one zeros and "a".
            params->md5 = juce::String::toHexString ((int) pad).paddedLeft ('0', 32);
            writer->setParameters (options);
        }

        writer->nextPad();
    }

    writer->save();
    const auto archive = kitFolder().getChildFile ("001.sitala");
    const auto text = utilities::getXmlStringFromZip (archive, "kit1.xml");
    const auto rootPath = root.getFullPathName();

    // The temporary root is replaced in both spellings, plain in references and %20-encoded in
    // origin URLs, so the comparison holds on any machine.
    EXPECT_TRUE (matchesGolden (text.replace (rootPath, "@TEMP@").replace (rootPath.replace (" ", "%20"), "@TEMP@"),
                                "sitala-kit1.xml", LineEnds::asWritten));

    const auto kit = SafeXml::parse (text);
    const auto templateKit = readKit (defaultTemplate());
    ASSERT_NE (kit, nullptr);

    for (int pad = 0; pad < 16; ++pad)
    {
        SCOPED_TRACE (pad);
        const auto& p = pads[(size_t) pad];
        auto* sound = soundAt (*kit, pad);

        if (p.sample == juce::File())
        {
            // A pad with no sample leaves its sound equivalent to the template's sound at the same
            // index.
            EXPECT_TRUE (sound->isEquivalentTo (soundAt (*templateKit, pad), false));
            continue;
        }

        const auto position = parameter (sound, "pan")->getStringAttribute ("position");
        // The suffix gives the sign. Pad 1 has pan 0.0, written "50L", which gives -50 = 0.0 * 100
        // - 50.
        const auto side = position.getLastCharacter() == 'L' ? -1.0 : 1.0;
        // Pad 3 has vol 0.000001, which would be -120 dB and is floored to -100.
        const auto db = juce::jmax (-100.0, 20.0 * std::log10 (p.vol));

        EXPECT_EQ (sound->getIntAttribute ("slot"), pad);
        EXPECT_EQ (sound->getStringAttribute ("name"), p.sample.getFileName());
        EXPECT_EQ (kitFolder().getChildFile (sound->getStringAttribute ("external")), p.sample);
        EXPECT_EQ (sound->getStringAttribute ("md5"), juce::String::toHexString (pad).paddedLeft ('0', 32));
        EXPECT_EQ (sound->getIntAttribute ("sampleEnd"), 1000 + pad);
        EXPECT_EQ (sound->getStringAttribute ("activemappings"), "1");
        EXPECT_NEAR (side * position.dropLastCharacters (1).getDoubleValue(), p.pan * 100.0 - 50.0, 0.0001);
        EXPECT_NEAR (parameter (sound, "volume")->getDoubleAttribute ("db"), db, 1.0e-9);
        // With the scale factors at 1.0, pad 1 (rel 0.2) gives macro 0.1.
        EXPECT_NEAR (parameter (sound, "shape")->getDoubleAttribute ("macro"), p.rel * 0.5, 1.0e-12);
    }
}

// An archive holds at most 4 GiB: a sample it cannot hold is referenced, said so, and the
// archive written with the rest is whole.
TEST_F (SitalaDataTest, SampleTheArchiveCannotHoldIsReferencedInstead)
{
    // One byte over 4 GiB is the smallest sample an archive cannot hold. It must be referenced
    // while the small sample is still embedded.
    options.setProperty (iEmbedSitalaSamples, "1", nullptr);
    const auto small = makeSample ("Kick.wav");
    // Placed in the samples folder, so its reference reads "../../samples/Huge.wav".
    const auto huge = samples.getChildFile ("Huge.wav");

    // Sparse: the disk holds almost none of its 4 GiB.
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
    }

    struct stat info {};

    // The off_t cast keeps 4 << 30 from overflowing an int. st_blocks counts 512-byte units, and
    // more than 1 MiB on disk means the file was not kept sparse.
    if (::truncate (huge.getFullPathName().toRawUTF8(), ((off_t) 4 << 30) + 1) != 0
        || ::stat (huge.getFullPathName().toRawUTF8(), &info) != 0 || info.st_blocks * 512 > (1 << 20))
        GTEST_SKIP() << "this disk does not keep sparse files";

    // Messages shown to the user are caught here, because the warning is checked in what was shown
    // as well as being logged.
    const juce::ReferenceCountedObjectPtr<ShownTexts> shown (new ShownTexts());
    logger->displayText.referTo (juce::Value (shown.get()));

    auto writer = makeWriter (defaultTemplate());
    ASSERT_TRUE (writer->isValid());

    for (const auto& sample : { huge, small })
    {
        // Drawn without reading 4 GiB for a checksum that proves nothing here.
        params->sampleFile = sample;
        params->sampleFileName = sample.getFileName();
        params->sampleName = sample.getFileNameWithoutExtension();
        params->md5 = juce::String::repeatedString ("a", 32);
        writer->setParameters (options);
        writer->nextPad();
    }

    writer->save();
    const auto archive = kitFolder().getChildFile (params->outputName + ".sitala");
    // The save must still succeed even though one sample could not be embedded.
    ASSERT_TRUE (writer->contract.saved);

    const auto kit = readKit (archive);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (soundAt (*kit, 0)->getStringAttribute ("external"), "../../samples/Huge.wav");
    EXPECT_FALSE (soundAt (*kit, 0)->hasAttribute ("internal"));
    EXPECT_EQ (soundAt (*kit, 1)->getStringAttribute ("internal"), "Samples/Kick.wav");
    EXPECT_EQ (entryNames (archive), "kit1.xml|Samples/Kick.wav");
    EXPECT_EQ (entryMd5 (archive, "Samples/Kick.wav"), md5Of (small));
    // Staying under 1 MiB shows the huge file was not stored, even partly.
    EXPECT_LT (archive.getSize(), 1 << 20);
    EXPECT_TRUE (shown->shown.contains (">> Sample too large to embed in the Sitala kit, referenced instead: "
                                        + huge.getFullPathName())) << shown->shown;
}
