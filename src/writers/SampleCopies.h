#pragma once

#include "writers/CopyNames.h"
#include "writers/PendingCopies.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

class WriterContract;

// Where a writer's samples go and their copies: names that never join two different samples
// in one file, copies made whole that wait hidden until the preset naming them is put in place
// (PendingCopies), and the checksums that compare them. Each writer's contract holds one, for
// the sample of the pad in hand.
class SampleCopies
{
public:
    explicit SampleCopies (WriterContract& contract);
    ~SampleCopies();

    // Where the current pad's sample goes in destinationFolder: the file of its name when
    // that is free or already holds the same sample, else a free "Name (2).ext".
    juce::File sampleDestination (const juce::File& destinationFolder);

    // The copy option is on, or the current sample's path is no XML text and the kit could not
    // name it: such a sample is copied under a clean name whatever the option says.
    bool copiesSample (const juce::Identifier& copyOption) const;

    // The folder below base for copies of the current sample, named after the sample's own, or
    // one there already whose name differs from it in case alone; made when it is missing.
    juce::File sampleFolderIn (const juce::File& base);

    // Copies the current sample for its destination (logging each step) and returns the
    // destination the preset must refer to. copiedLine is the format's success line, if any.
    // When the copy fails the failure is shown and the sample itself is returned: a kit
    // never refers to a missing or partial copy.
    juce::File copySample (const juce::File& destinationFolder, const juce::String& copiedLine);

    // Whether a copy of the current sample, whose content is that file's, is at the destination
    // or waits to go there; a waiting one is claimed for this writer's preset.
    bool copyExists (const juce::File& destination, const juce::File& content);

    // The current sample could not be copied, for that reason, where the preset's reader finds
    // samples only beside it: the preset is not put in place.
    void lacksSample (const juce::String& why);

    // The file that holds what is to be at the destination: the copy waiting to go there, or
    // the destination itself.
    juce::File contentOf (const juce::File& destination);

    // Writes the current sample to a temporary file beside the destination, checked for its
    // full size, to wait there for the preset; a failed copy leaves nothing behind and is shown.
    // So is a copy of a sample that changed since it was measured. Returns where the preset is
    // to find the copy: the destination, or the next free name when another run took that one
    // meanwhile; an empty file when the copy failed.
    juce::File copySampleTo (const juce::File& destination);

    struct PlacedSample
    {
        juce::File file;
        juce::int64 frames = -1; // of a converted sample; -1 when the sample was copied as it is
        juce::File waiting;      // the temporary the copy waits in for the preset, if it waits
    };

    // Like copySample for a reader that only opens WAV files and finds them by the sample's
    // name: any other sample goes to destinationFolder as a WAV of the same audio, "Kick.aif" as
    // "Kick.wav", a WAV as "<name>.wav", under the same rule for taken names. A sample no reader
    // decodes is copied as it is. file is empty when the sample could not be placed: the pad
    // then holds no sample, and the preset is not put in place.
    PlacedSample copySampleAsWav (const juce::File& destinationFolder, const juce::String& copiedLine);

    // Right before the preset is put in place: puts the copies it names that still wait under
    // their names, and tells whether every copy it names is there (the folder they went to may
    // have been removed during the run) and none it needed is lacking. Gives the contract its
    // refusal if not. refuses is where a test makes a copy's move fail.
    bool putCopiesInPlace (const PendingCopies::Refusal& refuses = {});

    // As juce::File::existsAsFile says, in one look at the file instead of two: a kit asks it of
    // every sample in every format.
    static bool isFile (const juce::File& file);

    // The current sample's MD5 (empty when it cannot be read), read at most once per run.
    juce::String sampleMd5();

    // Any file's MD5 under the same rule.
    juce::String checksumOf (const juce::File& file) const;

    // Makes the folder and those above it that are missing, noting the ones made: a kit that is
    // given up leaves none of them behind. Whether the folder is there.
    bool makeFolder (const juce::File& folder);

    // Whether the folder was gone, removed as empty by another run since it was found, and is
    // made again.
    bool madeAgain (const juce::File& folder);

    // The system's error for the folder, or one above it, that makeFolder last failed to make;
    // 0 when it made or found them all.
    int folderErrorFor (const juce::File& folder) const;

    // For a kit that is given up, or a preset that was not written: deletes the copies that
    // waited for this writer's preset alone, then the folders it made that this leaves empty.
    void removeNewCopies();

    // The same for all the writers of a kit: a folder one of them made may hold another's.
    static void removeNewCopies (const juce::Array<WriterContract*>& contracts);

private:
    friend class KitCommit;

    // removeNewCopies' second half, once the copies are gone.
    static void removeNewFolders (const juce::Array<WriterContract*>& contracts);

    // Equal sizes first: a checksum is only read when they agree.
    bool sameContent (const juce::File& a, const juce::File& b) const;

    // The file of that name in the folder, or the first free or same-content "Name (n).ext"
    // (CopyNames::choose).
    juce::File freeDestination (const juce::File& folder, const juce::String& fileName,
                                const juce::File& content);

    // The run's names, or this writer's own.
    CopyNames& copyNames();

    // sampleDestination for a copy of that name.
    juce::File destinationNamed (const juce::File& destinationFolder, const juce::String& fileName);

    // copySample without its fallback, under that name: an empty file when the copy failed.
    juce::File placeSample (const juce::File& destinationFolder, const juce::String& copiedLine,
                            const juce::String& fileName);
    void showCopyFailure (const juce::File& destination, const juce::String& reason);

    // placeSample for copySampleAsWav, noting a copy it could not make as lacking.
    juce::File placeWav (const juce::File& destinationFolder, const juce::String& copiedLine,
                         const juce::String& fileName);

    juce::String placedKey (const juce::File& destinationFolder) const;

    // The run's copies that wait for their kits, or this writer's own outside a run.
    PendingCopies& pendingCopies();

    // copySampleTo for a copy of that name.
    juce::File copySampleTo (const juce::File& destination, const juce::String& fileName);

    // A new copy, written to the temporary, waits for the destination, which it reserves; one
    // that another run took meanwhile moves on to the next free name for fileName. Returns the
    // destination it waits for, or the file of the same sample found there instead.
    juce::File wait (juce::File destination, const juce::File& temporary, bool converted,
                     const FileStamp& sourceStamp, const juce::String& fileName);

    // The copy of the current sample the preset names, and the temporary it waits in.
    void noteCopy (const juce::File& destination, const juce::File& temporary);

    // Before the first temporary file in the folder.
    void noteTemporariesIn (const juce::File& folder) const;

    // Gives the contract its refusal for a copy that is not ready to go or gone in place.
    bool refuseUnless (const juce::File& copy, PendingCopies::State state, int error = 0);

    WriterContract& contract;
    std::shared_ptr<PendingCopies> pending;
    std::map<juce::String, PlacedSample> copiedThisKit;
    juce::Array<juce::File> copiedInto; // folders, until the kit's sync takes them
    std::vector<juce::File> foldersMadeThisKit;
    juce::File unmadeFolder;
    int unmadeFolderError = 0;
    juce::String lacking; // the refusal for a sample the preset needed a copy of that could not be made
    juce::String lastCopyFailure;
    CopyNames ownNames;

    JUCE_DECLARE_NON_COPYABLE (SampleCopies)
};
