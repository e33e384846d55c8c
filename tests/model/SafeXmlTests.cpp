/*
 * Tests SafeXml::parse and parseFile. They must refuse declarations and malformed text, and give
 * the same tree as juce::XmlDocument for well-formed text. They also bound depth, attribute count,
 * built elements, text bytes and input size, and treat a FIFO or a folder as missing. Hostile
 * inputs are parsed inside LimitedChild::run, so a hang, crash or runaway allocation fails that
 * case with a description instead of ending the test run.
 */
#include <gtest/gtest.h>

#include "model/SafeXml.h"
#include "model/utilities.h"
#include "support/LimitedChild.h"
#include "support/TempFolder.h"

#include <sys/stat.h>

namespace
{
    // Entity lol0 is "lol", and each of lol1 to lol9 names the level below ten times. Expanding
    // lol9 therefore gives 10^9 copies, 3,000,000,000 bytes, and the document uses it both in an
    // attribute and as text.
    juce::String billionLaughs()
    {
        juce::String text ("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n  <!ENTITY lol0 \"lol\">\n");

        for (int level = 1; level <= 9; ++level)
        {
            text << "  <!ENTITY lol" << level << " \"";

            for (int i = 0; i < 10; ++i)
                text << "&lol" << (level - 1) << ";";

            text << "\">\n";
        }

        return text + "]>\n<lolz a=\"&lol9;\">&lol9;</lolz>\n";
    }

    juce::String repeated (const char* piece, int times)
    {
        return juce::String::repeatedString (piece, times);
    }

    // With true, count elements each carry one attribute of a new name: for 2 this gives "<a><b
    // n0=\"\"/><b n1=\"\"/></a>". With false, one element carries them all: "<a n0=\"\"
    // n1=\"\"/>".
    juce::String manyAttributes (int count, bool distinctNamesOnly)
    {
        juce::MemoryOutputStream text;

        // The same names on many elements, or each name once.
        if (distinctNamesOnly)
        {
            text << "<a>";

            for (int i = 0; i < count; ++i)
                text << "<b n" << i << "=\"\"/>";

            text << "</a>";
        }
        else
        {
            text << "<a";

            for (int i = 0; i < count; ++i)
                text << " n" << i << "=\"\"";

            text << "/>";
        }

        return text.toString();
    }

    juce::File resource (const char* path)
    {
        // BEATLOOM_RESOURCES_DIR is a compile-time definition naming the resources folder that
        // holds the bundled templates.
        return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile (path);
    }

    juce::String written (const juce::XmlElement& xml)
    {
        // Written without the header, so two trees compare by their elements, attributes and text
        // alone.
        return xml.toString (juce::XmlElement::TextFormat().withoutHeader());
    }
}

TEST (SafeXml, refusesDeclarationsAndMalformedText)
{
    // Both declarations, whatever their letter case, and any malformed or empty text must give
    // nullptr.
    const std::pair<const char*, juce::String> cases[] =
    {
        { "billion laughs",          billionLaughs() },
        { "lower-case doctype",      "<!doctype APPDATA><APPDATA/>" },
        { "external DTD",            "<!DOCTYPE APPDATA SYSTEM \"/etc/passwd\"><APPDATA name=\"&x;\"/>" },
        { "entity without doctype",  "<APPDATA><!EnTiTy x \"y\"></APPDATA>" },
        { "empty",                   "" },
        { "plain text",              "APPDATA" },
        { "unclosed element",        "<APPDATA><PRESET/>" },
        { "unterminated attribute",  "<APPDATA name=\"Beatloom/>" },
        { "text before the root",    "Settings<APPDATA/>" }
    };

    for (const auto& [description, text] : cases)
        EXPECT_EQ (SafeXml::parse (text), nullptr) << description;
}

TEST (SafeXml, parsesOrdinaryDocuments)
{
    // Covers CRLF line ends, a blank line, a comment before the root and an entity reference in an
    // attribute, which must come out decoded.
    const auto xml = SafeXml::parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                     "<!-- saved by hand -->\r\n"
                                     "<APPDATA name=\"Rock &amp; Roll\">\r\n  <PRESET/>\r\n</APPDATA>\r\n");

    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("APPDATA"));
    EXPECT_EQ (xml->getStringAttribute ("name"), "Rock & Roll");
    EXPECT_NE (xml->getChildByName ("PRESET"), nullptr);
}

