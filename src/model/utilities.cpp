#include "utilities.h"

#include "FileSearch.h"
#include "PathSafety.h"
#include "SettingsValue.h"
#include "staticIDs.h"
#include "engine/GenParams.h"

#include <set>

juce::String utilities::ungzipToString (const juce::File& file)
{
    juce::FileInputStream input (file);

    if (input.failedToOpen())
        return {};

    juce::GZIPDecompressorInputStream gzip (&input, false, juce::GZIPDecompressorInputStream::gzipFormat);
    return gzip.readEntireStreamAsString();
}

bool utilities::gzipSavedFile (const juce::File& source, const juce::String& newExtension, bool deleteSource)
{
    const auto destination = source.withFileExtension (newExtension);

    bool written = false;

    {
        juce::FileInputStream input (source);

        if (input.failedToOpen() || source.isDirectory())
            return false;

        written = gzipStreamToFile (input, destination);
    }

    // With the source's own extension the destination has just replaced the source.
    if (written && deleteSource && destination != source)
        source.deleteFile();

    return written;
}

bool utilities::gzipStringToFile (const juce::String& text, const juce::File& destination)
{
    juce::MemoryInputStream input (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    return gzipStreamToFile (input, destination);
}

bool utilities::gzipStreamToFile (juce::InputStream& source, const juce::File& destination)
{
    // FileOutputStream appends to an existing file, and a failure half-way must not cost the
    // old destination: write a sibling temporary and move it over the destination at the end.
    juce::TemporaryFile temporary (destination, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream output (temporary.getFile(), 16384);

        if (output.failedToOpen())
            return false;

        juce::GZIPCompressorOutputStream gzip (output, 1, juce::GZIPCompressorOutputStream::windowBitsGZIP);
        juce::HeapBlock<char> block (8192);

        for (;;)
        {
            const auto numRead = source.read (block, 8192);

            if (numRead < 0)
                return false;

            if (numRead == 0)
                break;

            if (! gzip.write (block, (size_t) numRead))
                return false;
        }

        gzip.flush();

        if (output.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::String utilities::getXmlStringFromZip (const juce::File& archive, const juce::String& entryName)
{
    juce::ZipFile zip (archive);
    const auto index = zip.getIndexOfFileName (entryName, false);

    if (index >= 0)
        if (std::unique_ptr<juce::InputStream> entry { zip.createStreamForEntry (index) })
            return entry->readEntireStreamAsString();

    return "-1";
}

void utilities::processFileName (const juce::File& kitFolder,
                                 const juce::ValueTree& options,
                                 const std::shared_ptr<GenParams>& genParams,
                                 const juce::String& extension)
{
    // One pass gives both the count and the names taken. Names are compared ignoring case
    // because a case-insensitive file system would let the save overwrite a case variant.
    int count = 0;
    std::set<juce::String> takenNames;
    const juce::StringArray extensions (extension);

    if (kitFolder.isDirectory())
    {
        for (const auto& entry : juce::RangedDirectoryIterator (kitFolder, false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            const auto name = entry.getFile().getFileName();
            takenNames.insert (name.toLowerCase());

            if (! entry.isDirectory() && FileSearch::indexOfExtension (name, extensions) >= 0)
                ++count;
        }
    }

    const auto isTaken = [&takenNames, &extension] (const juce::String& name)
    {
        return takenNames.count ((name + "." + extension).toLowerCase()) > 0;
    };

    const auto words = PathSafety::safeComponent (genParams->randomKitName);
    const auto numeric = SettingsValue::toFlag (options[iNumeric]);
    const auto random = SettingsValue::toFlag (options[iRandomName]);

    // A counted name can be taken once files were deleted from the folder: the counter moves on
    // to the next free number, so the name keeps its shape. A words-only name has no counter and
    // gets " (2)", " (3)" ... instead.
    if (numeric)
    {
        for (int number = count + 1;; ++number)
        {
            auto name = digitsToText (number, 3);

            if (random)
                name << ' ' << words;

            if (! isTaken (name))
            {
                genParams->outputName = name;
                return;
            }
        }
    }

    genParams->outputName = words;

    for (int copy = 2; isTaken (genParams->outputName); ++copy)
        genParams->outputName = words + " (" + juce::String (copy) + ")";
}

juce::String utilities::digitsToText (int value, int width)
{
    return juce::String (value).paddedLeft ('0', width);
}
