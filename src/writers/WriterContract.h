#pragma once

#include "engine/GenParams.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What the five format writers share: the fields the engine fills in, option gating,
// scale factors, the sample-copy rule and where and how presets are saved. Each writer
// holds one and adds only what is particular to its format.
class WriterContract
{
public:
    enum Mode { createMode = 0, editMode = 1 };

    WriterContract (juce::String extension, juce::Identifier outputsChild, juce::String formatName);

    bool valid = false;
    juce::File exportFolder;
    juce::File sourceFile;
    juce::String collection;
    juce::ValueTree appData;
    juce::ValueTree options;
    std::shared_ptr<NuLogger> logger;
    int mode = createMode;
    std::shared_ptr<GenParams> params;
    juce::String extension;
    juce::Identifier outputsChild;
    juce::String formatName;

    void log (const juce::String& text, bool toDisplay = false) const;

    // What a writer reads of the settings tree, OUTPUTS and PRESET/OPTIONS, copied apart
    // from it: taken on the message thread, then read on the worker while the user edits
    // the original.
    static juce::ValueTree copySettings (const juce::ValueTree& appDataTree);

    // appData and options then refer into such a copy.
    void useSettings (const juce::ValueTree& settings);

    // Parses a template (create mode, through the template cache) or an edited preset
    // (edit mode, always from disk). Outside XML that declares a document type is refused.
    std::unique_ptr<juce::XmlElement> loadXml (const juce::File& file,
                                               std::function<juce::String (const juce::File&)> readText = {});

    // Hands a template loadXml gave back to the template cache once the kit is written.
    void giveBack (std::unique_ptr<juce::XmlElement> tree) const;

    bool isOn (const juce::Identifier& option) const;
    bool samplePartEnabled() const;
    double scaleFactor (const juce::Identifier& factor) const;

    // Create mode: the export folder with the collection below it. Edit mode: the edited
    // preset's own folder. An empty file when neither is usable.
    juce::File kitFolder() const;

    // Where the current pad's sample goes in destinationFolder: the file of its name when
    // that is free or already holds the same sample, else a free "Name (2).ext".
    juce::File sampleDestination (const juce::File& destinationFolder);

    // The copy option is on, or the current sample's path is no XML text and the kit could not
    // name it: such a sample is copied under a clean name whatever the option says.
    bool copiesSample (const juce::Identifier& copyOption) const;

    // The folder below base for copies of the current sample, named after the sample's own.
    juce::File sampleFolderIn (const juce::File& base) const;

    // Copies the current sample to its destination (logging each step) and returns the
    // destination the preset must refer to. copiedLine is the format's success line, if any.
    // When the copy fails the failure is shown and the sample itself is returned: a kit
    // never refers to a missing or partial copy.
    juce::File copySample (const juce::File& destinationFolder, const juce::String& copiedLine);

    // Writes the current sample to the destination through a temporary file checked for its
    // full size; a failed copy leaves nothing behind and is shown. Returns whether it worked.
    bool copySampleTo (const juce::File& destination);

    // Copies are not synced one by one: before a preset is put in place, what its writers
    // copied reaches the disk together, one sync per file system (a sync per copy took most of
    // a kit's disk time). A sync that fails is shown.
    static void syncCopies (const juce::Array<WriterContract*>& contracts);

    // A kit's presets reach the disk together too. While held, each create-mode save writes its
    // preset to a temporary file beside its target and keeps the lines it logs; commitSaves
    // then syncs the kit's copies and presets, one sync per file system, and in the writers'
    // order logs each save's lines and outcome and puts its preset in place. So no preset lies
    // under its name before it is whole on the disk, and the log reads as if each save had been
    // done in turn. A preset whose file system could not be synced is not written.
    static void holdSaves (const juce::Array<WriterContract*>& contracts);
    static void commitSaves (const juce::Array<WriterContract*>& contracts);

    // commitSaves in two halves, for a run that goes on with its next kit while this one's
    // files reach the disk: beginCommit starts their sync on a thread of its own, and
    // finishCommit waits for it and does the rest. The writers log nothing in between.
    static void beginCommit (const juce::Array<WriterContract*>& contracts);
    static bool commitSynced (const juce::Array<WriterContract*>& contracts);
    static void finishCommit (const juce::Array<WriterContract*>& contracts);

    // Starts syncing what the kit's writers have copied and hold so far on a thread of its
    // own, for a save that mostly waits (Sitala's archive, for its samples' compression):
    // commitSaves then syncs only what came after. A sync started before is waited for by
    // the new one, which answers for both.
    static void syncAhead (const juce::Array<WriterContract*>& contracts);

    struct PlacedSample
    {
        juce::File file;
        juce::int64 frames = -1; // of a converted sample; -1 when the sample was copied as it is
    };

    // Like copySample for a reader that only opens WAV files and finds them by the sample's
    // name: any other sample goes to destinationFolder as a WAV of the same audio, "Kick.aif" as
    // "Kick.wav", a WAV as "<name>.wav", under the same rule for taken names. A sample no reader
    // decodes is copied as it is. file is empty when the sample could not be placed.
    PlacedSample copySampleAsWav (const juce::File& destinationFolder, const juce::String& copiedLine);

    // Create-mode save, first half: logs savingLine, names the preset through the output
    // namer and makes sure its folder exists. Returns the file to write, or an empty file.
    juce::File prepareCreateTarget (const juce::String& savingLine);

    // Create-mode save, second half: the "Exported: " line once the file is written, else a
    // shown line naming the format, the file and the reason, kept in failure.
    void reportExport (const juce::File& target, bool written);

    // The file a held create-mode save puts in place once the kit has reached the disk; empty
    // when there is none.
    juce::File heldTarget() const;