// The writers edit the tree they are given and write it back: it must be the one the
// framework's parser gave for every well-formed file.
TEST (SafeXml, givesTheFrameworkParsersTreeForWellFormedText)
{
    const std::pair<const char*, juce::String> cases[] =
    {
        { "MPC template",      resource ("Templates/MPC/000 Default Template.xpm").loadFileAsString() },
        { "Speedrum template", resource ("Templates/Speedrum/000 Default Template.speedkit").loadFileAsString() },
        { "TAL-Drum template", resource ("Templates/Tal-Drum/000 Default Template.taldrum").loadFileAsString() },
        { "Live template",     utilities::ungzipToString (resource ("Templates/Ableton Live/000 Default Template.adg")) },
        { "Sitala template",   utilities::getXmlStringFromZip (resource ("Templates/Sitala/000 Default Template.sitala"), "kit1.xml") },
        { "whitespace-only text is dropped, other text kept whole",
          "<a>\r\n  <b> x\r\n y </b>\t<c>\n</c></a>" },
        { "text runs on across comments",
          "<a>one<!-- note -->two<b/>four</a>" },
        { "CDATA is a text element of its own",
          "<a>x<![CDATA[ <raw> & ]]>y<![CDATA[  ]]></a>" },
        { "references",          "<a t=\"&lt;&#233;&#x20AC;&quot;&apos;\">&amp;&gt;&#10;</a>" },
        { "attribute order and prefixed names",
          "<a z=\"1\" y=\"2\" xmlns:p=\"u\" p:x=\"3\"><p:b/></a>" },
        { "UTF-8 text", juce::String (juce::CharPointer_UTF8 ("<a name=\"Kick \xc3\x9c\xe2\x82\xac\">\xf0\x9f\xa5\x81</a>")) },
        { "a declared encoding is not applied",
          juce::String (juce::CharPointer_UTF8 ("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a n=\"\xc3\xa9\"/>")) },
        { "nothing after the document element is read", "<a><b/></a><second/> trailing text" },
    };

    for (const auto& [description, text] : cases)
    {
        SCOPED_TRACE (description);
        // An empty text would mean a template failed to load, and the comparison below would then
        // prove nothing.
        ASSERT_TRUE (text.isNotEmpty());

        const auto expected = juce::XmlDocument::parse (text);
        const auto actual = SafeXml::parse (text);

        ASSERT_NE (expected, nullptr);
        ASSERT_NE (actual, nullptr);
        // Passing false to isEquivalentTo makes attribute order count, so the trees must match
        // attribute for attribute in order; the written text is compared as well.
        EXPECT_TRUE (actual->isEquivalentTo (expected.get(), false));
        EXPECT_EQ (written (*actual), written (*expected));
    }
}

// Inputs that hung, crashed or exhausted the framework's parser, and ones that push at the caps.
TEST (SafeXml, hostileTextIsReadOrRefusedWithinTimeAndMemory)
{
    struct Case
    {
        const char* description;
        std::function<juce::String()> make;
        std::function<bool (const juce::XmlElement*)> expected;
    };

    const auto refused = [] (const juce::XmlElement* xml) { return xml == nullptr; };

    const Case cases[] =
    {
        { "a processing instruction before text in an element", [] { return juce::String ("<a><?b?>x</a>"); },
          [] (const juce::XmlElement* xml) { return xml != nullptr && xml->getAllSubText() == "x"; } },
        { "40,000 nested elements", [] { return repeated ("<a>", 40000) + repeated ("</a>", 40000); }, refused },
        { "20,000 open tags, then an end tag that never closes",
          [] { return repeated ("<a>", 20000) + "</" + repeated ("a", 200000); }, refused },
        { "200 open tags, then an end tag that never closes",
          [] { return repeated ("<a>", 200) + "</" + repeated ("a", 200000); }, refused },
        { "as deep as the cap", [] { return repeated ("<a>", SafeXml::maxDepth) + repeated ("</a>", SafeXml::maxDepth); },
          [] (const juce::XmlElement* xml) { return xml != nullptr; } },
        { "one deeper than the cap",
          [] { return repeated ("<a>", SafeXml::maxDepth + 1) + repeated ("</a>", SafeXml::maxDepth + 1); }, refused },
        { "an element of 100,000 attributes", [] { return manyAttributes (100000, false); }, refused },
        { "100,000 attribute names", [] { return manyAttributes (100000, true); }, refused },
        { "elements of 1,000 attributes, over and over",
          [] { return "<a>" + juce::String::repeatedString (manyAttributes (1000, false), 200) + "</a>"; }, refused },
    };

    for (const auto& c : cases)
    {
        // The input is built inside the child too, so building and parsing the large texts both
        // stay within the child's limits.
        const auto outcome = LimitedChild::run ([&c]
        {
            const auto text = c.make();
            return c.expected (SafeXml::parse (text).get());
        });

        EXPECT_TRUE (outcome.passed) << c.description << ": " << outcome.description;
    }
}

