#pragma once

#include "model/FileJobs.h"
#include "model/FileStamp.h"
#include "model/StopCheck.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

// Whether two files hold the same bytes, and MD5 checksums of whole files, each answer
// kept while the files stay as they were: a run asks about the same samples pad after pad,
// and reading a large sample whole takes seconds. One object serves one run, on the worker
// thread only; it reads the checksums asked for ahead on threads of their own.
class SampleChecksums
{
public:
    // stopCheck: when a long read gives up. beforeEachJob runs on the reading threads as each
    // job starts.
    explicit SampleChecksums (StopCheck stopCheck = {}, std::function<void()> beforeEachJob = {});

    // Lower-case hex, or empty when the file is not a regular file or cannot be read.
    juce::String md5 (const juce::File& file);

    // Starts reading the file's checksum ahead, for md5 to take up: a kit that names each
    // sample by its checksum asks for it a few hundred log lines after the sample is drawn.
    // What was read ahead before and not taken up is dropped.
    void readAhead (const juce::File& file);

    // Starts reading the checksums of samples the run may draw next, for same and md5 to take
    // up, so that a drawn sample is compared with the file already holding its name unread.
    // Only files asked for lately are kept, and only files small enough to be read whole for
    // this: a large loop is still compared up to its first difference.
    void readNextAhead (const juce::Array<juce::File>& files);

    // Whether the file's checksum has been read ahead and is waiting to be taken up.
    bool hasReadAhead (const juce::File& file);

    // `copy` was just made from `source`, which had `sourceStamp` before the copy began. While
    // neither changes, the copy's checksum is the source's, and the copy is never read for it.
    void copied (const juce::File& source, const FileStamp& sourceStamp, const juce::File& copy);

    // Files of different sizes differ unread. Otherwise what is known of both answers (their
    // checksums, one being the run's copy of the other, or both holding the bytes of one file
    // in one state); once one side's checksum is known the other's is read; else their bytes
    // are compared up to the first difference, which for two different samples mostly lies in
    // the first block.
    bool same (const juce::File& a, const juce::File& b);

    // How many files were read, whole or up to a difference, so far.
    int filesRead() const  { return reads; }

private:
    static constexpr int blockBytes = 65536;
    static constexpr int firstBlockBytes = 4096;
    static constexpr juce::int64 largestReadNextAhead = 4 * 1024 * 1024;

    // Several times the next samples a run asks for ahead for all its slots: those taken up
    // still count here, and so do drawn samples never compared.
    static constexpr size_t keptNextAhead = 256;

    struct Known
    {
        FileStamp stamp;
        juce::String md5;            // empty while only copyOf is known
        juce::String copyOf;         // a file that held these bytes while it had copyOfStamp
        FileStamp copyOfStamp;
    };

    // One file of a comparison with what is known of it, looked up once.
    struct Side
    {
        const juce::File& file;
        FileStamp stamp;
        const Known* known;
        juce::String md5;
    };

    // A checksum with the state the file had both before and after it was read: no state
    // (size -1) when it changed meanwhile, no checksum when it could not be read.
    struct Hashed
    {
        FileStamp stamp;
        juce::String md5;
        bool opened = false;
        bool interrupted = false; // the read gave up before the end
    };

    // What the file's checksum read gave up on has no state.
    static Hashed hash (const juce::File& file, const std::atomic<bool>& stop, const StopCheck& stopCheck);
    static Hashed hashUnlessLarge (const juce::File& file, const std::atomic<bool>& stop, const StopCheck& stopCheck);
    Hashed hashNow (const juce::File& file) const;
    Hashed hashAhead (const juce::File& file, const std::atomic<bool>& stop, bool unlessLarge) const;

    juce::String read (const juce::String& key, const juce::File& file, const FileStamp& stamp);
    const Known* knownAs (const juce::File& file, const FileStamp& stamp) const;
    juce::String md5Of (const Known* entry) const; // without reading
    Side sideOf (const juce::File& file, const FileStamp& stamp) const;
    std::shared_ptr<const Hashed> takeAhead (const juce::File& file);
    bool takeUpAhead (const Side& side);
    bool takeUpAhead (const juce::File& file, const FileStamp& stamp);
    std::optional<bool> alreadyKnownSame (const Side& a, const Side& b) const;
    std::optional<bool> knownSame (const juce::File& a, const FileStamp& stampA,
                                   const juce::File& b, const FileStamp& stampB);
    std::optional<bool> compareBytes (const juce::File& a, const juce::File& b);
    static Known sameAs (const FileStamp& stamp, const Side& other);

    struct Pair
    {
        FileStamp a, b;
    };

    // Every sample and copy of a run: found by a hash of its path rather than by comparing paths
    // that mostly share their first hundred characters.
    std::unordered_map<juce::String, Known> known;
    std::map<std::pair<juce::String, juce::String>, Pair> differing;
    int reads = 0;
    std::deque<juce::File> askedNextAhead; // oldest first

    // Stopped first, when the object goes: the last owner of a run's checksums may be the
    // message thread, at quit.
    const StopCheck stopCheck;
    const std::function<void()> beforeEachJob;

    FileJobs<Hashed> ahead { 1, [this] (const juce::File& file, const std::atomic<bool>& stop) { return hashAhead (file, stop, false); } };
    FileJobs<Hashed> nextAhead { 1, [this] (const juce::File& file, const std::atomic<bool>& stop) { return hashAhead (file, stop, true); } };
};
