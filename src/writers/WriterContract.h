#pragma once

#include "engine/GenParams.h"
#include "model/NuLogger.h"
#include "writers/SampleCopies.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What the five format writers share: the fields the engine fills in, option gating,
// scale factors, the sample-copy rule and where and how presets are saved. Each writer
// holds one and adds only what is particular to its format.
class RunHelpers;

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
    RunHelpers* helpers = nullptr; // the run's, while the writer serves one
    juce::String extension;
    juce::Identifier outputsChild;
    juce::String formatName;

    // Where the pad's sample goes, and its copies.
    SampleCopies samples { *this };

    void log (const juce::String& text, bool toDisplay = false) const;

    // What a writer reads of the settings tree, OUTPUTS and PRESET/OPTIONS, copied apart
    // from it: taken on the message thread, then read on the worker while the user edits
    // the original.
    static juce::ValueTree copySettings (const juce::ValueTree& appDataTree);

    // appData and options then refer into such a copy.
    void useSettings (const juce::ValueTree& settings);

    // The settings, the run's log, the values of the pad in hand and the run's helpers, for a
    // new writer.
    void prepare (const juce::ValueTree& settings, std::shared_ptr<NuLogger> runLogger,
                  std::shared_ptr<GenParams> padParams, RunHelpers& runHelpers);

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

    // Called before the writer writes the pad's values: the sample is measured again when its
    // file changed since it was measured (see MeasuredSample).
    void confirmSample();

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
    juce::String refusal; // why the writer would not have its preset put in place, if it would not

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
    friend class KitCommit;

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

    // The held save's lines and outcome, and its preset put in place unless it is unsynced.
    void commit (const juce::Array<juce::File>& unsynced);

    struct HeldExport
    {
        juce::File target;
        bool written = false;
        juce::String outputName; // the kit's, which the next kit's naming replaces
    };

    void logExport (const juce::File& target, bool written, const juce::String& outputName);

    // What a kit's sync answered for: the folders copied into and the files not synced.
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

    bool holding = false;
    mutable NuLogger::Lines heldLines;
    std::unique_ptr<juce::TemporaryFile> heldFile;
    std::shared_ptr<HeldDocument> heldDocument;
    bool heldSyncedAhead = false;
    std::optional<HeldExport> heldExport;
    std::shared_future<Synced> syncedAhead; // one for a kit's writers

    juce::File templateFile;

    JUCE_DECLARE_NON_COPYABLE (WriterContract)
};
