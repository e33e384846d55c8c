#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Bounds on a walk: the folder entries it may read, the time it may take and a request to
// stop, each unused when left at its default. A walk cut short says so.
struct WalkLimits
{
    int maxEntries = 0;
    double maxMilliseconds = 0.0;
    std::function<bool()> shouldStop;
};

// File listing by extension that ignores letter case on every platform (JUCE's recursive
// wildcard matching follows the file system's case rules) and includes hidden files.
class FileSearch
{
public:
    // Regular files (and links to them) whose names end in "." plus one of the extensions,
    // letter case ignored, grouped per extension in the order given; inside a group, in the
    // order of a depth-first walk. Extensions are given without the dot. A recursive search
    // follows links that stay inside the folder's own tree and searches each folder once, so
    // link cycles end; a link leading out of the tree is passed over, and /proc, /sys and /dev
    // are never entered. A missing folder gives nothing. Metadata files (isMetadataFile) are
    // never listed, nor a link to one of this program's temporaries (TemporaryFiles) or a
    // placeholder naming one: a run's file waiting for a sample's name, whoever's run it is.
    static juce::Array<juce::File> findFiles (const juce::File& folder,
                                              const juce::StringArray& extensions,
                                              bool recursive);

    // As above; files it would list but whose names, or the folder's own path, are not valid
    // UTF-8, which no path of this program can name, are added to unreadableNames instead.
    static juce::Array<juce::File> findFiles (const juce::File& folder,
                                              const juce::StringArray& extensions,
                                              bool recursive, int& unreadableNames);

    // The presets a folder holds for editing: findFiles of the folder alone, without hidden
    // files. A hidden file of a preset's extension is a temporary (another program's, or an
    // older run's) or nobody's preset; editing one would put a visible copy beside it.
    static juce::Array<juce::File> findPresets (const juce::File& folder, const juce::StringArray& extensions);

    // Every entry of the folder, whatever its kind, without looking each one up; names the
    // framework cannot hold as text (PathSafety::isHeldAsText) are left out, as no path of this
    // program can name them.
    static juce::Array<juce::File> entries (const juce::File& folder);

    using Limits = WalkLimits;

    // AppleDouble companions ("._Kick.wav") that copies from macOS disks leave beside every
    // file: they carry the original's name and extension but hold no audio or preset.
    static bool isMetadataFile (const juce::String& fileName);

    // What a walk cut short by its limits found up to then.
    static int countFiles (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                           const Limits& limits = {});

    // The files findFiles would list, counted per extension and sized in bytes, in one walk.
    struct Tally
    {
        std::vector<int> counts;
        juce::int64 bytes = 0;
        bool complete = true;

        int total() const;
    };

    static Tally tally (const juce::File& folder, const juce::StringArray& extensions, bool recursive,
                        const Limits& limits = {});

    // The index of the first extension that the file name carries, or -1. A hidden file named
    // ".wav" carries "wav", as it matches the wildcard "*.wav". The extension "*" takes any name.
    static int indexOfExtension (const juce::String& fileName, const juce::StringArray& extensions);
};
