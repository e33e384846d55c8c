/*
 * Checks text against the characters XML allows, and writes XML that keeps attribute text which
 * fails that check. validCharAt strictly decodes one UTF-8 character and is the test shared by
 * isValid, cleaned and the writer's text pass. toXml gives every attribute whose value fails a
 * "-bytes" twin, holding its bytes percent-escaped, and replaces the value with its cleaned form.
 * fromXml folds each twin back before the tree is built. document writes the element through
 * DocumentWriter, which validates names and text as it goes and drops the whole output when
 * anything fails.
 */
#include "XmlText.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

namespace
{
    // Appended to an attribute's name to form the twin holding its escaped bytes;
    // unescapeAttributes finds twins only by this ending.
    const juce::String bytesSuffix { "-bytes" };

    // The Char production of XML 1.0: tab, line feed, carriage return and every code point from
    // space up, except the surrogate block, U+FFFE and U+FFFF.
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

        // An ASCII byte is a whole character, so only the three allowed control bytes and those
        // from space up pass.
        if (lead < 0x80)
            return isXmlChar (lead) ? 1 : 0;

        size_t length = 0;
        juce::uint32 c = 0, minimum = 0;

        // The lead byte fixes the length and the smallest code point that length may encode. A
        // continuation byte, or a byte from 0xF8 up, is refused as a lead. For example 0xC0 0x80
        // decodes to 0, below the minimum 0x80, so the overlong NUL fails.
        if ((lead & 0xE0) == 0xC0)      { length = 2; c = lead & 0x1Fu; minimum = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { length = 3; c = lead & 0x0Fu; minimum = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { length = 4; c = lead & 0x07u; minimum = 0x10000; }
        else                            return 0;

        // A sequence cut off by the end is invalid rather than read past it.
        if ((size_t) (end - p) < length)
            return 0;

        for (size_t i = 1; i < length; ++i)
        {
            // Each following byte must have the form 10xxxxxx and adds six bits.
            if ((p[i] & 0xC0) != 0x80)
                return 0;

            c = (c << 6) | (p[i] & 0x3Fu);
        }

        // The minimum rejects overlong forms, and isXmlChar rejects surrogates and values above
        // U+10FFFF, which leads 0xF5 to 0xF7 produce.
        return c >= minimum && isXmlChar (c) ? length : 0;
    }

    bool isValidText (const char* text)
    {
        const auto* p = (const unsigned char*) text;
        // The check ends at the first NUL byte.
        const auto* end = p + std::strlen (text);

        while (p < end)
        {
            const auto length = validCharAt (p, end);

            if (length == 0)
                return false;

            p += length;
        }

        return true;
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
        // Printable ASCII other than '%' is copied. Every other byte, '%' included, becomes '%'
        // and two upper-case hex digits, so "a%" followed by a line feed becomes "a%25%0A".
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

    // Reverses escaped. Nothing is returned for a '%' without two hex digits after it, or for %00.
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

            // Both digits are read only when two more bytes follow the '%'; otherwise -1 marks the
            // escape as malformed.
            const auto high = i + 2 < in.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) in[i + 1]) : -1;
            const auto low = i + 2 < in.size() ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) in[i + 2]) : -1;

            // A NUL would end the text.
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return {};

            // "%0A" yields byte 10, and the loop then skips both digits.
            out += (char) (high * 16 + low);
            i += 2;
        }

        return out;
    }

    // What the framework writes as it is; every other character becomes a reference.
    bool isPlain (unsigned char c)
    {
        // Built once, on first use: ASCII letters, digits and the listed punctuation count as
        // plain. The loop stops at the NUL that ends the literal. '&', '<', '>', '"', tab and line
        // ends are not listed.
        static const auto plain = []
        {
            std::array<bool, 128> table {};

            for (int i = 0; i < 128; ++i)
                table[(size_t) i] = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z') || (i >= '0' && i <= '9');

            for (const auto* p = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *p != 0; ++p)
                table[(size_t) *p] = true;

            return table;
        }();

        // No byte from 128 up is plain, so every multi-byte character goes through validation in
        // text.
        return c < 128 && plain[c];
    }

    // Appends one element tree to out in the framework's default layout. It clears valid once a
    // name or text fails the XML character test, after which out is incomplete and must be
    // discarded, as document does.
    class DocumentWriter
    {
    public:
        std::string out;
        bool valid = true;

        void element (const juce::XmlElement& xml, int indent)
        {
            out.append ((size_t) indent, ' ');

            if (xml.isTextElement())
            {
                text (xml.getText(), false);
                return;
            }

            const auto& tag = xml.getTagName();
            out += '<';
            const auto tagLength = name (tag);

            // Wrapped attributes align one column past the tag name: "<pad" at indent 2 puts them
            // at column 2 + 3 + 1 = 6.
            const auto attributeIndent = (size_t) indent + (size_t) tagLength.characters + 1;
            size_t lineLength = 0;

            for (int i = 0; i < xml.getNumAttributes(); ++i)
            {
                // A line is broken before an attribute only once the attributes already on it
                // exceed 60 bytes. A line may therefore run well past 60, and the first attribute
                // never starts a new line.
                if (lineLength > lineWrapLength)
                {
                    out += newLine;
                    out.append (attributeIndent, ' ');
                    lineLength = 0;
                }

                const auto start = out.size();
                out += ' ';
                name (xml.getAttributeName (i));
                out += "=\"";
                text (xml.getAttributeValue (i), true);
                out += '"';
                // Counts this attribute's leading space, name, quotes and escaped value, in bytes,
                // toward the wrap.
                lineLength += out.size() - start;
            }

            const auto* child = xml.getFirstChildElement();

            // An element without children closes itself.
            if (child == nullptr)
            {
                out += "/>";
                return;
            }

            out += '>';
            // Text children are written inline, with no line break or indent around them. An
            // element that follows text starts on the same line at indent 0, so no whitespace is
            // added next to text.
            auto lastWasText = false;

            for (; child != nullptr; child = child->getNextElement())
            {
                if (child->isTextElement())
                {
                    text (child->getText(), false);
                    lastWasText = true;
                    continue;
                }

                if (! lastWasText)
                    out += newLine;

                element (*child, lastWasText ? 0 : indent + 2);
                lastWasText = false;
            }

            // The closing tag goes on its own indented line unless the last child was text.
            if (! lastWasText)
            {
                out += newLine;
                out.append ((size_t) indent, ' ');
            }

            out += "</";
            // Reuses the byte length that name measured instead of measuring the tag again.
            out.append (tag.toRawUTF8(), tagLength.bytes);
            out += '>';
        }

        // The line ending of every line, including those document writes around the element.
        static constexpr const char* newLine = "\r\n";

    private:
        static constexpr size_t lineWrapLength = 60;

        // bytes is the UTF-8 length appended to out; characters is the String's own length, which
        // sets the attribute indent.
        struct NameLength
        {
            size_t bytes = 0;
            int characters = 0;
        };

        NameLength name (const juce::String& n)
        {
            const auto* raw = n.toRawUTF8();

            // A preset repeats a few hundred names many thousand times, mostly as one shared
            // buffer each; the tree holds them unchanged while it is written, so each buffer
            // is checked and measured once.
            auto [found, added] = names.try_emplace (raw);

            if (added)
            {
                // A failing name makes the whole document invalid; it is still appended, since out
                // is then discarded.
                valid = valid && isValidText (raw);
                found->second = { std::strlen (raw), n.length() };
            }

            out.append (raw, found->second.bytes);
            return found->second;
        }

        // Writes '&', '"', '<' and '>' as entities and every other non-plain character as a
        // decimal reference. With escapeLineEnds, line feeds and carriage returns become
        // references too, because XML readers turn literal line ends in attribute values into
        // spaces.
        void text (const juce::String& t, bool escapeLineEnds)
        {
            // Read up to the terminating NUL, which no plain run holds and no character
            // passes, rather than measured first.
            const auto* p = (const unsigned char*) t.toRawUTF8();

            for (;;)
            {
                const auto* plainRun = p;

                while (isPlain (*p))
                    ++p;

                out.append ((const char*) plainRun, (size_t) (p - plainRun));

                if (*p == 0)
                    break;

                // The end given is four bytes on, the longest a character takes. The terminating
                // NUL, like any byte that is no continuation, stops decoding first, so nothing
                // past the text is read.
                const auto length = validCharAt (p, p + 4);

                if (length == 0)
                {
                    // Writing stops at the first invalid byte; document then returns nothing.
                    valid = false;
                    return;
                }

                const auto c = *p;

                if (c == '&')
                    out += "&amp;";
                else if (c == '"')
                    out += "&quot;";
                else if (c == '>')
                    out += "&gt;";
                else if (c == '<')
                    out += "&lt;";
                else if ((c == '\n' || c == '\r') && ! escapeLineEnds)
                    out += (char) c;
                else
                    reference (p, length);

                p += length;
            }
        }

        void reference (const unsigned char* p, size_t length)
        {
            // Indexed by the length validCharAt returned, which is 1 to 4 here, to keep the lead
            // byte's payload bits.
            static constexpr unsigned char leadMask[] = { 0, 0x7f, 0x1f, 0x0f, 0x07 };
            juce::uint32 c = p[0] & leadMask[length];

            for (size_t i = 1; i < length; ++i)
                c = (c << 6) | (p[i] & 0x3fu);

            out += "&#";
            out += std::to_string (c);
            out += ';';
        }

        // Keyed by buffer address, not by content.
        std::unordered_map<const char*, NameLength> names;
    };

    void escapeAttributes (juce::XmlElement& element)
    {
        // Going down from the last index means the twin that setAttribute appends at the end is
        // not visited again.
        for (int i = element.getNumAttributes(); --i >= 0;)
        {
            const auto value = element.getAttributeValue (i);

            // Only invalid values gain a twin: "a\x01b" is kept as "a%01b" under "<name>-bytes"
            // and becomes "a_b" under its own name.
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

            // An attribute named just "-bytes" has no name to restore, so it stays as it is.
            if (! name.endsWith (bytesSuffix) || name.length() == bytesSuffix.length())
                continue;

            // The twin is removed whether or not its escape decodes, so a malformed one leaves the
            // cleaned value in place.
            const auto bytes = unescaped (element.getAttributeValue (i));
            element.removeAttribute (name);

            if (bytes.has_value())
                element.setAttribute (name.dropLastCharacters (bytesSuffix.length()), fromBytes (*bytes));
        }

        for (auto* child : element.getChildIterator())
            unescapeAttributes (*child);
    }
}

