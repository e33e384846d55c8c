/*
 * Checks how SettingsValue reads a juce::var holding text, a number or a bool as an int, an int64,
 * a double, a flag, text or a file, so a setting reads the same whichever form it was saved in.
 */
#include <gtest/gtest.h>

#include "model/SettingsValue.h"

TEST (SettingsValue, numbersReadAlikeFromTextNumbersAndTrueFalse)
{
    struct Case
    {
        juce::var value;
        int asInt;
        double asDouble;
    };

    // Fractions become 0 as ints ("0.5" and 0.5 both give 0), spaces around " 16 " are accepted,
    // and an empty or void value reads as 0.
    const Case cases[] = {
        { "1", 1, 1.0 },        { 1, 1, 1.0 },        { true, 1, 1.0 },        { "1.0", 1, 1.0 },
        { "", 0, 0.0 },         { juce::var(), 0, 0.0 }, { false, 0, 0.0 },    { "0", 0, 0.0 },
        { "0.5", 0, 0.5 },      { 0.5, 0, 0.5 },      { "-1", -1, -1.0 },      { -1.0, -1, -1.0 },
        { " 16 ", 16, 16.0 },   { (juce::int64) 16, 16, 16.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (("value \"" + c.value.toString() + "\"").toStdString());
        EXPECT_EQ (SettingsValue::toInt (c.value), c.asInt);
        EXPECT_EQ (SettingsValue::toInt64 (c.value), (juce::int64) c.asInt);
        EXPECT_DOUBLE_EQ (SettingsValue::toDouble (c.value), c.asDouble);
    }

    // Five billion is past the range of a 32-bit int, so it must survive toInt64 both as text and
    // as an int64.
    const juce::int64 bigSize = 5'000'000'000;
    EXPECT_EQ (SettingsValue::toInt64 (juce::String (bigSize)), bigSize);
    EXPECT_EQ (SettingsValue::toInt64 (bigSize), bigSize);
}

TEST (SettingsValue, flagsReadAlikeFromTextNumbersAndTrueFalse)
{
    // Any nonzero number, as text or not, is true, and "true" is read without regard to case or
    // surrounding spaces; "0.0" and words other than true read as false.
    const std::pair<juce::var, bool> cases[] = {
        { "1", true },   { 1, true },      { true, true },  { "true", true },  { " TRUE ", true },
        { "2", true },   { 0.5, true },    { "0.5", true }, { "1.0", true },
        { "0", false },  { 0, false },     { false, false }, { "false", false }, { "", false },
        { juce::var(), false }, { "0.0", false }, { "no", false },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (SettingsValue::toFlag (value), expected) << "value \"" << value.toString() << "\"";
}

TEST (SettingsValue, textOfEachForm)
{
    EXPECT_EQ (SettingsValue::toText ("_bl "), "_bl ");
    EXPECT_EQ (SettingsValue::toText (juce::var()), "");
    EXPECT_EQ (SettingsValue::toText (5), "5");
    // A bool reads as "1" rather than "true".
    EXPECT_EQ (SettingsValue::toText (true), "1");
}

TEST (SettingsValue, pathSettingsNameAFileOnlyWhenAbsoluteAndHeldAsText)
{
    const auto bytes = [] (const char* text) { return juce::String::fromUTF8 (text); };
    // Only an absolute path held as valid UTF-8 text names a file; an empty or relative setting
    // gives an empty path.
    const std::pair<juce::String, juce::String> cases[] = {
        { "/samples/Kicks", "/samples/Kicks" },
        { bytes ("/samples/Caf\xc3\xa9"), bytes ("/samples/Caf\xc3\xa9") },
        { "", "" },
        { "samples/Kicks", "" },
        // Latin-1, and an overlong '/' that the framework's text reads as a separator.
        { bytes ("/samples/Caf\xe9"), "" },
        { bytes ("/samples/.\xafix\xc0\xafix\xeb"), "" },
    };

    for (const auto& [setting, path] : cases)
        EXPECT_EQ (SettingsValue::toFile (setting).getFullPathName(), path) << setting;
}
