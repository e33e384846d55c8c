/*
 * Parses UTF-8 XML with expat into a juce::XmlElement tree, stopping at the first limit crossed
 * and refusing any document type declaration. Expat's callbacks reach a TreeBuilder through the
 * user-data pointer, and the builder keeps a stack of open elements whose children are collected
 * in vectors and attached, in order, when the element closes. Text is gathered until the next tag
 * and kept only when it is not all whitespace, except inside CDATA. Closing the document element
 * stops the parser, and a result is returned only when the root closed and nothing was refused.
 */
#include "ExpatReader.h"

#include <expat.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
    class TreeBuilder
    {
    public:
        TreeBuilder (XML_Parser parserToStop, const ExpatReader::Limits& limitsToUse)
            : parser (parserToStop), limits (limitsToUse)
        {
        }

        std::unique_ptr<juce::XmlElement> takeRoot()
        {
            // A document cut short leaves the root unclosed, so a partial tree is never handed
            // out.
            return refused || ! rootClosed ? nullptr : std::move (root);
        }

        // After a stop, expat may still report what it had in hand.
        bool isStopped() const  { return refused || rootClosed; }

        void startElement (const XML_Char* name, const XML_Char** attributes)
        {
            if (isStopped())
                return;

            flushText();

            const auto* tag = pooledName (name);

            // The depth test comes before the push, so maxDepth open elements is the most allowed;
            // the element count is shared with text nodes.
            if ((int) open.size() >= limits.maxDepth || ++elements > limits.maxElements || tag == nullptr)
                return refuse();

            auto element = std::make_unique<juce::XmlElement> (*tag);
            int count = 0;

            for (auto* a = attributes; *a != nullptr; a += 2)
            {
                const auto* attributeName = pooledName (a[0]);

                // setAttribute walks the attributes already there, so an element's cost grows
                // with the square of their number.
                attributeSteps += count;

                if (++count > limits.maxAttributesPerElement || attributeSteps > limits.maxAttributeSteps
                     || ++attributesInAll > limits.maxAttributes || attributeName == nullptr)
                    return refuse();

                element->setAttribute (*attributeName, juce::String::fromUTF8 (a[1]));
            }

            auto* raw = element.get();

            // The first element becomes the root; later ones wait in their parent's frame until
            // the parent closes.
            if (open.empty())
                root = std::move (element);
            else
                open.back().children.push_back (std::move (element));

            open.push_back ({ raw, {} });
        }

        void endElement()
        {
            if (isStopped())
                return;

            flushText();

            // Prepending is the framework's only constant-time way to add a child.
            auto frame = std::move (open.back());
            open.pop_back();

            // Walking the children backwards while prepending leaves them in document order.
            for (auto child = frame.children.rbegin(); child != frame.children.rend(); ++child)
                frame.element->prependChildElement (child->release());

            if (open.empty())
            {
                // The framework's parser reads nothing after the document element either.
                rootClosed = true;
                // Later callbacks are ignored through isStopped, so trailing content is neither
                // kept nor refused.
                XML_StopParser (parser, XML_FALSE);
            }
        }

        void characters (const XML_Char* text, int length)
        {
            if (! isStopped())
                pendingText.append (text, (size_t) length);
        }

        void startCdata()
        {
            if (isStopped())
                return;

            flushText();
            inCdata = true;
        }

        void endCdata()
        {
            if (isStopped())
                return;

            // A CDATA section is kept even when it is empty or holds only whitespace.
            addText();
            inCdata = false;
        }

        void refuse()
        {
            // Refusal is permanent: takeRoot then returns null whatever was built.
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

    private:
        struct Frame
        {
            juce::XmlElement* element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        // Names are made once per document: the framework interns every one of them in a
        // global pool, under a lock and by a search.
        const juce::Identifier* pooledName (const XML_Char* name)
        {
            // Returns null once maxDistinctNames names are pooled and a new name appears, which
            // refuses the element or attribute.
            if (const auto found = names.find (name); found != names.end())
                return &found->second;

            if (names.size() >= (size_t) limits.maxDistinctNames)
                return nullptr;

            return &names.emplace (name, juce::Identifier (name)).first->second;
        }

        void flushText()
        {
            // Inside CDATA the text stays pending, so endCdata keeps it whole, whitespace
            // included.
            if (inCdata)
                return;

            // The framework's parser drops text of whitespace only.
            const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };

            if (! std::all_of (pendingText.begin(), pendingText.end(), isSpace))
                addText();

            pendingText.clear();
        }

        void addText()
        {
            // Each text node counts as an element against maxElements, and its bytes add to a
            // document-wide total.
            textBytes += (juce::int64) pendingText.size();

            if (++elements > limits.maxElements || textBytes > limits.maxTextBytes)
                return refuse();

            // Text outside any element is counted but dropped.
            if (! open.empty())
                open.back().children.push_back (std::unique_ptr<juce::XmlElement> (
                    juce::XmlElement::createTextElement (juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size()))));

            pendingText.clear();
        }

        XML_Parser parser;
        const ExpatReader::Limits& limits;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<Frame> open;
        std::string pendingText;
        std::unordered_map<std::string, juce::Identifier> names;
        juce::int64 attributeSteps = 0, textBytes = 0;
        int elements = 0, attributesInAll = 0;
        bool inCdata = false, refused = false, rootClosed = false;
    };

    TreeBuilder& builderOf (void* userData)
    {
        return *static_cast<TreeBuilder*> (userData);
    }

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
    };
}

std::unique_ptr<juce::XmlElement> ExpatReader::parse (const char* utf8, size_t numBytes, const Limits& limits)
{
    // Expat takes the length as an int, so larger input is refused before parsing.
    if (numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    // The declared encoding is overridden: the framework's loader read every file as UTF-8.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    // The builder lives on the stack for the parse, and the parser deleter frees expat after
    // takeRoot has moved the root out.
    TreeBuilder builder (parser.get(), limits);
    auto* p = parser.get();

    XML_SetUserData (p, &builder);
    XML_SetElementHandler (p,
        [] (void* b, const XML_Char* name, const XML_Char** atts) { builderOf (b).startElement (name, atts); },
        [] (void* b, const XML_Char*) { builderOf (b).endElement(); });
    XML_SetCharacterDataHandler (p, [] (void* b, const XML_Char* s, int len) { builderOf (b).characters (s, len); });
    XML_SetCdataSectionHandler (p, [] (void* b) { builderOf (b).startCdata(); },
                                   [] (void* b) { builderOf (b).endCdata(); });

    // Refused as soon as it begins, before any declaration in it is read.
    XML_SetStartDoctypeDeclHandler (p, [] (void* b, const XML_Char*, const XML_Char*, const XML_Char*, int)
                                       { builderOf (b).refuse(); });
    // Parameter entities are never expanded.
    XML_SetParamEntityParsing (p, XML_PARAM_ENTITY_PARSING_NEVER);

    // The whole input goes in one final call, and the builder decides the result whatever status
    // expat returns.
    XML_Parse (p, utf8, (int) numBytes, XML_TRUE);
    return builder.takeRoot();
}