// Validates the String's UTF-8 bytes up to the first NUL.
bool XmlText::isValid (const juce::String& text)
{
    return isValidText (text.toRawUTF8());
}

// Depth first; stops at the first tag name, attribute name, value or text that fails.
bool XmlText::isValid (const juce::XmlElement& xml)
{
    if (xml.isTextElement())
        return isValid (xml.getText());

    if (! isValid (xml.getTagName()))
        return false;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (! isValid (xml.getAttributeName (i)) || ! isValid (xml.getAttributeValue (i)))
            return false;

    for (auto* child : xml.getChildIterator())
        if (! isValid (*child))
            return false;

    return true;
}

std::optional<std::string> XmlText::document (const juce::XmlElement& xml)
{
    DocumentWriter writer;
    // Reserves 1 << 19 bytes, half a megabyte, so a large preset needs few regrowths.
    writer.out.reserve (1 << 19);
    // The declaration is followed by one empty line before the root element.
    writer.out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    writer.out += DocumentWriter::newLine;
    writer.out += DocumentWriter::newLine;
    writer.element (xml, 0);
    writer.out += DocumentWriter::newLine;

    // Any invalid name or text drops the whole document; no partial output is returned.
    if (! writer.valid)
        return {};

    return std::move (writer.out);
}

juce::String XmlText::cleaned (const juce::String& text)
{
    // Works on the raw bytes. Each byte that starts no valid character becomes one '_', and
    // decoding resumes at the next byte, so "a\xFFb" becomes "a_b".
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
    // The framework's XML comes first, then twins are added for invalid values; a null result is
    // passed through.
    auto xml = tree.createXml();

    if (xml != nullptr)
        escapeAttributes (*xml);

    return xml;
}

juce::ValueTree XmlText::fromXml (juce::XmlElement& xml)
{
    // Twins are folded back first, so the tree receives the restored values instead of the twins.
    unescapeAttributes (xml);
    return juce::ValueTree::fromXml (xml);
}
