#include "engine/SampleChecksums.h"

#include "model/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

juce::String SampleChecksums::md5 (const juce::File& file)
{
    const auto key = file.getFullPathName();
    const auto stamp = FileStamp::of (file);
    const auto found = known.find (key);

    if (found == known.end() || found->second.stamp != stamp)
        return read (key, file, stamp);

    auto& entry = found->second;

    if (entry.md5.isEmpty())
    {
        // A copy is answered for by its source read whole, so an alias never leads to another.
        const juce::File source (entry.copyOf);
        const auto sourceKnown = known.find (entry.copyOf);
        const auto unchanged = [&] { return FileStamp::of (source) == entry.copyOfStamp; };

        if (! unchanged())
            return read (key, file, stamp);

        auto checksum = sourceKnown != known.end() && sourceKnown->second.stamp == entry.copyOfStamp
                            ? sourceKnown->second.md5
                            : read (entry.copyOf, source, entry.copyOfStamp);

        if (checksum.isEmpty() || ! unchanged())
            return read (key, file, stamp);

        entry.md5 = std::move (checksum);
    }

    return entry.md5;
}

void SampleChecksums::copied (const juce::File& source, const FileStamp& sourceStamp, const juce::File& copy)
{
    // A source that changed during the copy may have left a mixture of both states.
    if (sourceStamp.size < 0 || FileStamp::of (source) != sourceStamp)
        return;

    const auto stamp = FileStamp::of (copy);

    if (stamp.size != sourceStamp.size)
        return;

    known[copy.getFullPathName()] = { stamp, {}, source.getFullPathName(), sourceStamp };
}

juce::String SampleChecksums::read (const juce::String& key, const juce::File& file, const FileStamp& stamp)
{
    // A FIFO put in the sample's place since the scan would block the open.
    if (! RegularFile::exists (file))
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    ++reads;
    const auto checksum = juce::MD5 (in).toHexString();

    // A file that changed while it was read is read again when next asked for.
    if (FileStamp::of (file) == stamp)
        known[key] = { stamp, checksum, {}, {} };

    return checksum;
}