// A document is held to what it builds, not only to its bytes: each count of its budget
// admits a document that reaches it and refuses one past it.
TEST (SafeXml, budgetBoundsElementsAttributesAndText)
{
    struct Case
    {
        const char* description;
        SafeXml::Size budget;
        const char* atBudget;
        const char* pastBudget;
    };

    // Size fields run elements, attributes, text bytes. For example, "<a><b/>x</a>" builds a, b
    // and one text node, 3 elements, while "<a>x<b/>x</a>" builds 4. "ab" plus "cd" is 4 text
    // bytes, and "cde" makes 5.
    const Case cases[] = {
        { "elements", { 3, 100, 100 }, "<a><b/><c/></a>", "<a><b/><c/><d/></a>" },
        { "text nodes count as elements", { 3, 100, 100 }, "<a><b/>x</a>", "<a>x<b/>x</a>" },
        { "attributes", { 100, 3, 100 }, "<a x=\"1\"><b y=\"2\" z=\"3\"/></a>", "<a x=\"1\" w=\"0\"><b y=\"2\" z=\"3\"/></a>" },
        { "text bytes", { 100, 100, 4 }, "<a>ab<b/>cd</a>", "<a>ab<b/>cde</a>" },
        { "CDATA is text", { 100, 100, 4 }, "<a><![CDATA[abcd]]></a>", "<a><![CDATA[abcde]]></a>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const auto limits = SafeXml::withBudget (c.budget);
        const auto admitted = SafeXml::parse (c.atBudget, limits);

        ASSERT_NE (admitted, nullptr);
        EXPECT_EQ (SafeXml::parse (c.pastBudget, limits), nullptr);

        // measure on an admitted tree must report counts within the same budget that let it
        // through.
        const auto size = SafeXml::measure (*admitted);
        EXPECT_LE (size.elements, c.budget.elements);
        EXPECT_LE (size.attributes, c.budget.attributes);
        EXPECT_LE (size.textBytes, c.budget.textBytes);
    }
}

TEST (SafeXml, textOrFilesPastTheSizeCapAreRefused)
{
    // The text is 3 bytes of "<a>", 1000 of x and 4 of "</a>", 1007 in all: a cap of 1007 admits
    // it and 1006 refuses it, the same for text as for a file.
    const auto text = "<a>" + repeated ("x", 1000) + "</a>";
    EXPECT_NE (SafeXml::parse (text, 1007), nullptr);
    EXPECT_EQ (SafeXml::parse (text, 1006), nullptr);

    juce::TemporaryFile temp (".xml");
    ASSERT_TRUE (temp.getFile().replaceWithText (text));
    EXPECT_NE (SafeXml::parseFile (temp.getFile(), 1007), nullptr);
    EXPECT_EQ (SafeXml::parseFile (temp.getFile(), 1006), nullptr);
}

TEST (SafeXml, appliesTheSameRulesToFiles)
{
    juce::TemporaryFile temp (".xml");
    const auto& file = temp.getFile();

    // A file that does not exist yet reads as nullptr, not as an error.
    EXPECT_EQ (SafeXml::parseFile (file), nullptr) << "missing file";

    ASSERT_TRUE (file.replaceWithText (billionLaughs()));
    EXPECT_EQ (SafeXml::parseFile (file), nullptr) << "billion laughs";

    ASSERT_TRUE (file.replaceWithText ("<THEME><COLOURS c_border=\"b8a19999\"/></THEME>"));
    const auto xml = SafeXml::parseFile (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("COLOURS")->getStringAttribute ("c_border"), "b8a19999");
}

TEST (SafeXml, aFifoOrAFolderIsReadAsMissing)
{
    const auto folder = TempFolder::create ("safexml");
    const auto fifo = folder.getChildFile ("theme.xml");
    // A FIFO at the path where a theme file would be; the folder itself is passed as the second
    // path.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a FIFO for reading blocks until a writer comes: a hang here is the failure.
    const auto outcome = LimitedChild::run ([&]
    {
        return SafeXml::parseFile (fifo) == nullptr && SafeXml::parseFile (folder) == nullptr;
    }, 512, 10);

    EXPECT_TRUE (outcome.passed) << outcome.description;
    folder.deleteRecursively();
}
