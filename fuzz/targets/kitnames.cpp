/*
 * Drives one create run from end to end on a fuzz input. The input's bytes become a folder and
 * sample files in a scratch tree. The settings point the first slot at that folder, and the run's
 * scan and ParameterFunctions then pick samples for sixteen pads. Five writers are prepared from
 * their default templates with the same kit settings, fed pad by pad and saved. Each saved kit is
 * then loaded again in edit mode from its kit folder and checked. Any failed expectation prints a
 * label and a reason and aborts, which the fuzzer reports as a crash.
 */
#include "FuzzFile.h"
#include "FuzzTarget.h"
#include "engine/ParameterFunctions.h"
#include "model/FileSearch.h"
#include "model/PathSafety.h"
#include "model/SettingsValue.h"
#include "model/TreeValidate.h"
#include "model/staticIDs.h"
#include "writers/LiveData.h"
#include "writers/MpcData.h"
#include "writers/SitalaData.h"
#include "writers/SpeedrumData.h"
#include "writers/TalDrumData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Samples whose names, and their folder's, hold any bytes a file system takes (any but NUL
// and '/') go through a create run's scan, pad parameters and all five writers. Every kit is
// written, loads again as a preset to edit, and each pad refers to its own sample's bytes.
//
// The input: a byte of choices (bit 0 and 1: the first and second sample is AIFF, bit 2: the
// copy options are on, bit 3: Sitala embeds), then the folder's name and the samples' names
// without extension, parted by NUL. The first two pads get a sample, the others none.
namespace
{
    // Only the first two stems are taken from the input. Any later names are dropped by the
    // parsing loop.
    constexpr int maxSamples = 2;
    // Pads 0 and 1 are switched on in the slot and checked afterwards. checkKits requires exactly
    // this many pads to end up with a source.
    constexpr int padsWithSamples = 2;