    bool saved = false;   // the save wrote the preset
    juce::String failure; // why the last save wrote nothing

    // As juce::File::existsAsFile says, in one look at the file instead of two: a kit asks it of
    // every sample in every format.
    static bool isFile (const juce::File& file);

    // The current sample's MD5 (empty when it cannot be read), read at most once per run.
    juce::String sampleMd5();

    // Any file's MD5 under the same rule.
    juce::String checksumOf (const juce::File& file) const;

    // Edit-mode target: the source itself, or a prefixed copy beside it. Empty when the
    // copy would replace the original (no prefix), after saying so in the log.
    juce::File editTarget();
    void reportEdit (const juce::File& target, bool written);

    // Why a file could not be written at target, found out after the write failed.
    static juce::String whyNotWritten (const juce::File& target);

    // Saves the bytes as the preset target through a temporary file: synced and put in place at
    // once, or held until commitSaves.
    bool saveData (const juce::File& target, const void* data, size_t size);

    // The same for a temporary file beside its target that the writer has written itself.
    bool saveWritten (std::unique_ptr<juce::TemporaryFile> written);

    // Saves the XML as the preset target. One that holds text XML does not allow is not
    // written: no parser, ours included, would read it. A held save writes the text on the
    // kit's sync thread, as a large program is a kit's longest step after its log. A tree
    // loadXml gave goes back to the template cache once written.
    enum class Encoding { text, gzip };

    bool writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target);
    bool writeTemplate (std::unique_ptr<juce::XmlElement> tree, const juce::File& target,
                        Encoding encoding = Encoding::text);

    // Gives the element the text with the success line, or logs the failure line when the
    // pad lacks the element.
    void setElementText (juce::XmlElement* element, const juce::String& text,
                         const juce::String& successLine, const juce::String& failureLine) const;

    static juce::XmlElement* findChild (const juce::XmlElement* parent, juce::StringRef tagName);
    static void setText (juce::XmlElement* element, const juce::String& text);
    static juce::String numberText (double value);

    // The element and at least fifteen siblings after it: a pad cursor walks sixteen.
    static bool hasSixteenFrom (const juce::XmlElement* first);

private:
    enum class Kind { missing, folder, file }; // file: anything else that exists

    static Kind kindOf (const juce::File& file);

    // Equal sizes first: a checksum is only read when they agree.
    bool sameContent (const juce::File& a, const juce::File& b) const;

    // The file of that name in the folder, or the first free or same-content "Name (n).ext";
    // names are compared ignoring case.
    juce::File freeDestination (const juce::File& folder, const juce::String& fileName,
                                const juce::File& content);

    // The folder's entries by case-folded name: the run's listing, or this writer's own.
    FolderListings::Names& takenNames (const juce::File& folder);

    // sampleDestination for a copy of that name.
    juce::File destinationNamed (const juce::File& destinationFolder, const juce::String& fileName);

    // copySample without its fallback, under that name: an empty file when the copy failed.
    juce::File placeSample (const juce::File& destinationFolder, const juce::String& copiedLine,
                            const juce::String& fileName);
    void showCopyFailure (const juce::File& destination, const juce::String& reason);

    juce::String placedKey (const juce::File& destinationFolder) const;

    // A held save's tree, written to a temporary file beside its target by the kit's sync.
    struct HeldDocument
    {
        std::unique_ptr<juce::XmlElement> xml;
        juce::File target;
        juce::File templateFile; // where the tree goes back to once written, if anywhere
        Encoding encoding = Encoding::text;
        std::unique_ptr<juce::TemporaryFile> written; // empty when it could not be written
    };

    bool writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target, const juce::File& givenBackTo,
                   Encoding encoding);
    static void writeHeld (HeldDocument& document);

    // The folders the writers copied into and the presets they hold.
    struct KitFiles
    {
        juce::Array<juce::File> copyFolders, presets;
        std::vector<std::shared_ptr<HeldDocument>> documents; // written before the sync
    };

    struct Synced
    {
        juce::Array<juce::File> copyFolders, unsynced;

        // Takes in what a sync started before answered for, if one was.
        void add (const std::shared_future<Synced>& before)
        {
            if (! before.valid())
                return;

            for (const auto& folder : before.get().copyFolders)
                copyFolders.addIfNotAlreadyThere (folder);

            unsynced.addArray (before.get().unsynced);
        }
    };

    // What the writers copied and hold that no sync has taken yet; it is taken.
    static KitFiles toSync (const juce::Array<WriterContract*>& contracts);
    static Synced sync (const KitFiles& files);

    // Syncs what the writers copied and hold, shows copies that could not be synced and
    // returns all that could not be.
    static juce::Array<juce::File> syncKit (const juce::Array<WriterContract*>& contracts);

    // The held save's lines and outcome, and its preset put in place unless it is unsynced.
    void commit (const juce::Array<juce::File>& unsynced);

    struct HeldExport
    {
        juce::File target;
        bool written = false;
        juce::String outputName; // the kit's, which the next kit's naming replaces
    };

    void logExport (const juce::File& target, bool written, const juce::String& outputName);
    static void endHolds (const juce::Array<WriterContract*>& contracts);

    bool holding = false;
    mutable NuLogger::Lines heldLines;
    std::unique_ptr<juce::TemporaryFile> heldFile;
    std::shared_ptr<HeldDocument> heldDocument;
    bool heldSyncedAhead = false;
    std::optional<HeldExport> heldExport;
    std::shared_future<Synced> syncedAhead; // one for a kit's writers

    juce::File templateFile;
    std::map<juce::String, PlacedSample> copiedThisKit;
    juce::Array<juce::File> copiedInto; // folders, until the kit's sync takes them
    FolderListings ownListings;

    JUCE_DECLARE_NON_COPYABLE (WriterContract)
};
