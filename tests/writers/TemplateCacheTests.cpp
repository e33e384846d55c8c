/*
 * Tests how TemplateCache hands out parsed template trees. A parser supplied by the caller runs
 * once per file content, and a null result is remembered like a tree until the file changes. The
 * trees the cache keeps stay within a total, and a tree handed back through giveBack never alters
 * what the next load returns. The cache is shared state, so each test clears it first and last.
 * Amplified templates are loaded inside LimitedChild::run, so a tree built past the cap fails the
 * case.
 */
#include <gtest/gtest.h>

#include "model/SafeXml.h"
#include "model/utilities.h"
#include "support/LimitedChild.h"
#include "support/TempFolder.h"
#include "writers/LiveData.h"
#include "writers/MpcData.h"
#include "writers/SitalaData.h"
#include "writers/TemplateCache.h"

#include <functional>

// A refused template (an archive that inflates past its cap, say) costs its full read
// once per run, not once per kit.
TEST (TemplateCache, aRefusalIsRememberedUntilTheFileChanges)
{
    const auto folder = TempFolder::create ("templatecache");
    const auto file = folder.getChildFile ("kit.xpm");
    ASSERT_TRUE (file.replaceWithText ("refused"));

    // Counts parser calls, so a load answered from the cache shows as a load that leaves this
    // count unchanged.
    int parses = 0;
    const TemplateCache::Parser parser = [&parses] (const juce::File& f) -> std::unique_ptr<juce::XmlElement>
    {
        ++parses;
        // The text "refused" stands for a template the parser refuses; any other text gives a
        // one-element tree.
        return f.loadFileAsString() == "refused" ? nullptr : std::make_unique<juce::XmlElement> ("MPCVObject");
    };

    // Cleared first so that entries left by another test cannot answer these loads without a
    // parse.
    TemplateCache::clear();
    EXPECT_EQ (TemplateCache::load (file, parser), nullptr);
    EXPECT_EQ (TemplateCache::load (file, parser), nullptr);
    // The second load of the unchanged file is answered by the remembered refusal, not by a second
    // parse.
    EXPECT_EQ (parses, 1);

    // New content under the same path drops the remembered refusal: the next load parses again,
    // making two, and the load after it hits the cache.
    ASSERT_TRUE (file.replaceWithText ("mended"));
    EXPECT_NE (TemplateCache::load (file, parser), nullptr);
    EXPECT_NE (TemplateCache::load (file, parser), nullptr);
    EXPECT_EQ (parses, 2);

    TemplateCache::clear();
    folder.deleteRecursively();
}

namespace
{
    // About 13 million elements from 64 MB of text, and far fewer bytes on disk: a 98 KB rack
    // built a tree of gigabytes.
    juce::String amplifiedKit (const juce::String& rootTag)
    {
        // Each repetition is the text "x" followed by an empty b element, so the root gets
        // 13,000,000 b children.
        return "<" + rootTag + ">" + juce::String::repeatedString ("x<b/>", 13000000) + "</" + rootTag + ">";
    }

    bool writeSitalaArchive (const juce::String& kitText, const juce::File& archive)
    {
        juce::ZipFile::Builder builder;
        // The stream is told to keep its own copy of the bytes, and the builder is handed the new
        // stream; the entry is compressed at level 1 under the name kit1.xml.
        builder.addEntry (new juce::MemoryInputStream (kitText.toRawUTF8(), kitText.getNumBytesAsUTF8(), true), 1,
                          "kit1.xml", juce::Time::getCurrentTime());
        juce::FileOutputStream out (archive);
        // False if the archive could not be opened for writing or the zip could not be written to
        // it.
        return out.openedOk() && builder.writeToStream (out, nullptr);
    }

    template <typename Writer>
    bool loads (const juce::File& file)
    {
        // A fresh writer for each load, so that only TemplateCache, which is cleared, could carry
        // anything between cases.
        Writer writer;
        return writer.load (file);
    }
}

TEST (TemplateCache, amplifiedTemplatesAreRefusedWithinAMemoryCap)
{
    const auto folder = TempFolder::create ("templatecache");

    struct Case
    {
        const char* fileName;
        std::function<bool (const juce::File&)> write;
        std::function<bool (const juce::File&)> load;
    };

    // Each case pairs a file name with the container its writer reads (plain text, gzip or zip)
    // and with that writer's load.
    const Case cases[] = {
        { "kit.xpm", [] (const juce::File& f) { return f.replaceWithText (amplifiedKit ("MPCVObject")); }, loads<MpcData> },
        { "kit.adg", [] (const juce::File& f) { return utilities::gzipStringToFile (amplifiedKit ("Ableton"), f); },
          loads<LiveData> },
        { "kit.sitala", [] (const juce::File& f) { return writeSitalaArchive (amplifiedKit ("sitala"), f); },
          loads<SitalaData> },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (c.write (file));
        TemplateCache::clear();

        // The text itself is read whole (64 MB, as any template may be); the tree is refused
        // long before it costs more.
        const auto outcome = LimitedChild::run ([&c, &file] { return ! c.load (file); }, 1024, 60);
        EXPECT_TRUE (outcome.passed) << outcome.description;
    }

    TemplateCache::clear();
    folder.deleteRecursively();
}

