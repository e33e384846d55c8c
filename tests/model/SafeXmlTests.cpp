#include <gtest/gtest.h>

#include "model/SafeXml.h"

namespace
{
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
}

TEST (SafeXml, refusesDeclarationsAndMalformedText)
{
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
    const auto xml = SafeXml::parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                                     "<!-- saved by hand -->\r\n"
                                     "<APPDATA name=\"Rock &amp; Roll\">\r\n  <PRESET/>\r\n</APPDATA>\r\n");

    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("APPDATA"));
    EXPECT_EQ (xml->getStringAttribute ("name"), "Rock & Roll");
    EXPECT_NE (xml->getChildByName ("PRESET"), nullptr);
}

TEST (SafeXml, appliesTheSameRulesToFiles)
{
    juce::TemporaryFile temp (".xml");
    const auto& file = temp.getFile();

    EXPECT_EQ (SafeXml::parseFile (file), nullptr) << "missing file";

    ASSERT_TRUE (file.replaceWithText (billionLaughs()));
    EXPECT_EQ (SafeXml::parseFile (file), nullptr) << "billion laughs";

    ASSERT_TRUE (file.replaceWithText ("<THEME><COLOURS c_border=\"b8a19999\"/></THEME>"));
    const auto xml = SafeXml::parseFile (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("COLOURS")->getStringAttribute ("c_border"), "b8a19999");
}