    // The first string is printed as a label in front of the reason; it is not used as a printf
    // format. The abort is what the fuzzer counts as a find.
    void check (bool condition, const char* format, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "kitnames: %s: %s\n", format, what);
            std::abort();
        }
    }

    // The parsed input. Every field keeps its default when the input is empty.
    struct Input
    {
        // Only bits 0 to 3 are read, through isOn. Higher bits have no effect.
        std::uint8_t choices = 0;
        std::string folder;
        std::vector<std::string> stems;

        // For example, isOn (2) tests choices & 4, the bit that turns the copy options on.
        bool isOn (int bit) const    { return (choices & (1u << bit)) != 0; }
    };

    // Splits the bytes after the first at each NUL. '/' bytes are dropped rather than split on, so
    // each part is one path component. For example, 0x05 'd' 0 'k' 0 'k' gives choices 5 (first
    // sample AIFF, copies on), folder "d" and stems "k" and "k".
    Input inputOf (const std::uint8_t* data, std::size_t size)
    {
        Input input;

        // An empty input yields no folder and no stems, so no sample is made and the run ends
        // after the scan.
        if (size == 0)
            return input;

        input.choices = data[0];
        // One empty part is seeded so that parts[0] exists even when the first name byte is NUL,
        // which leaves the folder name empty.
        std::vector<std::string> parts (1);

        for (std::size_t i = 1; i < size; ++i)
        {
            if (data[i] == 0)
                parts.emplace_back();
            else if (data[i] != '/')
                parts.back() += (char) data[i];
        }

        // The cut is in bytes, so it may split a multibyte UTF-8 sequence; any bytes are accepted
        // here anyway. 251 bytes of stem plus a four-byte ".wav" or ".aif" comes to 255.
        input.folder = parts[0].substr (0, 255);

        // Room is left for the extension: a longer name is none a file system holds.
        for (std::size_t i = 1; i < parts.size() && input.stems.size() < maxSamples; ++i)
            input.stems.push_back (parts[i].substr (0, 251));

        return input;
    }

    // The path as narrow UTF-8 bytes, for std::filesystem and std::ofstream.
    std::string rawPath (const juce::File& file)
    {
        return file.getFullPathName().toRawUTF8();
    }

    // A file named exactly so in the folder: kits name samples by plain text, which
    // juce::File::getChildFile would read as a path in a home folder when it starts with '~'.
    juce::File besides (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + "/" + name);
    }

    // Renders a mono, 16-bit, 44.1 kHz sine wave of the given number of frames into memory in the
    // given format. Once the writer is created it owns the stream. A refused writer aborts the
    // run, since every later check depends on these bytes.
    juce::MemoryBlock sampleBytes (juce::AudioFormat& format, int frames)
    {
        juce::MemoryBlock bytes;
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, 1, 16, {}, 0));

        if (writer == nullptr)
            std::abort();

        juce::AudioBuffer<float> buffer (1, frames);

        for (int i = 0; i < frames; ++i)
            buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.3f));

        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        // Destroying the writer lets it finish the file and flush it into the block. Returning
        // before this could hand back incomplete bytes.
        writer.reset();
        return bytes;
    }

    // Two samples of different bytes in each format.
    const juce::MemoryBlock& sample (bool aiff, int index)
    {
        static juce::WavAudioFormat wav;
        static juce::AiffAudioFormat aif;
        // Built once, on first use. The 64 and 96 frames make the two samples of each format
        // differ, so a pad pointing at the other pad's sample fails sameBytes.
        static const juce::MemoryBlock samples[2][2] { { sampleBytes (wav, 64), sampleBytes (wav, 96) },
                                                       { sampleBytes (aif, 64), sampleBytes (aif, 96) } };
        // index must be 0 or 1. The first bracket picks the format: 0 is WAV, 1 is AIFF.
        return samples[aiff ? 1 : 0][index];
    }

    // Returns false if either file cannot be read, so a missing file counts as different.
    bool sameBytes (const juce::File& a, const juce::File& b)
    {
        juce::MemoryBlock first, second;
        return a.loadFileAsData (first) && b.loadFileAsData (second) && first == second;
    }

    // Where one execution writes: emptied first, so that nothing of the last one is taken.
    struct Folders
    {
        // root is wiped at each execution. samples holds the input folder and out holds the four
        // export paths. The two Live folders sit inside an imitation user library under root.
        juce::File root, samples, out, liveInstruments, liveSamples;
    };

    Folders freshFolders()
    {
        Folders folders;
        folders.root = FuzzFile::scratchFolder().getChildFile ("kitnames");
        // remove_all deletes the whole tree, whatever byte names the last input's files had, and
        // does nothing if root is missing.
        std::filesystem::remove_all (rawPath (folders.root));
        folders.samples = folders.root.getChildFile ("in");
        folders.out = folders.root.getChildFile ("out");

        // The library folders are not created here; the Live writer is only given them as bases.
        const auto library = folders.root.getChildFile ("Ableton/User Library");
        folders.liveInstruments = library.getChildFile ("Presets/Instruments/Drum Rack");
        folders.liveSamples = library.getChildFile ("Samples");
        // Only the samples folder is created here.
        std::filesystem::create_directories (rawPath (folders.samples));
        return folders;
    }

    // The names of the sample files made, each once.
    std::vector<std::string> makeSamples (const Input& input, const std::string& folder)
    {
        std::vector<std::string> names;

        for (std::size_t i = 0; i < input.stems.size(); ++i)
        {
            // Sample i's format is bit i of choices.
            const auto aiff = input.isOn ((int) i);
            const auto name = input.stems[i] + (aiff ? ".aif" : ".wav");

            // For example, stems "k" and "k" with choices 0 both give "k.wav". The second is
            // skipped rather than overwriting the first.
            if (std::find (names.begin(), names.end(), name) != names.end())
                continue;

            // The bytes follow the stem's index, so the second sample is always the 96-frame one.
            const auto& bytes = sample (aiff, (int) i);
            // The name goes to std::ofstream as raw bytes, with no text conversion in between.
            std::ofstream out (folder + "/" + name, std::ios::binary | std::ios::trunc);
            out.write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
            out.close();
            // Checking the stream after close catches a failed open as well as a failed write.
            check ((bool) out, "input", "a sample could not be made");
            names.push_back (name);
        }

        return names;
    }

    // The validator's default configuration, built once from an empty tree. Callers take copies of
    // it.
    const juce::ValueTree& defaultSettings()
    {
        static const juce::ValueTree tree = []
        {
            juce::ValueTree t;
            TreeValidate::checkAndBuildConfig (t, {});
            return t;
        }();

        return tree;
    }

    juce::ValueTree settingsFor (const Input& input, const Folders& folders, const std::string& slotFolder)
    {
        // A deep copy, so edits made here never reach the shared default tree.
        auto settings = defaultSettings().createCopy();
        auto preset = settings.getChildWithName (iPreset);
        // Slot 0 of the preset's folder list gets the sample folder, its raw bytes decoded as
        // UTF-8.
        auto slot = preset.getChildWithName (iFolders).getChild (0);
        slot.setProperty (iDirPath, juce::String::fromUTF8 (slotFolder.data(), (int) slotFolder.size()), nullptr);

        // Only pads 0 and 1 get iPadVal set; the other fourteen keep their default values.
        for (int pad = 0; pad < padsWithSamples; ++pad)
            slot.getChild (pad).setProperty (iPadVal, "1", nullptr);

        auto options = preset.getChildWithName (iOptions);
        const auto flag = [&input] (int bit) { return input.isOn (bit) ? "1" : "0"; };

        // Bit 2 sets all four copy options together, to "1" or "0".
        for (const auto* option : { &iCopyLiveSamples, &iCopySpeedrumSamples, &iCopyTalDrumSamples,
                                    &iCopySitalaSamples })
            options.setProperty (*option, flag (2), nullptr);

        options.setProperty (iEmbedSitalaSamples, flag (3), nullptr);

        // Each export path is a subfolder of out named after its identifier's text.
        for (const auto* path : { &iMpcOutputPath, &iSpeedrumOutputPath, &iTalDrumOutputPath, &iSitalaOutputPath })
            options.setProperty (*path, folders.out.getChildFile (path->toString()).getFullPathName(), nullptr);

        return settings;
    }

    // For example, ("MPC", "xpm") gives Templates/MPC/000 Default Template.xpm under the resources
    // directory.
    juce::File defaultTemplate (const char* folder, const char* extension)
    {
        return juce::File (BEATLOOM_RESOURCES_DIR).getChildFile ("Templates").getChildFile (folder)
                   .getChildFile (juce::String ("000 Default Template.") + extension);
    }

    // The default MPC program with the sixteen instruments the writer fills and none of the
    // other 112, whose writing and reading again would take most of each run.
    juce::File mpcTemplate()
    {
        // Built once per process, directly in the scratch folder. It sits outside kitnames, so
        // freshFolders never removes it.
        static const juce::File file = []
        {
            MpcData program;
            program.load (defaultTemplate ("MPC", "xpm"));
            program.init();
            check (program.isValid(), "MPC", "the default template was refused");

            // Removing whatever sits at child index 16 until nothing does leaves only the first
            // sixteen instruments.
            while (auto* extra = program.instruments->getChildElement (16))
                program.instruments->removeChildElement (extra, true);

            const auto target = FuzzFile::scratchFolder().getChildFile ("sixteen-pads.xpm");
            // writeXml takes the program by move. The lambda returns straight afterwards, so the
            // moved-from program is never used again.
            check (program.contract.writeXml (std::move (program.program), target), "MPC", "the template could not be written");
            return target;
        }();

        return file;
    }

    // Where the writers' interfaces differ, as the run drives each.
    void initWriter (MpcData& w)       { w.init(); }
    void initWriter (LiveData& w)      { w.init(); }
    // SpeedrumData gets no init step. This empty overload lets prepare and reload call initWriter
    // on every writer in the same way.
    void initWriter (SpeedrumData&)    {}
    void initWriter (TalDrumData& w)   { w.init(); }
    void initWriter (SitalaData& w)    { w.init(); }

    // One instance of each writer. The written kit and its reloaded copy both use this type.
    struct Kit
    {
        MpcData mpc;
        LiveData live;
        SpeedrumData speedrum;
        TalDrumData talDrum;
        SitalaData sitala;
    };

    // Sets a writer up for create mode with the shared kit settings, then loads and initialises
    // its template, aborting if the template is refused.
    template <typename Writer>
    void prepare (Writer& writer, const juce::ValueTree& kitSettings, const std::shared_ptr<NuLogger>& logger,
                  const std::shared_ptr<GenParams>& params, RunHelpers& helpers, const juce::Identifier& exportOption,
                  const juce::File& templateFile)
    {
        auto& contract = writer.contract;
        contract.useSettings (kitSettings);
        contract.logger = logger;
        contract.params = params;
        contract.helpers = &helpers;
        contract.mode = WriterContract::createMode;
        // useSettings must run first, because collection and the export folder are read from
        // contract.options.
        contract.collection = SettingsValue::toText (contract.options.getProperty (iCollectionName));

        // Live is passed an invalid identifier, so its export folder is left alone; its output
        // goes to the bases set on it beforehand.
        if (exportOption.isValid())
            contract.exportFolder = juce::File (SettingsValue::toText (contract.options.getProperty (exportOption)));

        // Mode and settings are set before the template loads. load's own result is not checked
        // here; isValid decides.
        writer.load (templateFile);
        initWriter (writer);
        check (writer.isValid(), contract.formatName.toRawUTF8(), "the default template was refused");
    }

    // The pads' samples, or empty files for pads without one.
    std::vector<juce::File> writeKit (Kit& kit, ParameterFunctions& parameters,
                                      const std::shared_ptr<GenParams>& params)
    {
        std::vector<juce::File> sources (16);
        // These three values carry state from one pad's calculateParams call to the next, so they
        // live outside the loop.
        juce::Array<int> candidateSlots;
        std::vector<int> nextSampleIndex (16, 0);
        int foldersUsedUp = 0;

        for (int pad = 0; pad < 16; ++pad)
        {
            // A true result means the pad gets no sample: Speedrum clears the pad and Live marks
            // it empty so that removePads can drop it later.
            if (parameters.calculateParams (pad, candidateSlots, nextSampleIndex, foldersUsedUp))
            {
                kit.speedrum.clearPad (pad);
                kit.live.markEmptyPad (pad);
            }
            else
            {
                // Read only after calculateParams has run for this pad.
                sources[(size_t) pad] = params->sampleFile;
                const auto& padSettings = parameters.writerSettings();

                // Each writer's contract is given this pad's settings before its setParameters
                // runs.
                for (auto* contract : { &kit.mpc.contract, &kit.live.contract, &kit.speedrum.contract,
                                        &kit.talDrum.contract, &kit.sitala.contract })
                    contract->useSettings (padSettings);

                auto options = padSettings.getChildWithName (iPreset).getChildWithName (iOptions);
                kit.mpc.setParameters (options);
                kit.live.setParameters();
                kit.speedrum.setParameters (options, pad);
                kit.talDrum.setParameters (options);
                kit.sitala.setParameters (options);
            }

            // Speedrum is not advanced, because its calls take the pad number directly instead.
            kit.mpc.nextPad();
            kit.live.nextPad();
            kit.talDrum.nextPad();
            kit.sitala.nextPad();
        }

        // The empty branches are dropped before saving, so Live's branches line up with the pads
        // that have samples.
        kit.live.removePads();
        // Set before any save, so every kit is saved under the same name.
        params->randomKitName = "Kit";
        kit.mpc.save();
        kit.live.save (true);
        kit.speedrum.save();
        kit.talDrum.save();
        kit.sitala.save();
        return sources;
    }

    // The one kit a writer saved, loaded again as the edit run loads a preset. A new Live rack
    // keeps only the branches of pads with a sample, and one of fewer than sixteen is no preset
    // to edit: it need only load.
    template <typename Writer>
    void reload (const Writer& written, Writer& loaded, const juce::File& kitFolder, bool editable = true)
    {
        // Aborts unless the writer saved its kit, and unless exactly one file with the writer's
        // extension sits in kitFolder. That file is then loaded into loaded as an edit run would
        // load it.
        const auto& contract = written.contract;
        const auto format = contract.formatName.toRawUTF8();
        // When contract.saved is false, the writer's failure text is printed as the reason.
        check (contract.saved, format, ("not written: " + contract.failure).toRawUTF8());

        const auto files = FileSearch::findFiles (kitFolder, { contract.extension }, false);
        // A second kit in the folder fails here just as surely as no kit at all.
        check (files.size() == 1, format, "the written kit is not in its folder");

        // Mode and source file are set before load, in the order the edit run uses.
        loaded.contract.mode = WriterContract::editMode;
        loaded.contract.sourceFile = files.getFirst();
        check (loaded.load (files.getFirst()), format, "the written kit does not load");
        initWriter (loaded);
        // When editable is false, as it is for Live, an invalid result is accepted as long as the
        // file loads.
        check (loaded.isValid() || ! editable, format, "the written kit loads as an invalid one");
    }

    // Looks up each tag under the result of the previous step, in order.
    juce::XmlElement* descend (juce::XmlElement* from, std::initializer_list<const char*> tags)
    {
        for (auto* tag : tags)
            from = WriterContract::findChild (from, tag);

        return from;
    }

    // Returns the nth child element, counting from 0 and skipping text elements; returns null if
    // parent is null or has too few children. For example, children text, A, text, B with n 1: A
    // takes n from 1 to 0, then B is returned.
    juce::XmlElement* nthElement (juce::XmlElement* parent, int n)
    {
        auto* e = parent == nullptr ? nullptr : parent->getFirstChildElement();

        for (;;)
        {
            while (e != nullptr && e->isTextElement())
                e = e->getNextElement();

            if (e == nullptr || n-- == 0)
                return e;

            e = e->getNextElement();
        }
    }

    // Returns the first child whose type matches regardless of case, or an invalid tree if there
    // is none.
    juce::ValueTree childIgnoringCase (const juce::ValueTree& parent, juce::StringRef type)
    {
        for (const auto& child : parent)
            if (child.getType().toString().equalsIgnoreCase (type))
                return child;

        return {};
    }

    // Returns empty text for a null element, so a missing step in a chain reads as an empty
    // attribute.
    juce::String attribute (const juce::XmlElement* element, const char* name)
    {
        return element == nullptr ? juce::String() : element->getStringAttribute (name);
    }

    juce::String text (const juce::XmlElement* element)
    {
        return element == nullptr ? juce::String() : element->getAllSubText();
    }

    // What the pads of a loaded kit refer to their samples by, one list of files per pad with
    // a reference, in pad order. A file is empty where a reference is missing.
    using References = std::vector<std::vector<juce::File>>;

    // A pad adds an entry only if its layer has a SampleName. A missing name therefore shortens
    // the list, and the size check in checkReferences fails.
    References referencesOf (const MpcData& kit, const juce::File& kitFolder)
    {
        References references;
        auto* instruments = descend (kit.program.get(), { "Program", "Instruments" });

        // The MPC finds a pad's sample as "<SampleName>.wav" beside the program.
        for (int pad = 0; pad < padsWithSamples; ++pad)
            if (auto* name = descend (nthElement (instruments, pad), { "Layers", "Layer", "SampleName" }))
                references.push_back ({ besides (kitFolder, text (name) + ".wav") });

        return references;
    }

    // Each pad yields two references: the absolute path, and the relative path resolved beside the
    // kit. A missing mapping gives empty attributes, so neither reference exists as a file.
    References referencesOf (const TalDrumData& kit, const juce::File& kitFolder)
    {
        References references;

        for (int pad = 0; pad < padsWithSamples; ++pad)
        {
            auto* mappings = descend (nthElement (descend (kit.kit.get(), { "pads" }), pad), { "mappings" });
            auto* mapping = mappings == nullptr ? nullptr : mappings->getFirstChildElement();
            references.push_back ({ juce::File (attribute (mapping, "path")),
                                    besides (kitFolder, attribute (mapping, "pathrelative")) });
        }

        return references;
    }

    // Pads and Layer are matched regardless of case. A missing level leaves an invalid tree, whose
    // properties read as empty text.
    References referencesOf (const SpeedrumData& kit, const juce::File& kitFolder)
    {
        References references;

        for (int pad = 0; pad < padsWithSamples; ++pad)
        {
            const auto layer = childIgnoringCase (childIgnoringCase (kit.root, "Pads").getChild (pad), "Layer");
            references.push_back ({ juce::File (layer["SampleFileAbsolute"].toString()),
                                    besides (kitFolder, layer["SampleFile"].toString()) });
        }

        return references;
    }

    // RelativePath is resolved under the user library, not the kit folder. Branch order is pad
    // order because removePads left only pads with samples.
    References referencesOf (const LiveData& kit, const juce::File& userLibrary)
    {
        References references;
        auto* branches = descend (kit.preset.get(), { "GroupDevicePreset", "BranchPresets" });

        for (int branch = 0; branch < padsWithSamples; ++branch)
        {
            auto* fileRef = descend (nthElement (branches, branch),
                                     { "DevicePresets", "AbletonDevicePreset", "Device", "OriginalSimpler", "Player",
                                       "MultiSampleMap", "SampleParts", "MultiSamplePart", "SampleRef", "FileRef" });
            const auto relative = attribute (descend (fileRef, { "RelativePath" }), "Value");
            references.push_back ({ juce::File (attribute (descend (fileRef, { "Path" }), "Value")),
                                    besides (userLibrary, relative) });
        }

        return references;
    }

    // An embedded sample is named by its entry in the archive, which is not read here.
    References referencesOf (const SitalaData& kit, const juce::File& kitFolder)
    {
        References references;
        auto* sounds = descend (kit.root.get(), { "kit", "sounds" });

        for (int pad = 0; pad < padsWithSamples; ++pad)
        {
            auto* sound = nthElement (sounds, pad);

            if (sound != nullptr && sound->hasAttribute ("internal"))
            {
                // The internal name must be samplesPrefix immediately followed by the sound's
                // name.
                check (attribute (sound, "internal") == kit.samplesPrefix + attribute (sound, "name"), kit.formatName,
                       "an embedded sample is named by two names");
                references.emplace_back();
            }
            else
            {
                // A sound without an "internal" attribute is resolved by its external name beside
                // the kit.
                references.push_back ({ besides (kitFolder, attribute (sound, "external")) });
            }
        }

        return references;
    }

    // Each reference of each pad names a file holding the pad's sample, or, where the writer
    // converts the sample to WAV, one at least.
    void checkReferences (const char* format, const References& references, const std::vector<juce::File>& sources,
                          bool converts)
    {
        check (references.size() == sources.size(), format, "a pad lost its sample");

        for (std::size_t pad = 0; pad < sources.size(); ++pad)
        {
            for (const auto& referred : references[pad])
            {
                check (referred.existsAsFile(), format, "a pad refers to no file");

                // A converting writer is compared byte for byte only on WAV sources. For example,
                // an MPC pad whose source is AIFF only needs its ".wav" to exist.
                if (! converts || sources[pad].hasFileExtension ("wav"))
                    check (sameBytes (sources[pad], referred), format, "a pad refers to another sample's bytes");
            }
        }
    }

    // With an empty folder name, the samples sit directly in the samples folder.
    std::string slotFolderFor (const Input& input, const Folders& folders)
    {
        auto path = rawPath (folders.samples);

        if (! input.folder.empty())
        {
            path += "/" + input.folder;
            std::filesystem::create_directory (path);
        }

        return path;
    }

    // The slot's sample list as the run's scan makes it, from the folder the settings hold.
    // A name that is not UTF-8 is passed over and shown; every other sample but a metadata
    // companion ("._Kick.wav") is found.
    std::shared_ptr<std::vector<juce::Array<juce::File>>> scan (const juce::ValueTree& settings,
                                                                const std::vector<std::string>& made)
    {
        // The path is read back from the settings, so it has been through the same UTF-8 decoding
        // the run uses.
        const auto slot = settings.getChildWithName (iPreset).getChildWithName (iFolders).getChild (0);
        const auto path = SettingsValue::toText (slot.getProperty (iDirPath));

        // One the framework cannot hold as text is walked by its bytes alone.
        const auto folder = PathSafety::isHeldAsText (path.toRawUTF8()) ? juce::File (path)
                                                                         : juce::File::createFileWithoutCheckingPath (path);
        // Sixteen lists, of which only the first, for slot 0, is filled, by a recursive search.
        auto lists = std::make_shared<std::vector<juce::Array<juce::File>>> (16);
        int unreadableNames = 0;
        (*lists)[0] = FileSearch::findFiles (folder, { "wav", "aif", "aiff" }, true, unreadableNames);

        // A made name that starts with "._" is a companion, which the scan is not expected to
        // find.
        const auto companions = std::count_if (made.begin(), made.end(), [] (const std::string& name)
        {
            return name.rfind ("._", 0) == 0;
        });

        // Each made file must be either found, counted as unreadable, or a companion. A lost file,
        // or one counted twice, breaks the sum.
        check ((*lists)[0].size() + unreadableNames + companions == (long) made.size(), "scan",
               "a sample was neither found nor shown");
        return lists;
    }

    // Aborts unless exactly two pads got a sample. Each saved kit is then loaded again, and its
    // pads' references are compared with their sources.
    void checkKits (const Kit& kit, const std::vector<juce::File>& padSources, const Folders& folders)
    {
        std::vector<juce::File> sources;

        // Dropping the default files of empty pads leaves the sources in pad order.
        for (const auto& source : padSources)
            if (source != juce::File())
                sources.push_back (source);

        check ((int) sources.size() == padsWithSamples, "run", "a pad got no sample");

        // The Live rack is searched in the folder under the instruments base named by the
        // collection.
        const auto liveFolder = PathSafety::childOf (folders.liveInstruments, kit.live.contract.collection);
        // The parent of Samples is the user library, which Live's relative paths are resolved
        // against.
        const auto library = folders.liveSamples.getParentDirectory();
        // A fresh Kit receives the reloaded writers, so nothing held by the written ones can
        // satisfy a check.
        Kit loaded;
        reload (kit.mpc, loaded.mpc, kit.mpc.contract.kitFolder());
        reload (kit.live, loaded.live, liveFolder, false);
        reload (kit.speedrum, loaded.speedrum, kit.speedrum.contract.kitFolder());
        reload (kit.talDrum, loaded.talDrum, kit.talDrum.contract.kitFolder());
        reload (kit.sitala, loaded.sitala, kit.sitala.contract.kitFolder());

        const auto references = [&] (const auto& writer, const juce::File& base, bool converts)
        {
            const auto format = writer.contract.formatName.toRawUTF8();
            checkReferences (format, referencesOf (writer, base), sources, converts);
        };

        // Only MPC converts, since its references always end in ".wav" whatever the source was.
        references (loaded.mpc, kit.mpc.contract.kitFolder(), true);
        references (loaded.live, library, false);
        references (loaded.speedrum, kit.speedrum.contract.kitFolder(), false);
        references (loaded.talDrum, kit.talDrum.contract.kitFolder(), false);
        references (loaded.sitala, kit.sitala.contract.kitFolder(), false);
    }
}

