/*
 * Finds the sample files that sampler presets name, reading each preset's XML the way its sampler
 * does. presetsBelow collects the preset files. samplesNamedBy parses one, through
 * RunFixture::kitText, which unpacks the compressed formats, and hands it by extension to a reader
 * for that format. missingSamples joins both to report absent files. Each reader walks the tree
 * with elementsNamed and resolves paths through addPath, which skips empty paths and keeps each
 * file once.
 */
#include "support/KitReferences.h"

#include "support/RunFixture.h"

namespace
{
    // A path a preset gives relative to a folder, or an absolute one. getChildFile alone would
    // read a relative path that starts with '~' as one in a home folder.
    juce::File resolved (const juce::File& folder, const juce::String& path)
    {
        // isAbsolutePath counts a leading '~' as absolute, so such a path is kept out here and
        // treated as relative below.
        if (juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
            return juce::File (path);

        // Joining as text keeps '~' a plain first letter: folder /kits with "~hat.wav" gives
        // /kits/~hat.wav.
        return path.startsWithChar ('~') ? juce::File (folder.getFullPathName() + "/" + path)
                                         : folder.getChildFile (path);
    }

    void addPath (juce::Array<juce::File>& files, const juce::File& folder, const juce::String& path)
    {
        if (path.isNotEmpty())
            files.addIfNotAlreadyThere (resolved (folder, path));
    }

    juce::String valueOf (const juce::XmlElement* element)
    {
        return element == nullptr ? juce::String() : element->getStringAttribute ("Value");
    }
}

juce::Array<juce::File> KitReferences::presetsBelow (const juce::Array<juce::File>& roots)
{
    juce::Array<juce::File> presets;

    // The search is recursive but does not follow symbolic links, so a link to a folder elsewhere
    // adds nothing.
    for (const auto& root : roots)
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (file.hasFileExtension ("xpm;adg;speedkit;taldrum;sitala") && ! file.getFileName().startsWithChar ('.'))
                presets.add (file);

    return presets;
}

std::optional<juce::Array<juce::File>> KitReferences::samplesNamedBy (const juce::File& preset)
{
    // A preset that yields no parseable XML gives nothing rather than an empty list, so callers
    // can tell it from a kit with no samples.
    const auto root = juce::parseXML (RunFixture::kitText (preset));

    if (root == nullptr)
        return std::nullopt;

    if (preset.hasFileExtension ("xpm"))
        return mpcSamples (preset, *root);

    if (preset.hasFileExtension ("adg"))
        return liveSamples (preset, *root);

    if (preset.hasFileExtension ("speedkit"))
        return pathPairs (preset, *root, "Layer", "SampleFileAbsolute", "SampleFile");

    if (preset.hasFileExtension ("taldrum"))
        return pathPairs (preset, *root, "mapping", "path", "pathrelative"); // the root's own "path" is the kit's file

    // Any other extension is read as a Sitala kit; presetsBelow hands over only the five known
    // ones.
    return sitalaSamples (preset, *root);
}

juce::StringArray KitReferences::missingSamples (const juce::Array<juce::File>& roots)
{
    juce::StringArray missing;

    for (const auto& preset : presetsBelow (roots))
    {
        const auto samples = samplesNamedBy (preset);

        // An unreadable preset is reported once, and its samples are not looked at.
        if (! samples.has_value())
        {
            missing.add (preset.getFullPathName() + " cannot be read");
            continue;
        }

        for (const auto& sample : *samples)
            if (! sample.existsAsFile())
                missing.add (preset.getFullPathName() + " names " + sample.getFullPathName());
    }

    return missing;
}

juce::Array<juce::File> KitReferences::mpcSamples (const juce::File& program, const juce::XmlElement& root)
{
    // A name such as "Kick" gives Kick.wav in the program's folder; empty names, from empty pads,
    // and repeated names add nothing more.
    juce::Array<juce::File> files;

    // The MPC looks for "<SampleName>.wav" beside the program; SampleFile stays empty.
    for (const auto* name : elementsNamed (root, "SampleName"))
        if (const auto text = name->getAllSubText(); text.isNotEmpty())
            files.addIfNotAlreadyThere (program.getSiblingFile (text + ".wav"));

    return files;
}

juce::Array<juce::File> KitReferences::liveSamples (const juce::File& rack, const juce::XmlElement& root)
{
    juce::Array<juce::File> files;

    // Only a SampleRef's FileRef is a sample: the rack's other FileRefs name presets.
    for (const auto* sampleRef : elementsNamed (root, "SampleRef"))
    {
        const auto* fileRef = sampleRef->getChildByName ("FileRef");

        if (fileRef == nullptr)
            continue;

        // The absolute Path counts on its own, whatever the relative fields say.
        addPath (files, {}, valueOf (fileRef->getChildByName ("Path")));

        const auto type = valueOf (fileRef->getChildByName ("RelativePathType"));
        const auto relative = valueOf (fileRef->getChildByName ("RelativePath"));
        // RelativePathType 1 starts from the rack's folder and 6 from the user library; any other
        // type, or a rack outside any user library, leaves the relative path uncounted.
        const auto base = type == "1" ? rack.getParentDirectory() : type == "6" ? userLibraryOf (rack) : juce::File();

        if (base != juce::File())
            addPath (files, base, relative);
    }

    return files;
}

juce::Array<juce::File> KitReferences::pathPairs (const juce::File& kit, const juce::XmlElement& root, const char* tag,
                                                  const char* absolute, const char* relative)
{
    juce::Array<juce::File> files;

    for (const auto* element : elementsNamed (root, tag))
    {
        // Both spellings are checked, so a kit whose absolute path is stale is reported even when
        // its relative one holds.
        addPath (files, {}, element->getStringAttribute (absolute));
        addPath (files, kit.getParentDirectory(), element->getStringAttribute (relative));
    }

    return files;
}

juce::Array<juce::File> KitReferences::sitalaSamples (const juce::File& kit, const juce::XmlElement& root)
{
    juce::Array<juce::File> files;

    // An "internal" sample is an entry of the archive itself.
    for (const auto* sound : elementsNamed (root, "sound"))
        addPath (files, kit.getParentDirectory(), sound->getStringAttribute ("external"));

    return files;
}

juce::File KitReferences::userLibraryOf (const juce::File& rack)
{
    // Climbs up to the file system root, whose parent is itself; the nearest folder named exactly
    // "User Library" wins.
    for (auto folder = rack.getParentDirectory(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
        if (folder.getFileName() == "User Library")
            return folder;

    return {};
}

juce::Array<const juce::XmlElement*> KitReferences::elementsNamed (const juce::XmlElement& root, const juce::String& tag)
{
    juce::Array<const juce::XmlElement*> found;

    // Pre-order: the root comes before its descendants, and each child's subtree follows in
    // document order.
    if (root.hasTagName (tag))
        found.add (&root);

    for (const auto* child : root.getChildIterator())
        found.addArray (elementsNamed (*child, tag));

    return found;
}
