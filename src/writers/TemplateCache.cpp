#include "writers/TemplateCache.h"

#include "model/FileStamp.h"
#include "model/SafeXml.h"

#include <map>
#include <mutex>
#include <vector>

namespace
{
    struct Entry
    {
        FileStamp stamp;
        std::shared_ptr<const juce::XmlElement> parsed; // null: refused
        SafeXml::Size size;
        std::vector<std::unique_ptr<juce::XmlElement>> givenBack; // mended to equal parsed
    };

    // A run has up to three kits in hand at once, the last two on their way to the disk: the
    // next kit's load finds the tree of the kit before them given back.
    constexpr size_t maxGivenBack = 2;

    std::mutex cacheLock;
    std::map<juce::String, Entry> cache;
    SafeXml::Size held;

    // A run uses one template per format in single mode, a folder of them in cycle mode;
    // past this the cache starts over rather than holding every template ever seen.
    constexpr size_t maxEntries = 64;

    // What all kept trees may hold together: twice the largest document's budget, so that a
    // folder of large templates in cycle mode costs parsing time, never unbounded memory.
    constexpr SafeXml::Size maxHeld { 2 * SafeXml::documentBudget.elements, 2 * SafeXml::documentBudget.attributes,
                                      2 * SafeXml::documentBudget.textBytes };

    bool fits (const SafeXml::Size& size)
    {
        return held.elements + size.elements <= maxHeld.elements
            && held.attributes + size.attributes <= maxHeld.attributes
            && held.textBytes + size.textBytes <= maxHeld.textBytes;
    }

    void forget (std::map<juce::String, Entry>::iterator entry)
    {
        held.elements -= entry->second.size.elements;
        held.attributes -= entry->second.size.attributes;
        held.textBytes -= entry->second.size.textBytes;
        cache.erase (entry);
    }

    // Copied text shares its characters with the original until it is changed.
    bool sameText (const juce::String& a, const juce::String& b)
    {
        return a.getCharPointer() == b.getCharPointer() || a == b;
    }

    bool sameElement (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        const auto count = a.getNumAttributes();

        if (! sameText (a.getTagName(), b.getTagName()) || count != b.getNumAttributes())
            return false;

        for (int i = 0; i < count; ++i)
            if (! sameText (a.getAttributeName (i), b.getAttributeName (i))
                || ! sameText (a.getAttributeValue (i), b.getAttributeValue (i)))
                return false;

        return true;
    }

    // Makes the children of copy equal to those of original, which sameElement says the two
    // elements themselves are; a child that differs is replaced by a copy of the original's.
    void mend (juce::XmlElement& copy, const juce::XmlElement& original)
    {
        auto* child = copy.getFirstChildElement();

        for (auto* source = original.getFirstChildElement(); source != nullptr; source = source->getNextElement())
        {
            if (child == nullptr)
            {
                copy.addChildElement (new juce::XmlElement (*source));
                continue;
            }

            if (sameElement (*child, *source))
            {
                mend (*child, *source);
            }
            else
            {
                auto* replacement = new juce::XmlElement (*source);
                copy.replaceChildElement (child, replacement);
                child = replacement;
            }

            child = child->getNextElement();
        }

        while (child != nullptr)
        {
            auto* extra = child;
            child = child->getNextElement();
            copy.removeChildElement (extra, true);
        }
    }

    void keep (const juce::String& key, Entry entry)
    {
        if (const auto old = cache.find (key); old != cache.end())
            forget (old);

        if (cache.size() >= maxEntries)
        {
            cache.clear();
            held = {};
        }

        // Trees go until the new one fits; refusals cost nothing to keep.
        for (auto it = cache.begin(); it != cache.end() && ! fits (entry.size);)
        {
            if (it->second.parsed == nullptr)
            {
                ++it;
                continue;
            }

            forget (it++);
        }

        if (! fits (entry.size))
            return;

        held.elements += entry.size.elements;
        held.attributes += entry.size.attributes;
        held.textBytes += entry.size.textBytes;
        cache[key] = std::move (entry);
    }
}

std::unique_ptr<juce::XmlElement> TemplateCache::load (const juce::File& file, const Parser& parser)
{
    const auto key = file.getFullPathName();
    const auto stamp = FileStamp::of (file);

    if (stamp.size < 0)
        return {};

    {
        const std::lock_guard<std::mutex> lock (cacheLock);

        if (const auto found = cache.find (key); found != cache.end() && found->second.stamp == stamp)
        {
            const auto& original = found->second.parsed;

            if (original == nullptr)
                return {};

            if (auto& givenBack = found->second.givenBack; ! givenBack.empty())
            {
                auto copy = std::move (givenBack.back());
                givenBack.pop_back();
                return copy;
            }

            return std::make_unique<juce::XmlElement> (*original);
        }
    }

    auto parsed = parser (file);
    auto copy = parsed != nullptr ? std::make_unique<juce::XmlElement> (*parsed) : nullptr;
    const auto size = parsed != nullptr ? SafeXml::measure (*parsed) : SafeXml::Size();

    const std::lock_guard<std::mutex> lock (cacheLock);
    keep (key, { stamp, std::shared_ptr<const juce::XmlElement> (std::move (parsed)), size, {} });
    return copy;
}

void TemplateCache::giveBack (const juce::File& file, std::unique_ptr<juce::XmlElement> copy)
{
    if (copy == nullptr)
        return;

    const auto key = file.getFullPathName();
    std::shared_ptr<const juce::XmlElement> original;

    {
        const std::lock_guard<std::mutex> lock (cacheLock);

        if (const auto found = cache.find (key); found != cache.end())
            original = found->second.parsed;
    }

    // Mended where it is given back, often the thread that wrote it out, so that the next load
    // only takes it.
    if (original == nullptr || ! sameElement (*copy, *original))
        return;

    mend (*copy, *original);

    const std::lock_guard<std::mutex> lock (cacheLock);

    // Kept only while the template it was mended to is still the one kept.
    if (const auto found = cache.find (key); found != cache.end() && found->second.parsed == original
                                              && found->second.givenBack.size() < maxGivenBack)
        found->second.givenBack.push_back (std::move (copy));
}

void TemplateCache::clear()
{
    const std::lock_guard<std::mutex> lock (cacheLock);
    cache.clear();
    held = {};
}

SafeXml::Size TemplateCache::heldSize()
{
    const std::lock_guard<std::mutex> lock (cacheLock);
    return held;
}
