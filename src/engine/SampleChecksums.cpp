#include "engine/SampleChecksums.h"

#include "model/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

juce::String SampleChecksums::md5 (const juce::File& file)
{
    const auto key = file.getFullPathName();
    const auto stamp = FileStamp::of (file);

    if (const auto found = known.find (key); found != known.end() && found->second.stamp == stamp)
        return found->second.md5;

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
        known[key] = { stamp, checksum };

    return checksum;
}
