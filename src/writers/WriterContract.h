#pragma once

#include "engine/GenParams.h"
#include "model/NuLogger.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

// What the five format writers share: the fields the engine fills in, option gating,
// scale factors, the sample-copy rule and where and how presets are saved. Each writer
// holds one and adds only what is particular to its format.
class WriterContract
{
public:
    enum Mode { createMode = 0, editMode = 1 };

    WriterContract (juce::String extension, juce::Identifier outputsChild);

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
                                               std::function<juce::String (const juce::File&)> readText = {}) const;

    bool isOn (const juce::Identifier& option) const;
    bool samplePartEnabled() const;
    double scaleFactor (const juce::Identifier& factor) const;

    // Create mode: the export folder with the collection below it. Edit mode: the edited
    // preset's own folder. An empty file when neither is usable.
    juce::File kitFolder() const;

    // Where the current pad's sample goes in destinationFolder: the file of its name when
    // that is free or already holds the same sample, else a free "Name (2).ext".
    juce::File sampleDestination (const juce::File& destinationFolder);

    // Copies the current sample to its destination (logging each step) and returns the
    // destination the preset must refer to. copiedLine is the format's success line, if any.
    juce::File copySample (const juce::File& destinationFolder, const juce::String& copiedLine);

    struct PlacedSample
    {
        juce::File file;
        juce::int64 frames = -1; // of a converted sample; -1 when the sample was copied as it is
    };

    // Like copySample for a reader that only opens WAV files: any other sample goes to
    // destinationFolder as a WAV of the same audio, "Kick.aif" as "Kick.wav", under the same
    // rule for taken names. A sample no reader decodes is copied as it is.
    PlacedSample copySampleAsWav (const juce::File& destinationFolder, const juce::String& copiedLine);

    // Create-mode save, first half: logs savingLine, names the preset through the output
    // namer and makes sure its folder exists. Returns the file to write, or an empty file.
    juce::File prepareCreateTarget (const juce::String& savingLine);

    // Create-mode save, second half: the "Exported: " line and the outcome, kept in saved.
    void reportExport (const juce::File& target);

    bool saved = false; // a create-mode save wrote the preset

    // Edit-mode target: the source itself, or a prefixed copy beside it. Empty when the
    // copy would replace the original (no prefix), after saying so in the log.
    juce::File editTarget() const;
    void reportEdit (const juce::File& target, bool written) const;

    // XML presets are written to a temporary file and renamed into place.
    static bool writeXml (const juce::XmlElement& xml, const juce::File& target);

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
    static bool sameContent (const juce::File& a, const juce::File& b, const juce::String& md5OfB);

    // The file of that name in the folder, or the first free or same-content "Name (n).ext";
    // names are compared ignoring case.
    juce::File freeDestination (const juce::File& folder, const juce::String& fileName,
                                const juce::File& content, const juce::String& md5OfContent);

    // The folder's entries by case-folded name.
    std::map<juce::String, juce::File>& takenNames (const juce::File& folder);

    juce::String placedKey (const juce::File& destinationFolder) const;

    std::map<juce::String, PlacedSample> copiedThisKit;
    std::map<juce::String, std::map<juce::String, juce::File>> folderEntries;

    JUCE_DECLARE_NON_COPYABLE (WriterContract)
};