// The writers' file streams sync to disk at every close, which proves nothing of a round trip
// and would take most of each run.
extern "C" int fsync (int)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The order matters: the folder must exist before the settings name it, and the samples must
    // exist before the scan.
    const auto input = inputOf (data, size);
    const auto folders = freshFolders();
    const auto slotFolder = slotFolderFor (input, folders);
    const auto settings = settingsFor (input, folders, slotFolder);
    const auto lists = scan (settings, makeSamples (input, slotFolder));

    // An empty scan, from empty input or names that are all unreadable or companions, ends the run
    // without writing a kit.
    if ((*lists)[0].isEmpty())
        return 0;

    auto logger = std::make_shared<NuLogger> (folders.root.getChildFile ("log.txt"));
    auto params = std::make_shared<GenParams>();
    RunHelpers helpers;
    const SettingsChanges changes (settings);
    // lists is shared with ParameterFunctions, which draws each pad's sample from it.
    ParameterFunctions parameters (settings, logger, params, lists, nullptr, std::vector<int> (16, 0), changes, helpers);

    const auto kitSettings = WriterContract::copySettings (settings);
    Kit kit;
    // The two bases are set before prepare, so they are already in place when the Live template
    // loads.
    kit.live.abletonFullInstrumentBase = folders.liveInstruments;
    kit.live.abletonFullSampleBase = folders.liveSamples;
    // MPC uses the sixteen-instrument template rather than the default one.
    prepare (kit.mpc, kitSettings, logger, params, helpers, iMpcOutputPath, mpcTemplate());
    prepare (kit.live, kitSettings, logger, params, helpers, {}, defaultTemplate ("Ableton Live", "adg"));
    prepare (kit.speedrum, kitSettings, logger, params, helpers, iSpeedrumOutputPath, defaultTemplate ("Speedrum", "speedkit"));
    prepare (kit.talDrum, kitSettings, logger, params, helpers, iTalDrumOutputPath, defaultTemplate ("Tal-Drum", "taldrum"));
    prepare (kit.sitala, kitSettings, logger, params, helpers, iSitalaOutputPath, defaultTemplate ("Sitala", "sitala"));

    // writeKit runs as the argument, before checkKits reads the saved kits.
    checkKits (kit, writeKit (kit, parameters, params), folders);
    return 0;
}
