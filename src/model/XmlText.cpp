#include "XmlText.h"

#include <cstring>
#include <optional>
#include <string>

namespace
{
    const juce::String bytesSuffix { "-bytes" };

    bool isXmlChar (juce::uint32 c)
    {
        return c == 0x9 || c == 0xA || c == 0xD
            || (c >= 0x20 && c <= 0xD7FF)
            || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }

    // The length of the valid character starting at p, or 0. Overlong forms and surrogates
    // are invalid UTF-8.
    size_t validCharAt (const unsigned char* p, const unsigned char* end)
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return isXmlChar (lead) ? 1 : 0;

        size_t length = 0;
        juce::uint32 c = 0, minimum = 0;

        if ((lead & 0xE0) == 0xC0)      { length = 2; c = lead & 0x1Fu; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { length = 3; c = lead & 0x0Fu; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { length = 4; c = lead & 0x07u; minimum = 0x10000; }
        else                            return 0;

        if ((size_t) (end - p) < length)
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return 0;

            c = (c << 6) | (p[i] & 0x3Fu);
        }

        return c >= minimum && isXmlChar (c) ? length : 0;
    }

    // The bytes a juce::String holds: its own length measure decodes them, which invalid
    // UTF-8 can make disagree with the bytes.
    std::string bytesOf (const juce::String& text)
    {
        return text.toRawUTF8();
    }

    juce::String fromBytes (const std::string& bytes)
    {
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    }

    juce::String escaped (const std::string& bytes)
    {
        static const char* const hex = "0123456789ABCDEF";
        std::string out;

        for (const auto byte : bytes)
        {
            const auto b = (unsigned char) byte;

            if (b >= 0x20 && b < 0x7F && b != '%')
            {
                out += (char) b;
            }
            else
            {
                out += '%';
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        }

        return out;
    }

    std::optional<std::string> unescaped (const juce::String& text)
    {
        const auto in = bytesOf (text);
        std::string out;

        for (size_t i = 0; i < in.size(); ++i)
        {
            if (in[i] != '%')
            {
                out += in[i];
                continue;
            }

            const auto high = i + 2 < in.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) in[i + 1]) : -1;
            const auto low = i + 2 < in.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) in[i + 2]) : -1;

            // A NUL would end the text.
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return {};

            out += (char) (high * 16 + low);
            i += 2;
        }

        return out;
    }

    void escapeAttributes (juce::XmlElement& element)
    {
        for (int i = element.getNumAttributes(); --i >= 0;)
        {
            const auto value = element.getAttributeValue (i);

            if (! XmlText::isValid (value))
            {
                const auto name = element.getAttributeName (i);
                element.setAttribute (name + bytesSuffix, escaped (bytesOf (value)));
                element.setAttribute (name, XmlText::cleaned (value));
            }
        }

        for (auto* child : element.getChildIterator())
            escapeAttributes (*child);
    }

    void unescapeAttributes (juce::XmlElement& element)
    {
        for (int i = element.getNumAttributes(); --i >= 0;)
        {
            const auto name = element.getAttributeName (i);

            if (! name.endsWith (bytesSuffix) || name.length() == bytesSuffix.length())
                continue;

            const auto bytes = unescaped (element.getAttributeValue (i));
            element.removeAttribute (name);

            if (bytes.has_value())
                element.setAttribute (name.dropLastCharacters (bytesSuffix.length()), fromBytes (*bytes));
        }

        for (auto* child : element.getChildIterator())
            unescapeAttributes (*child);
    }
}

bool XmlText::isValid (const juce::String& text)
{
    const auto bytes = bytesOf (text);
    const auto* p = (const unsigned char*) bytes.data();
    const auto* end = p + bytes.size();

    while (p < end)
    {
        const auto length = validCharAt (p, end);

        if (length == 0)
            return false;

        p += length;
    }

    return true;
}

juce::String XmlText::cleaned (const juce::String& text)
{
    const auto bytes = bytesOf (text);
    const auto* p = (const unsigned char*) bytes.data();
    const auto* end = p + bytes.size();
    std::string out;

    while (p < end)
    {
        const auto length = validCharAt (p, end);

        if (length == 0)
        {
            out += '_';
            ++p;
        }
        else
        {
            out.append ((const char*) p, length);
            p += length;
        }
    }

    return fromBytes (out);
}

std::unique_ptr<juce::XmlElement> XmlText::toXml (const juce::ValueTree& tree)
{
    auto xml = tree.createXml();

    if (xml != nullptr)
        escapeAttributes (*xml);

    return xml;
}

juce::ValueTree XmlText::fromXml (juce::XmlElement& xml)
{
    unescapeAttributes (xml);
    return juce::ValueTree::fromXml (xml);
}
