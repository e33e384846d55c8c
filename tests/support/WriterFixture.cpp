/*
 * Builds what each format writer test shares: a temporary root with its log, a pad record and a
 * validated or minimal settings tree. It fills a WriterContract from these and compares written
 * kit text with golden files. SetUp must run before prepare or any setter, because options and
 * outputs are only bound there.
 */
#include "support/WriterFixture.h"

#include "support/AudioFixtures.h"
#include "support/TempFolder.h"

#include "model/TreeValidate.h"
#include "model/staticIDs.h"

#include <juce_cryptography/juce_cryptography.h>

WriterFixture::WriterFixture (juce::String prefix, juce::Identifier child, Settings kind,
                              juce::String samplesFolderName, juce::String exportName)
    : tempPrefix (std::move (prefix)),
      outputsChild (std::move (child)),
      settingsKind (kind),
      samplesFolder (std::move (samplesFolderName)),
      exportFolderName (std::move (exportName))
{
}

void WriterFixture::SetUp()
{
    MessageThread::SetUp();
    root = TempFolder::create (tempPrefix);
    // create has already made the folder, so this mainly stops the test when create returned an
    // empty File.
    ASSERT_TRUE (root.createDirectory());

    samples = root.getChildFile (samplesFolder);

    if (exportFolderName.isNotEmpty())
        exportFolder = root.getChildFile (exportFolderName);

    logger = std::make_shared<NuLogger> (root.getChildFile ("log.txt"));
    params = std::make_shared<GenParams>();

    if (settingsKind == Settings::validated)
    {
        // options and outputs are looked up only after the tree is built, so they are handles into
        // it; a missing node would give an invalid tree.
        TreeValidate::checkAndBuildConfig (settings, root.getChildFile ("Settings.xml"));
        options = settings.getChildWithName (iPreset).getChildWithName (iOptions);
        outputs = settings.getChildWithName (iOutputs).getChildWithName (outputsChild);
    }
    else
    {
        // The same handles are appended as children, so later edits through options and outputs
        // show up in settings itself.
        settings = juce::ValueTree (iappData);
        auto preset = juce::ValueTree (iPreset);
        options = juce::ValueTree (iOptions);
        preset.appendChild (options, nullptr);
        settings.appendChild (preset, nullptr);

        outputs = juce::ValueTree (outputsChild);
        auto outputsNode = juce::ValueTree (iOutputs);
        outputsNode.appendChild (outputs, nullptr);
        settings.appendChild (outputsNode, nullptr);
    }
}

void WriterFixture::TearDown()
{
    helpers.reset();
    root.deleteRecursively();
    MessageThread::TearDown();
}

void WriterFixture::prepare (WriterContract& contract, int mode, const juce::File& source) const
{
    contract.appData = settings;
    contract.options = options;
    contract.logger = logger;
    contract.params = params;
    contract.helpers = helpers.get();
    contract.mode = mode;

    // Only create mode sets exportFolder and collection; other modes set only sourceFile and leave
    // the rest of the contract as it was.
    if (mode == WriterContract::createMode)
    {
        contract.exportFolder = exportFolder;
        contract.collection = collection;
    }
    else
    {
        contract.sourceFile = source;
    }
}

void WriterFixture::setOption (const juce::Identifier& option, const juce::var& value)
{
    options.setProperty (option, value, nullptr);
}

void WriterFixture::setScale (const juce::var& vol, const juce::var& rel)
{
    outputs.setProperty (iScaleVol, vol, nullptr);
    outputs.setProperty (iScaleRel, rel, nullptr);
}

juce::File WriterFixture::makeSample (const juce::String& relativePath, int frames) const
{
    const auto file = samples.getChildFile (relativePath);
    // Only an .aif extension gives AIFF, so "Kick.aiff" gets WAV data. The default 441 mono frames
    // at 44100 Hz make 10 ms of sound.
    const auto kind = file.hasFileExtension ("aif") ? AudioFixtures::Kind::aiff : AudioFixtures::Kind::wav;
    EXPECT_TRUE (AudioFixtures::write (file, kind, 44100.0, 1, frames));
    return file;
}

void WriterFixture::drawSample (const juce::File& sample)
{
    params->sampleFile = sample;
    params->sampleFileName = sample.getFileName();
    params->sampleName = sample.getFileNameWithoutExtension();
    // The hash is of the file's bytes at this moment, so the sample must already be written.
    params->md5 = md5Of (sample);
}

void WriterFixture::drawPad (const juce::File& sample, double pan, double vol, double rel)
{
    drawSample (sample);
    params->pan = pan;
    params->vol = vol;
    params->rel = rel;
}

juce::File WriterFixture::writeText (const juce::String& relativePath, const juce::String& text) const
{
    const auto file = root.getChildFile (relativePath);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

juce::String WriterFixture::md5Of (const juce::File& file)
{
    return juce::MD5 (file).toHexString();
}

juce::File WriterFixture::goldenFile (const juce::String& name)
{
    // With the resources folder at /repo/resources, "kit.xpm" resolves to
    // /repo/tests/golden/kit.xpm.
    return juce::File (BEATLOOM_RESOURCES_DIR).getSiblingFile ("tests").getChildFile ("golden").getChildFile (name);
}

::testing::AssertionResult WriterFixture::matchesGolden (const juce::String& actual, const juce::String& goldenName,
                                                        LineEnds lineEnds)
{
    const auto golden = goldenFile (goldenName);
    auto expectedText = golden.loadFileAsString();
    auto actualText = actual;

    if (lineEnds == LineEnds::any)
    {
        expectedText = expectedText.replace ("\r\n", "\n");
        actualText = actualText.replace ("\r\n", "\n");
    }

    if (actualText == expectedText)
        return ::testing::AssertionSuccess();

    const auto dump = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile (golden.getFileNameWithoutExtension() + ".actual" + golden.getFileExtension());
    // The actual text is kept unnormalised, and the null line-ending argument writes its line
    // breaks unchanged.
    dump.replaceWithText (actual, false, false, nullptr);

    const auto expectedLines = juce::StringArray::fromLines (expectedText);
    const auto actualLines = juce::StringArray::fromLines (actualText);
    int line = 0;

    while (line < actualLines.size() && line < expectedLines.size() && actualLines[line] == expectedLines[line])
        ++line;

    return ::testing::AssertionFailure() << "differs from " << golden.getFullPathName() << ", first at line "
                                         << line + 1 << ":\n  expected: " << expectedLines[line]
                                         << "\n  actual:   " << actualLines[line]
                                         << "\nwritten to " << dump.getFullPathName();
}
