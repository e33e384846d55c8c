#include "SettingsValue.h"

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

    return static_cast<bool> (value);
}

juce::String SettingsValue::toText (const juce::var& value)
{
    return value.toString();
}
