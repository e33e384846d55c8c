#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string>

/** What may be written as XML text, and how the program's own files keep what may not.

    A juce::String holds the bytes it was made from, so a file name that is not UTF-8 (as
    Linux allows) or that holds a control character reaches the settings tree as it is.
    The framework writes such text as character references that XML forbids, and the file
    is then refused when read back.
*/
class XmlText
{
public:
    /** True when the text is UTF-8 made only of characters XML allows. */
    static bool isValid (const juce::String& text);

    /** True when every name, attribute and text of the element and all below it is valid. */
    static bool isValid (const juce::XmlElement& xml);

    /** The element as a document, byte for byte as juce::XmlElement::writeTo writes it by
        default, or nothing when isValid refuses it; checked and written in one pass, since a
        large preset is written for every kit.
    */
    static std::optional<std::string> document (const juce::XmlElement& xml);

    /** The text with every byte that breaks isValid replaced by '_': a name for a copy. */
    static juce::String cleaned (const juce::String& text);

    /** The tree as XML for the program's own files. A property whose text is not valid is
        kept by a second attribute, "<name>-bytes", holding its bytes with every one outside
        printable ASCII, and '%', written as %XX; the attribute of its own name holds the
        cleaned text. Valid text is written as it is.
    */
    static std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& tree);

    /** The tree of an XML document, after every "<name>-bytes" attribute of it has been undone
        in place into the attribute it keeps. A malformed one is dropped.
    */
    static juce::ValueTree fromXml (juce::XmlElement& xml);

    XmlText() = delete;
};
