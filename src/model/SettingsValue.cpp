/*
 * Converts settings values: plain casts through juce::var, a flag rule that reads numeric text as
 * its number, absolute paths the framework holds as bytes, and finite numbers taken only from
 * strict decimal text or numeric vars.
 */
#include "SettingsValue.h"

#include "PathSafety.h"

#include <cmath>

namespace
{
    bool skipDigits (juce::String::CharPointerType& p)
    {
        const auto start = p;

        while (juce::CharacterFunctions::isDigit (*p))
            ++p;

        // True only when at least one digit was passed.
        return p != start;
    }

    // Only the plain decimal form: getDoubleValue reads "1x" as 1, and strtod also takes
    // "inf", "nan" and hexadecimal.
    bool isDecimalText (const juce::String& text, bool signAllowed)
    {
        auto p = text.getCharPointer();

        if (signAllowed && (*p == '-' || *p == '+'))
            ++p;

        const auto whole = skipDigits (p);
        auto fraction = false;

        if (*p == '.')
        {
            ++p;
            fraction = skipDigits (p);
        }

        // "5." and ".5" pass; a lone "." or an empty text fails.
        if (! whole && ! fraction)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            // An exponent needs digits: "1e" fails, "1e+3" passes.
            if (! skipDigits (p))
                return false;
        }

        // Anything left fails the whole text: "1x" is refused, not read as 1.
        return p.isEmpty();
    }

    std::optional<double> finiteNumber (const juce::var& value, bool signAllowed)
    {
        double number = 0.0;

        if (value.isString())
        {
            // Surrounding spaces are allowed: " 2 " reads as 2.
            const auto text = value.toString().trim();

            if (! isDecimalText (text, signAllowed))
                return {};

            number = text.getDoubleValue();
        }
        else if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        {
            // A bool gives 0 or 1.
            number = static_cast<double> (value);
        }
        else
        {
            return {};
        }

        // A text past the double range passes the form check but need not read as finite.
        if (! std::isfinite (number))
            return {};

        return number;
    }
}

int SettingsValue::toInt (const juce::var& value)
{
    return static_cast<int> (value);
}

juce::int64 SettingsValue::toInt64 (const juce::var& value)
{
    return static_cast<juce::int64> (value);
}

double SettingsValue::toDouble (const juce::var& value)
{
    return static_cast<double> (value);
}

bool SettingsValue::toFlag (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().trim();

        // juce::var reads "0.5" as off but the number 0.5 as on; keep both forms in step.
        return text.equalsIgnoreCase ("true") || text.getDoubleValue() != 0.0;
    }

    // Non-string values follow juce::var; other words such as "yes" read as 0 above and give off.
    return static_cast<bool> (value);
}

juce::String SettingsValue::toText (const juce::var& value)
{
    return value.toString();
}

juce::File SettingsValue::toFile (const juce::var& value)
{
    const auto text = toText (value);
    // A relative path, or bytes the framework would not hold as they are, gives an unset File.
    return juce::File::isAbsolutePath (text) && PathSafety::isHeldAsText (text.toRawUTF8()) ? juce::File (text)
                                                                                             : juce::File();
}

std::optional<double> SettingsValue::toFinite (const juce::var& value)
{
    return finiteNumber (value, true);
}

bool SettingsValue::isFactor (const juce::var& value)
{
    // With no sign allowed, "+1" and "-0" as text are refused; negative numbers fail the test
    // below.
    const auto number = finiteNumber (value, false);
    return number.has_value() && *number >= 0.0;
}
