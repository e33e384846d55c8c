/*
 * Checks that XmlText tells which strings XML text may hold, cleans the rest, and keeps every
 * value across a write and a read. Each case in the table goes through isValid and cleaned. It is
 * then stored as an attribute in a small value tree, written with toXml, parsed by SafeXml and
 * read back with fromXml. An invalid value travels in an extra path-bytes attribute beside its
 * cleaned form. Valid text must give exactly the framework's own output, both for a tree and for a
 * whole document.
 */
#include <gtest/gtest.h>

#include "model/SafeXml.h"
#include "model/XmlText.h"

#include <cstring>
#include <string>

namespace
{
    juce::String bytes (const char* raw)
    {
        // Takes the length from strlen, so each case's bytes end at the first zero byte.
        return juce::String::fromUTF8 (raw, (int) std::strlen (raw));
    }

    std::string rawOf (const juce::String& text)
    {
        // Strings are compared by their UTF-8 bytes, so a difference in one byte shows in the
        // failure message.
        return text.toRawUTF8();
    }

    // One table row: the bytes, whether isValid should accept them, and what cleaned should turn
    // them into.
    struct Case
    {
        const char* raw;
        bool valid;
        const char* cleaned;
    };

    // In the invalid rows each byte that cannot stand becomes one underscore, so three such bytes
    // give three underscores; a percent sign in valid text is plain text and stays as written.
    const Case cases[] = {
        { "Kicks",                        true,  "Kicks" },
        { "Caf\xc3\xa9 & <808> \"1\"",    true,  "Caf\xc3\xa9 & <808> \"1\"" },
        { "tab\tand\r\nlines",            true,  "tab\tand\r\nlines" },
        { "\xf0\x9f\xa5\x81 drums",       true,  "\xf0\x9f\xa5\x81 drums" },
        { "Caf\xe9",                      false, "Caf_" },
        { "\xc4kick",                     false, "_kick" },
        { "\x01snare\x1f",                false, "_snare_" },
        { "\x80\xbf",                     false, "__" },
        { "over\xc0\xaflong",             false, "over__long" },
        { "\xed\xa0\x80surrogate",        false, "___surrogate" },
        { "non\xef\xbf\xbe" "char",       false, "non___char" },
        { "cut\xe2\x82",                  false, "cut__" },
        { "%41 stays",                    true,  "%41 stays" },
    };
}

TEST (XmlText, tellsTextXmlAllowsAndCleansTheRest)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (std::string (c.raw)));
        EXPECT_EQ (XmlText::isValid (bytes (c.raw)), c.valid);
        EXPECT_EQ (rawOf (XmlText::cleaned (bytes (c.raw))), std::string (c.cleaned));
        // Cleaning must always give text that passes isValid, whatever the input.
        EXPECT_TRUE (XmlText::isValid (XmlText::cleaned (bytes (c.raw))));
    }
}

TEST (XmlText, everyValueComesBackWithItsBytesAndValidTextIsWrittenAsItIs)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (std::string (c.raw)));

        // The path carries the case's bytes after a prefix, and total is a number that must
        // survive beside it.
        juce::ValueTree folder ("FOLDER", { { "path", "/samples/" + bytes (c.raw) }, { "total", 12 } });
        const juce::ValueTree tree ("APPDATA", {}, { juce::ValueTree ("PRESET", {}, { folder }) });

        const auto text = XmlText::toXml (tree)->toString();
        // The extra path-bytes attribute appears only when the value cannot be written as it is.
        EXPECT_EQ (text.contains ("path-bytes"), ! c.valid);

        if (c.valid)
        {
            EXPECT_EQ (text, tree.createXml()->toString());
        }

        // libexpat, a conforming parser, reads what was written.
        auto parsed = SafeXml::parse (text);
        ASSERT_NE (parsed, nullptr);

        // The folder is the first child of the first child of the rebuilt root.
        const auto loaded = XmlText::fromXml (*parsed).getChild (0).getChild (0);
        EXPECT_EQ (rawOf (loaded["path"]), rawOf (folder["path"]));
        EXPECT_EQ (loaded["total"].toString(), "12");
        // The kept bytes are folded back into path, and the helper attribute never reaches the
        // loaded tree.
        EXPECT_FALSE (loaded.hasProperty ("path-bytes"));
    }
}

TEST (XmlText, aMalformedKeptValueIsDropped)
{
    // Each kept value is one the loader must reject; it then keeps the cleaned path and discards
    // path-bytes instead of failing.
    for (const auto* kept : { "%", "%4", "%zz", "a%00b" })
    {
        SCOPED_TRACE (kept);
        juce::XmlElement xml ("FOLDER");
        xml.setAttribute ("path", "/samples/Caf_");
        xml.setAttribute ("path-bytes", kept);

        const auto loaded = XmlText::fromXml (xml);
        EXPECT_EQ (loaded["path"].toString(), "/samples/Caf_");
        EXPECT_FALSE (loaded.hasProperty ("path-bytes"));
    }
}

TEST (XmlText, aDocumentIsWrittenAsTheFrameworkWritesItOrNotAtAll)
{
    const auto longValue = juce::String::repeatedString ("abc", 30);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (std::string (c.raw)));
        const auto text = bytes (c.raw);

        juce::XmlElement root ("Program");
        root.setAttribute ("type", "Drum");
        auto* pad = root.createNewChildElement ("Instrument");

        // Long attributes wrap, indented by the tag's characters (not its bytes); line ends
        // and tabs in attributes become references.
        auto* wide = root.createNewChildElement (juce::String::fromUTF8 ("\xc3\x9c" "ber"));

        for (const auto* name : { "first", "second", "third", "fourth" })
        {
            pad->setAttribute (name, longValue);
            wide->setAttribute (name, longValue);
        }

        pad->setAttribute ("name", text);
        pad->createNewChildElement ("SampleName")->addTextElement (text);
        pad->createNewChildElement ("Empty");

        // Text beside elements: what follows a text is not indented.
        auto* mixed = root.createNewChildElement ("Mixed");
        mixed->addTextElement ("before ");
        mixed->createNewChildElement ("Inner")->setAttribute ("v", "1");
        mixed->addTextElement (text);
        mixed->createNewChildElement ("After")->createNewChildElement ("Deep");

        // Gives an empty optional when any text in the tree is invalid, and the full text
        // otherwise.
        const auto document = XmlText::document (root);
        ASSERT_EQ (document.has_value(), c.valid);

        if (c.valid)
        {
            // Valid text must match the framework's serialisation byte for byte, including the
            // wrapping, indentation and mixed content this tree exercises.
            EXPECT_EQ (*document, root.toString().toStdString());
        }
    }
}
