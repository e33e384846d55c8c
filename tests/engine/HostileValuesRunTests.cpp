/*
 * Runs the generator with hostile values in every pad and in every output's scale factors, and
 * with sample names carrying control characters. It then opens each format's single kit to check
 * what was written. Level holds one written value with the range its format allows. A Finder picks
 * Levels out of one XML element, collect walks the whole tree with it, and attributes builds a
 * Finder from tag, attribute and range tuples. The second test reloads each kit through its writer
 * in edit mode and through a separate XML parser.
 */
#include "support/HostileRanges.h"
#include "support/RunFixture.h"

#include "model/SafeXml.h"
#include "model/staticIDs.h"
#include "writers/LiveData.h"
#include "writers/MpcData.h"
#include "writers/SitalaData.h"
#include "writers/SpeedrumData.h"
#include "writers/TalDrumData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>

namespace
{
    // One level a writer puts into a kit: where it stands, its text and the format's range.
    struct Level
    {
        // where names the tag, or tag@attribute, so a failure message identifies the value; text
        // keeps the value exactly as written, before conversion.
        juce::String where, text;
        double low, high;
    };

    using Finder = std::function<void (const juce::XmlElement& element, std::vector<Level>& levels)>;

    // Visits each element before its children, depth first, so every element of the kit is offered
    // to the finder once.
    void collect (const juce::XmlElement& element, const Finder& find, std::vector<Level>& levels)
    {
        find (element, levels);

        for (auto* child : element.getChildIterator())
            collect (*child, find, levels);
    }

    Finder attributes (std::vector<std::tuple<const char*, const char*, double, double>> wanted)
    {
        // Captures the tuples by value, so the returned Finder stays valid after the argument is
        // gone.
        return [wanted] (const juce::XmlElement& element, std::vector<Level>& levels)
        {
            for (const auto& [tag, attribute, low, high] : wanted)
                if (element.hasTagName (tag) && element.hasAttribute (attribute))
                    levels.push_back ({ juce::String (tag) + "@" + attribute, element.getStringAttribute (attribute),
                                        low, high });
        };
    }

    juce::File onlyKitIn (const juce::File& folder, const juce::String& pattern)
    {
        // Searches recursively and expects exactly one match; if none is found it returns a
        // default File after the expectation has already failed.
        const auto found = folder.findChildFiles (juce::File::findFiles, true, pattern);
        EXPECT_EQ (found.size(), 1) << pattern;
        return found.isEmpty() ? juce::File() : found.getFirst();
    }

    template <typename Writer>
    bool editRunLoads (const juce::File& kit)
    {
        // Sets the writer up as an edit run would, with the kit as its source file, before asking
        // it to load.
        Writer writer;
        writer.contract.mode = WriterContract::editMode;
        writer.contract.sourceFile = kit;
        return writer.load (kit);
    }

    void enableAllFormats (RunFixture& fixture, const juce::File& out)
    {
        // MPC is not in the list; its kits are read from the fixture's mpcOut. Live has no
        // output-path setting here, so its identifier is left invalid and Live is only enabled.
        for (const auto& [enable, path, name] : { std::tuple { iLiveEnable, juce::Identifier(), "" },
                                                  std::tuple { iSpeedrumEnable, iSpeedrumOutputPath, "speedrum" },
                                                  std::tuple { iTalDrumEnable, iTalDrumOutputPath, "taldrum" },
                                                  std::tuple { iSitalaEnable, iSitalaOutputPath, "sitala" } })
        {
            fixture.options().setProperty (enable, "1", nullptr);

            // Only formats with a path setting get their own subfolder under out.
            if (path.isValid())
            {
                out.getChildFile (name).createDirectory();
                fixture.options().setProperty (path, out.getChildFile (name).getFullPathName(), nullptr);
            }
        }
    }
}

