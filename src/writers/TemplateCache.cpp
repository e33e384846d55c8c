#include "writers/TemplateCache.h"

#include <map>
#include <mutex>
#include <sys/stat.h>

namespace
{
    // Nanosecond modification time and inode as well as size: a template rewritten within
    // the same second, or replaced by another file, must not be mistaken for the old one.
    struct Stamp
    {
        juce::int64 size = -1, seconds = 0, nanoseconds = 0, inode = 0;

        bool operator== (const Stamp& other) const
        {
            return size == other.size && seconds == other.seconds
                && nanoseconds == other.nanoseconds && inode == other.inode;
        }
    };

    Stamp stampOf (const juce::File& file)
    {
        struct stat info {};

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return {};

        return { (juce::int64) info.st_size, (juce::int64) info.st_mtim.tv_sec,
                 (juce::int64) info.st_mtim.tv_nsec, (juce::int64) info.st_ino };
    }

    struct Entry
    {
        Stamp stamp;
        std::shared_ptr<const juce::XmlElement> parsed; // null: refused
    };

    std::mutex cacheLock;
    std::map<juce::String, Entry> cache;

    // A run uses one template per format in single mode, a folder of them in cycle mode;
    // past this the cache starts over rather than holding every template ever seen.
    constexpr size_t maxEntries = 64;
}

std::unique_ptr<juce::XmlElement> TemplateCache::load (const juce::File& file, const Parser& parser)
{
    const auto key = file.getFullPathName();
    const auto stamp = stampOf (file);

    if (stamp.size < 0)
        return {};

    {
        const std::lock_guard<std::mutex> lock (cacheLock);

        if (const auto found = cache.find (key); found != cache.end() && found->second.stamp == stamp)
        {
            if (found->second.parsed == nullptr)
                return {};

            return std::make_unique<juce::XmlElement> (*found->second.parsed);
        }
    }

    auto parsed = parser (file);
    auto copy = parsed != nullptr ? std::make_unique<juce::XmlElement> (*parsed) : nullptr;

    const std::lock_guard<std::mutex> lock (cacheLock);

    if (cache.size() >= maxEntries)
        cache.clear();

    cache[key] = { stamp, std::shared_ptr<const juce::XmlElement> (std::move (parsed)) };
    return copy;
}

void TemplateCache::clear()
{
    const std::lock_guard<std::mutex> lock (cacheLock);
    cache.clear();
}
