#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "SafeXml.h"
#include "StopCheck.h"

#include <functional>
#include <memory>
#include <optional>

struct GenParams;

// Small file operations shared by the engine, the writers and the template manager.
// Holds no state; the template manager derives from it.
class utilities
{
public:
    // The whole decompressed text of a gzip file; empty when it is not a regular file, cannot
    // be read, is not gzip or inflates to more than maxBytes.
    static juce::String ungzipToString (const juce::File& file, juce::int64 maxBytes = SafeXml::maxDocumentBytes);

    // Compresses the source into its sibling with the new extension, replacing that file
    // atomically, then deletes the source if asked. On failure the old destination is untouched
    // and the source kept. Returns whether the destination was written.
    static bool gzipSavedFile (const juce::File& source, const juce::String& newExtension, bool deleteSource);

    // Writes the text's UTF-8 bytes gzip-compressed to the destination, replacing it atomically.
    static bool gzipStringToFile (const juce::String& text, const juce::File& destination);

    // The same for the stream's bytes to its end.
    static bool gzipStreamToFile (juce::InputStream& source, const juce::File& destination);

    // The stream's bytes to its end, gzip-compressed; nothing when it cannot be read whole.
    static std::optional<juce::MemoryBlock> gzipped (juce::InputStream& source);

    // Replaces the destination with the bytes through a sibling temporary file and a rename,
    // so that a failed write leaves the old file as it was.
    static bool replaceWithData (const juce::File& destination, const void* data, size_t size);

    // Writes the bytes to a new hidden temporary file beside the destination, checked for their
    // full size, and returns it unsynced and not yet in place; null when it could not be
    // written, with the reason in whyNot when given.
    static std::unique_ptr<juce::TemporaryFile> writeBeside (const juce::File& destination, const void* data,
                                                             size_t size, juce::String* whyNot = nullptr);

    // Why a file in the folder was not written whole: "the disk is full" when it has less than
    // a mebibyte left, else the write's own error when it gave one.
    static juce::String whyNotWrittenWhole (const juce::File& folder, const juce::String& error = {});

    // Makes the folder the file is to go in when it is missing: another run that gave up its kit
    // may have removed it as empty since it was made.
    static void makeFolderOf (const juce::File& file);

    // Makes what was written to the file reach the disk.
    static bool syncFile (const juce::File& file);

    // The text of the archive entry whose stored path equals entryName exactly, or "-1" (also
    // when the archive is not a regular file or the entry inflates to more than maxBytes).
    static juce::String getXmlStringFromZip (const juce::File& archive, const juce::String& entryName,
                                             juce::int64 maxBytes = SafeXml::maxDocumentBytes);

    // Sets genParams->outputName (no extension) for a new preset in kitFolder, from the count of
    // files of that extension already there and the numericName / randomName options.
    static void processFileName (const juce::File& kitFolder,
                                 const juce::ValueTree& options,
                                 const std::shared_ptr<GenParams>& genParams,
                                 const juce::String& extension);

    // The name a preset's name moves on to when it is taken: a counted name ("007", "007 red fox")
    // to the next number, in the same shape; a words-only name to " (2)", " (3)" ...
    static juce::String nextFileName (const juce::String& name, bool counted);

    // The value's digits, zero-padded on the left to at least the width.
    static juce::String digitsToText (int value, int width);

    // Copies a regular file over the destination through a sibling temporary file and a rename:
    // any failure (a source that is no regular file or cannot be read whole, a destination that
    // cannot be replaced) leaves the old destination as it was and no partial copy. Copying a
    // file onto itself succeeds without writing. A failure carries its reason.
    // Sync::later leaves the copy to the caller's syncFileSystemsOf, which makes many copies
    // reach the disk for the price of one sync.
    enum class Sync { now, later };
    static juce::Result copyFileReplacing (const juce::File& source, const juce::File& destination,
                                           Sync sync = Sync::now, const StopCheck& stop = {});

    // A rename that never replaces what is at the destination, on any file system: "taken" when
    // something is there. Where the file system has neither a rename that refuses to replace nor
    // hard links, the name is first held by a placeholder (HeldName) that the rename then
    // replaces, which names the file as its owner's: a kill in between leaves it to be swept as
    // the file is. file is to be a temporary (TemporaryFiles).
    enum class Move { moved, taken, failed };
    static Move moveAsNew (const juce::File& file, const juce::File& destination);

    // Makes everything written to the file systems that hold these files or folders reach the
    // disk, one sync per file system. Returns those of them whose file system was not synced.
    static juce::Array<juce::File> syncFileSystemsOf (const juce::Array<juce::File>& places);

    // What a failed file operation's error number says, as a run shows it: a full disk, or a
    // full quota, as "the disk is full".
    static juce::String errorText (int error);

    // Moves a written temporary file over its target in one rename; when that fails the old
    // target stays as it was and the temporary file is deleted. A folder in the target's place
    // is never replaced.
    static bool putInPlace (const juce::TemporaryFile& temporary);

    // Moves a written temporary file to its target without ever replacing what is there: when
    // another program (another run into the same folder, say) has taken the name since it was
    // chosen, the file goes under the next free one (nextFileName). Returns the file it went to;
    // an empty file when it could not be put in place, a folder in the target's place included.
    static juce::File putInPlaceAsNew (const juce::TemporaryFile& temporary, bool counted);

private:
    // The stream's text read to its end in blocks, whatever length it declares; nothing past maxBytes.
    static std::optional<juce::String> readCapped (juce::InputStream& source, juce::int64 maxBytes);
};