TEST (HostileValuesRun, everyWrittenLevelIsFiniteAndInItsFormatsRange)
{
    RunFixture fixture;
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("hits", 16, "Hit"));
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    const auto out = fixture.home.getHome().getChildFile ("out");
    enableAllFormats (fixture, out);

    // Hostile cases are cycled over the sixteen pads of every parameter list: with five cases, pad
    // 7 would take case 2, since 7 % 5 is 2.
    const auto& cases = HostileRange::all();
    auto params = fixture.settings.getChildWithName ("PRESET").getChildWithName ("PARAMS");

    for (auto list : params)
        for (int pad = 0; pad < 16; ++pad)
            cases[(size_t) pad % cases.size()].storeIn (list.getChild (pad));

    // Each output takes three factors from this list in turn, and next keeps counting across
    // outputs. The first output gets nan, 1e309 and -inf; the second gets -2, inf and nan.
    const char* const factors[] = { "nan", "1e309", "-inf", "-2", "inf" };
    int next = 0;

    for (auto output : fixture.settings.getChildWithName ("OUTPUTS"))
        for (const auto& factor : { "scaleVol", "scaleRel", "scalePan" })
            output.setProperty (factor, factors[next++ % 5], nullptr);

    ASSERT_EQ (fixture.run().exitCode, 0);

    // Each kit is paired with the values to check and the range allowed for each; Speedrum's layer
    // volume may reach 20·log10(1.4), about 2.92.
    const std::vector<std::tuple<juce::File, Finder>> kits {
        { onlyKitIn (fixture.mpcOut, "*.xpm"),
          [] (const juce::XmlElement& element, std::vector<Level>& levels)
          {
              for (const auto* tag : { "Pan", "Volume", "VolumeRelease" })
                  if (element.hasTagName (tag))
                      levels.push_back ({ tag, element.getAllSubText(), 0.0, 1.0 });
          } },
        { onlyKitIn (fixture.home.getMusic(), "*.adg"),
          [] (const juce::XmlElement& element, std::vector<Level>& levels)
          {
              // Reads the Value attribute of an element's Manual child, skipping a missing element
              // or child.
              auto manual = [&] (const juce::XmlElement* e, const char* where, double low, double high)
              {
                  if (auto* m = e == nullptr ? nullptr : e->getChildByName ("Manual"))
                      levels.push_back ({ where, m->getStringAttribute ("Value"), low, high });
              };

              if (element.hasTagName ("Panorama"))
                  manual (&element, "Panorama", -1.0, 1.0);

              if (element.hasTagName ("VolumeAndPan"))
              {
                  manual (element.getChildByName ("Volume"), "Volume", -100.0, 0.0);

                  if (auto* envelope = element.getChildByName ("Envelope"))
                      manual (envelope->getChildByName ("ReleaseTime"), "ReleaseTime", 0.0, 2000.0);
              }
          } },
        { onlyKitIn (out.getChildFile ("speedrum"), "*.speedkit"),
          attributes ({ { "Layer", "Pan", -1.0, 1.0 }, { "Layer", "Volume", -100.0, 20.0 * std::log10 (1.4) },
                        { "Pad", "AmpRelease", 0.0, 2.0 } }) },
        { onlyKitIn (out.getChildFile ("taldrum"), "*.taldrum"),
          attributes ({ { "mapping", "pan", 0.0, 1.0 }, { "mapping", "volume", 0.0, 0.5 },
                        { "mapping", "amprelease", 0.0, 1.0 } }) },
        { onlyKitIn (out.getChildFile ("sitala"), "*.sitala"),
          attributes ({ { "volume", "db", -100.0, 0.0 }, { "shape", "macro", 0.0, 0.5 } }) },
    };

    // Word boundaries let "nan", "inf" and "infinity" match in any case, while a word such as
    // "info" does not.
    const std::regex nonFinite ("\\b(nan|inf|infinity)\\b", std::regex::icase);

    for (const auto& [kit, find] : kits)
    {
        SCOPED_TRACE (kit.getFileName());
        const auto text = RunFixture::kitText (kit);
        // Searched in the raw text, so a non-finite value anywhere is caught, even outside the
        // checked elements.
        EXPECT_FALSE (std::regex_search (text.toStdString(), nonFinite));

        const auto xml = juce::XmlDocument::parse (text);
        ASSERT_NE (xml, nullptr);

        std::vector<Level> levels;
        collect (*xml, find, levels);
        // At least sixteen values, as a kit with one level per pad would give.
        EXPECT_GE (levels.size(), 16u);

        for (const auto& level : levels)
        {
            const auto value = level.text.getDoubleValue();
            // Each value must be a finite number inside its range, both ends included.
            EXPECT_TRUE (std::isfinite (value) && value >= level.low && value <= level.high)
                << level.where << " = \"" << level.text << "\"";
        }
    }
}

TEST (HostileValuesRun, samplesNamedInNoXmlTextGiveKitsThatLoadAgain)
{
    // Control characters: a Latin-1 byte in a name is passed over by the folder scan.
    RunFixture fixture;
    // Builds the string from raw UTF-8 bytes with an explicit length, so control bytes become
    // characters of the name.
    const auto raw = [] (const char* bytes) { return juce::String::fromUTF8 (bytes, (int) std::strlen (bytes)); };
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder (raw ("Caf\xc3\xa9 \x01kicks"), 16, raw ("Hit\x02")));
    fixture.options().setProperty (iExportTotal, "1", nullptr);

    // Copying off: such samples are copied anyway, under clean names.
    for (const auto& copy : { iCopyLiveSamples, iCopySpeedrumSamples, iCopyTalDrumSamples, iCopySitalaSamples,
                              iEmbedSitalaSamples })
        fixture.options().setProperty (copy, "0", nullptr);

    const auto out = fixture.home.getHome().getChildFile ("out");
    enableAllFormats (fixture, out);

    const auto result = fixture.run();
    ASSERT_EQ (result.exitCode, 0);
    // No warning line, which starts with ">> ", may be printed for these names.
    EXPECT_FALSE (result.output.contains (">> ")) << result.output;

    // Each kit is looked up twice, once to name it in the trace and once to load it, so
    // onlyKitIn's one-match check runs twice per format. out is searched recursively, which
    // reaches the per-format subfolders.
    const std::vector<std::tuple<juce::File, bool>> kits {
        { onlyKitIn (fixture.mpcOut, "*.xpm"), editRunLoads<MpcData> (onlyKitIn (fixture.mpcOut, "*.xpm")) },
        { onlyKitIn (fixture.home.getMusic(), "*.adg"), editRunLoads<LiveData> (onlyKitIn (fixture.home.getMusic(), "*.adg")) },
        { onlyKitIn (out, "*.speedkit"), editRunLoads<SpeedrumData> (onlyKitIn (out, "*.speedkit")) },
        { onlyKitIn (out, "*.taldrum"), editRunLoads<TalDrumData> (onlyKitIn (out, "*.taldrum")) },
        { onlyKitIn (out, "*.sitala"), editRunLoads<SitalaData> (onlyKitIn (out, "*.sitala")) },
    };

    for (const auto& [kit, loads] : kits)
    {
        SCOPED_TRACE (kit.getFileName());
        EXPECT_TRUE (loads);

        // libexpat, a conforming parser, reads it too.
        EXPECT_NE (SafeXml::parse (RunFixture::kitText (kit)), nullptr);
    }
}
