#pragma once

#include "engine/GenParams.h"
#include "model/NuLogger.h"
#include "model/utilities.h"
#include "writers/SampleCopies.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct HeldSave;
class RunHelpers;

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

    // What every create-mode save does first for the folder its preset goes to: what killed
    // runs left there goes, and the run notes the folder before its own temporary lands there.
    void preparePresetFolder (const juce::File& folder);

    // Create-mode save, second half: the "Exported: " line once the file is written, else a
    // shown line naming the format, the file and the reason, kept in failure.
    void reportExport (const juce::File& target, bool written);

    bool saved = false;   // the save wrote the preset
    juce::String failure; // why the last save wrote nothing
    juce::String refusal; // why the writer would not have its preset put in place, if it would not

    // Edit-mode target: the source itself, or a prefixed copy beside it. Empty when the
    // copy would replace the original (no prefix), after saying so in the log.
    juce::File editTarget();
    void reportEdit (const juce::File& target, bool written);

    // Why a file could not be written at target, found out after the write failed: its folder
    // first (folderError: the system's error when making it failed), then what the save itself
    // said (its refusal), else the disk. Nothing is ever put under the name to find out.
    static juce::String whyNotWritten (const juce::File& target, const juce::String& refusal = {}, int folderError = 0);

    // Saves the bytes as the preset target through a temporary file: synced and put in place at
    // once, or held for the kit's commit (KitCommit).
    bool saveData (const juce::File& target, const void* data, size_t size);

    // The same for a temporary file beside its target that the writer has written itself.
    bool saveWritten (std::unique_ptr<juce::TemporaryFile> written);

    // Puts a written preset in place with the copies it names, they first, so that no preset
    // on disk names a sample that is not there: as a new file (the next free name when another
    // run took its own), or replacing what is under its name. Returns the file it went to, or
    // an empty file with the refusal saying why. Only when the preset's own rename fails after
    // its copies went in place may those stay named by no kit.
    enum class Placement { asNew, replacing };
    juce::File placePreset (const juce::TemporaryFile& written, Placement placement, bool counted = false);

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

    bool writeXml (std::unique_ptr<juce::XmlElement> xml, const juce::File& target, const juce::File& givenBackTo,
                   Encoding encoding);

    void logExport (const juce::File& target, bool written, const juce::String& outputName);

    // Where the writer's create-mode saves and lines wait while its kit holds them.
    HeldSave* heldSave = nullptr;

    juce::File templateFile;

    JUCE_DECLARE_NON_COPYABLE (WriterContract)
};
