#pragma once

#include "support/MessageThread.h"

#include "engine/GenParams.h"
#include "engine/RunHelpers.h"
#include "model/NuLogger.h"
#include "writers/WriterContract.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// What the format writer tests set up alike: a temporary folder with the process log in it,
// the pad record, a settings tree, a writer contract prepared as the engine prepares one,
// short samples to draw into the pad record, and the comparison with a reviewed kit file.
class WriterFixture : public MessageThread
{
protected:
    enum class Settings
    {
        validated, // the full tree, as TreeValidate builds it
        minimal    // only OPTIONS below PRESET and the format's node below OUTPUTS, all empty
    };

    // prefix names the temporary folder; child is the format's node below OUTPUTS; the
    // samples and export folders are below the temporary folder (no export folder when
    // exportName is empty).
    WriterFixture (juce::String prefix, juce::Identifier child, Settings kind,
                   juce::String samplesFolderName, juce::String exportName = {});

    void SetUp() override;
    void TearDown() override;

    // Fills the contract in: create mode writes below exportFolder in the collection,
    // edit mode edits source.
    void prepare (WriterContract& contract, int mode, const juce::File& source) const;

    void setOption (const juce::Identifier& option, const juce::var& value);
    void setScale (const juce::var& vol, const juce::var& rel);

    // Writes a short sine burst below the samples folder: AIFF for an .aif name, else WAV.
    juce::File makeSample (const juce::String& relativePath, int frames = 441) const;

    // The file, its names and its MD5 go into the pad record; drawPad adds the levels.
    void drawSample (const juce::File& sample);
    void drawPad (const juce::File& sample, double pan, double vol, double rel);

    // A text file below the temporary folder, with its folder made first.
    juce::File writeText (const juce::String& relativePath, const juce::String& text) const;

    juce::File kitFolder() const { return exportFolder.getChildFile (collection); }

    juce::String logText() const { return logger->logFile.loadFileAsString(); }
    juce::StringArray logLines() const { return juce::StringArray::fromLines (logText()); }

    static juce::String md5Of (const juce::File& file);

    // A reviewed kit file in tests/golden.
    static juce::File goldenFile (const juce::String& name);

    enum class LineEnds
    {
        any,      // "\r\n" and "\n" count as the same
        asWritten
    };

    // Whether the text is the golden file's. When it is not, the text is written to the
    // temporary directory as "<name>.actual.<extension>" and the message names the first
    // line that differs.
    static ::testing::AssertionResult matchesGolden (const juce::String& actual, const juce::String& goldenName,
                                                     LineEnds lineEnds = LineEnds::any);

    juce::File root, samples, exportFolder;
    juce::String collection { "Beatloom" };
    std::shared_ptr<NuLogger> logger;
    std::shared_ptr<GenParams> params;

    // A run's helpers, when a test makes the writers serve one.
    std::unique_ptr<RunHelpers> helpers;
    juce::ValueTree settings, options, outputs; // outputs: the format's node below OUTPUTS

private:
    const juce::String tempPrefix;
    const juce::Identifier outputsChild;
    const Settings settingsKind;
    const juce::String samplesFolder, exportFolderName;
};