// A cycle through large templates: each is handed out whole, while the trees kept stay
// within the cache's total.
TEST (TemplateCache, keptTreesStayWithinTheirTotal)
{
    const auto folder = TempFolder::create ("templatecache");
    // Each file's tree holds 700000 empty children, and three such files are cycled through.
    const auto largeText = "<MPCVObject>" + juce::String::repeatedString ("<b/>", 700000) + "</MPCVObject>";
    const TemplateCache::Parser parser = [] (const juce::File& f) { return SafeXml::parseFile (f); };

    TemplateCache::clear();

    // Round 0 writes and loads each file; round 1 loads all three again unchanged, so the cache
    // must keep or drop trees while each load still returns the whole tree.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 3; ++i)
        {
            const auto file = folder.getChildFile ("Large " + juce::String (i) + ".xpm");

            if (round == 0)
            {
                ASSERT_TRUE (file.replaceWithText (largeText));
            }

            const auto tree = TemplateCache::load (file, parser);
            ASSERT_NE (tree, nullptr);
            EXPECT_EQ (tree->getNumChildElements(), 700000);
            // The bound is checked after every load, not only at the end of the cycle.
            EXPECT_LE (TemplateCache::heldSize().elements, 2 * SafeXml::documentBudget.elements);
        }
    }

    TemplateCache::clear();
    // clear releases every kept tree, bringing the held total back to zero.
    EXPECT_EQ (TemplateCache::heldSize().elements, 0);
    folder.deleteRecursively();
}

// A kit's tree handed back comes out of the next load as the template, whatever the kit did to it.
TEST (TemplateCache, aTreeGivenBackIsLoadedAgainAsTheTemplate)
{
    const auto folder = TempFolder::create ("templatecache");
    const auto file = folder.getChildFile ("kit.xpm");
    ASSERT_TRUE (file.replaceWithText ("<Program type=\"Drum\"><Instruments>"
                                       "<Instrument number=\"1\"><Pan>0.5</Pan><Layers><Layer/></Layers></Instrument>"
                                       "<Instrument number=\"2\"><Pan>0.5</Pan></Instrument>"
                                       "</Instruments><ProgramName>Default</ProgramName></Program>"));

    const TemplateCache::Parser parser = [] (const juce::File& f) { return SafeXml::parseFile (f); };
    // Parsed directly, outside the cache, to give the reference text that every load must match.
    const auto original = SafeXml::parseFile (file)->toString();

    // Each change touches a different part of the tree: child text, an attribute's value, an added
    // attribute, attribute order, deleted or added children, a removed branch, added text, and the
    // root's tag.
    const std::function<void (juce::XmlElement&)> changes[] = {
        [] (juce::XmlElement& kit) { kit.getChildByName ("ProgramName")->getFirstChildElement()->setText ("Kit 1"); },
        [] (juce::XmlElement& kit) { kit.setAttribute ("type", "Keygroup"); },
        [] (juce::XmlElement& kit) { kit.setAttribute ("extra", "1"); },
        [] (juce::XmlElement& kit) { kit.removeAttribute ("type"); kit.setAttribute ("type", "Drum"); kit.setAttribute ("a", "b"); },
        [] (juce::XmlElement& kit) { kit.getChildByName ("Instruments")->getFirstChildElement()->deleteAllChildElements(); },
        [] (juce::XmlElement& kit) { kit.getChildByName ("Instruments")->createNewChildElement ("Instrument"); },
        [] (juce::XmlElement& kit) { kit.deleteAllChildElementsWithTagName ("Instruments"); },
        [] (juce::XmlElement& kit) { kit.getChildByName ("Instruments")->getFirstChildElement()->addTextElement ("x"); },
        [] (juce::XmlElement& kit) { kit.setTagName ("Other"); },
    };

    TemplateCache::clear();

    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE (i);
        auto kit = TemplateCache::load (file, parser);
        ASSERT_NE (kit, nullptr);
        // Checked at the start of each case too, so that a tree given back in the case before
        // cannot alter this load.
        EXPECT_EQ (kit->toString(), original);

        changes[i] (*kit);
        // The cache takes ownership of the altered tree.
        TemplateCache::giveBack (file, std::move (kit));
        // The load straight after giveBack must still yield the original text.
        EXPECT_EQ (TemplateCache::load (file, parser)->toString(), original);
    }

    TemplateCache::clear();
    folder.deleteRecursively();
}
