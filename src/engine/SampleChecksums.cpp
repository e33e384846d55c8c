#include "engine/SampleChecksums.h"

#include "model/BufferedSource.h"
#include "model/RegularFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace
{
    // A file read ahead ends early once its checksum is no longer wanted.
    // So does one read for a kit once a stop or quit is asked for, if it is long.
    class StoppableStream  : public juce::InputStream
    {
    public:
        StoppableStream (juce::InputStream& sourceStream, const std::atomic<bool>& stopFlag, const StopCheck& check)
            : source (sourceStream), stop (stopFlag), stopCheck (check) {}

        bool gaveUp() const                               { return stoppedEarly; }
        juce::int64 getTotalLength() override             { return source.getTotalLength(); }
        bool isExhausted() override                       { return source.isExhausted() || giveUp(); }
        int read (void* buffer, int bytes) override       { return giveUp() ? 0 : source.read (buffer, bytes); }
        juce::int64 getPosition() override                { return source.getPosition(); }
        bool setPosition (juce::int64 position) override  { return source.setPosition (position); }

    private:
        bool giveUp()
        {
            stoppedEarly = stoppedEarly || ((stop || stopCheck (source.getPosition())) && ! source.isExhausted());
            return stoppedEarly;
        }

        juce::InputStream& source;
        const std::atomic<bool>& stop;
        const StopCheck& stopCheck;
        bool stoppedEarly = false;
    };

    const std::atomic<bool> neverStopped { false };
}

SampleChecksums::SampleChecksums (StopCheck check, std::function<void()> hook)
    : stopCheck (std::move (check)), beforeEachJob (std::move (hook))
{
}

namespace
{
}

juce::String SampleChecksums::md5 (const juce::File& file)
{
    const auto key = file.getFullPathName();
    const auto stamp = FileStamp::of (file);
    const auto found = known.find (key);

    if (found == known.end() || found->second.stamp != stamp)
        return read (key, file, stamp);

    auto& entry = found->second;

    if (entry.md5.isEmpty())
    {
        // A copy is answered for by its source's checksum, the source read whole if need be; an
        // alias never leads to another.
        auto checksum = md5Of (&entry);

        if (checksum.isEmpty())
        {
            const juce::File source (entry.copyOf);
            const auto sourceStamp = entry.copyOfStamp;
            const auto unchanged = [&] { return FileStamp::of (source) == sourceStamp; };

            if (unchanged())
                checksum = read (entry.copyOf, source, sourceStamp);

            if (! unchanged())
                checksum = {};
        }

        if (checksum.isEmpty())
            return read (key, file, stamp);

        entry.md5 = std::move (checksum);
    }

    return entry.md5;
}

void SampleChecksums::copied (const juce::File& source, const FileStamp& sourceStamp, const juce::File& copy)
{
    // A source that changed during the copy may have left a mixture of both states.
    if (sourceStamp.size < 0 || FileStamp::of (source) != sourceStamp)
        return;

    const auto stamp = FileStamp::of (copy);

    if (stamp.size != sourceStamp.size)
        return;

    known[copy.getFullPathName()] = { stamp, {}, source.getFullPathName(), sourceStamp };

    // The copy's later comparisons are then answered by the source's checksum; one still
    // being read is taken up when a comparison needs it.
    if (ahead.isDone (source) || nextAhead.isDone (source))
        takeUpAhead (source, sourceStamp);
}

void SampleChecksums::readAhead (const juce::File& file)
{
    const auto stamp = FileStamp::of (file);

    if (knownAs (file, stamp) != nullptr || ahead.holds (file)
         || (stamp.size <= largestReadNextAhead && nextAhead.holds (file)))
        return;

    // What was read ahead for an earlier pad and not asked for (known by then as a copy of
    // another file, say) is not asked for any more.
    ahead.clear();
    ahead.add (file);
}

void SampleChecksums::readNextAhead (const juce::Array<juce::File>& files)
{
    juce::Array<juce::File> wanted;

    // Looked up by name only: a file changed since it became known is read when compared.
    for (const auto& file : files)
        if (known.count (file.getFullPathName()) == 0)
            wanted.add (file);

    for (const auto& file : nextAhead.add (wanted))
    {
        askedNextAhead.push_back (file);

        if (askedNextAhead.size() > keptNextAhead)
        {
            nextAhead.drop (askedNextAhead.front());
            askedNextAhead.pop_front();
        }
    }
}

bool SampleChecksums::hasReadAhead (const juce::File& file)
{
    return ahead.isDone (file) || nextAhead.isDone (file);
}

SampleChecksums::Hashed SampleChecksums::hashAhead (const juce::File& file, const std::atomic<bool>& stop,
                                                    bool unlessLarge) const
{
    if (beforeEachJob != nullptr)
        beforeEachJob();

    return unlessLarge ? hashUnlessLarge (file, stop, stopCheck) : hash (file, stop, stopCheck);
}

SampleChecksums::Hashed SampleChecksums::hashNow (const juce::File& file) const
{
    auto hashed = hash (file, neverStopped, stopCheck);

    if (hashed.interrupted)
        throw StopCheck::Interrupted();

    return hashed;
}

SampleChecksums::Hashed SampleChecksums::hash (const juce::File& file, const std::atomic<bool>& stop,
                                               const StopCheck& stopCheck)
{
    Hashed hashed { FileStamp::of (file), {}, false, false };

    // A FIFO put in the sample's place since the scan would block the open.
    if (! RegularFile::exists (file))
        return hashed;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return hashed;

    hashed.opened = true;

    // The hash asks for 512 bytes at a time: each would be a call to the system.
    BufferedSource buffered (in, blockBytes);
    StoppableStream stoppable (buffered, stop, stopCheck);
    hashed.md5 = juce::MD5 (stoppable).toHexString();

    hashed.interrupted = stoppable.gaveUp();

    if (hashed.interrupted || FileStamp::of (file) != hashed.stamp)
        hashed.stamp = {};

    return hashed;
}

SampleChecksums::Hashed SampleChecksums::hashUnlessLarge (const juce::File& file, const std::atomic<bool>& stop,
                                                          const StopCheck& stopCheck)
{
    if (file.getSize() > largestReadNextAhead)
        return {};

    return hash (file, stop, stopCheck);
}

juce::String SampleChecksums::read (const juce::String& key, const juce::File& file, const FileStamp& stamp)
{
    auto hashed = takeAhead (file);

    if (hashed != nullptr && hashed->opened)
        ++reads;

    // Read ahead of a change, or not at all.
    if (hashed == nullptr || hashed->stamp != stamp)
    {
        hashed = std::make_shared<const Hashed> (hashNow (file));

        if (hashed->opened)
            ++reads;
    }

    // A file that changed while it was read is read again when next asked for.
    if (hashed->opened && hashed->stamp == stamp)
        known[key] = { stamp, hashed->md5, {}, {} };

    return hashed->md5;
}

const SampleChecksums::Known* SampleChecksums::knownAs (const juce::File& file, const FileStamp& stamp) const
{
    const auto found = known.find (file.getFullPathName());
    return found != known.end() && found->second.stamp == stamp ? &found->second : nullptr;
}

juce::String SampleChecksums::md5Of (const Known* entry) const
{
    if (entry == nullptr || entry->md5.isNotEmpty())
        return entry != nullptr ? entry->md5 : juce::String();

    const auto* source = knownAs (juce::File (entry->copyOf), entry->copyOfStamp);
    return source != nullptr ? source->md5 : juce::String();
}

SampleChecksums::Side SampleChecksums::sideOf (const juce::File& file, const FileStamp& stamp) const
{
    const auto* entry = knownAs (file, stamp);
    return { file, stamp, entry, md5Of (entry) };
}

std::shared_ptr<const SampleChecksums::Hashed> SampleChecksums::takeAhead (const juce::File& file)
{
    // A job not begun yet is dropped: reading the file now costs less than waiting for the
    // jobs before it.
    if (auto hashed = ahead.take (file, false))
    {
        ahead.drop (file);
        return hashed;
    }

    auto hashed = nextAhead.take (file, false);

    if (hashed != nullptr)
        nextAhead.drop (file);

    return hashed;
}

bool SampleChecksums::takeUpAhead (const Side& side)
{
    if (side.md5.isNotEmpty())
        return false;

    const auto learnt = takeUpAhead (side.file, side.stamp);

    if (side.known != nullptr && side.known->copyOf.isNotEmpty())
        return takeUpAhead (juce::File (side.known->copyOf), side.known->copyOfStamp) || learnt;

    return learnt;
}

bool SampleChecksums::takeUpAhead (const juce::File& file, const FileStamp& stamp)
{
    const auto hashed = takeAhead (file);

    if (hashed == nullptr)
        return false;

    if (hashed->opened)
        ++reads;

    // Read ahead of a change, or while it changed.
    if (! hashed->opened || stamp.size < 0 || hashed->stamp != stamp)
        return false;

    // What is known of a copy stays: it answers for the files that are copies of one source.
    auto& entry = known[file.getFullPathName()];

    if (entry.stamp == stamp)
        entry.md5 = hashed->md5;
    else
        entry = { stamp, hashed->md5, {}, {} };

    return true;
}

std::optional<bool> SampleChecksums::alreadyKnownSame (const Side& a, const Side& b) const
{
    if (a.md5.isNotEmpty() && b.md5.isNotEmpty())
        return a.md5 == b.md5;

    const auto copyOf = [] (const Side& copy, const Side& original)
    {
        return copy.known != nullptr && copy.known->copyOf == original.file.getFullPathName()
            && copy.known->copyOfStamp == original.stamp;
    };

    if (copyOf (a, b) || copyOf (b, a))
        return true;

    // Two files that each held the bytes of one file in one state hold the same bytes: the
    // copies of one sample in each format's folder, and another sample found to match one.
    if (a.known != nullptr && b.known != nullptr && a.known->copyOf.isNotEmpty()
         && a.known->copyOf == b.known->copyOf && a.known->copyOfStamp == b.known->copyOfStamp)
        return true;

    if (const auto found = differing.find ({ a.file.getFullPathName(), b.file.getFullPathName() });
        found != differing.end() && found->second.a == a.stamp && found->second.b == b.stamp)
        return false;

    return std::nullopt;
}

std::optional<bool> SampleChecksums::knownSame (const juce::File& a, const FileStamp& stampA,
                                                const juce::File& b, const FileStamp& stampB)
{
    {
        const auto sideA = sideOf (a, stampA);
        const auto sideB = sideOf (b, stampB);

        if (const auto answer = alreadyKnownSame (sideA, sideB))
            return answer;

        // Checksums read ahead spare reading either file here.
        const auto learntOfA = takeUpAhead (sideA);
        const auto learntOfB = takeUpAhead (sideB);

        if (! learntOfA && ! learntOfB)
            return std::nullopt;
    }

    return alreadyKnownSame (sideOf (a, stampA), sideOf (b, stampB));
}

bool SampleChecksums::same (const juce::File& a, const juce::File& b)
{
    const auto stampA = FileStamp::of (a);
    const auto stampB = FileStamp::of (b);

    if (stampA.size < 0 || stampB.size < 0 || stampA.size != stampB.size)
        return false;

    if (a == b)
        return true;

    if (const auto answer = knownSame (a, stampA, b, stampB))
        return *answer;

    const auto sideA = sideOf (a, stampA);
    const auto sideB = sideOf (b, stampB);

    // Once one checksum is known, the other one costs a single read for every later comparison
    // too; a kit that embeds its samples needs their checksums anyway.
    if (sideA.md5.isNotEmpty() || sideB.md5.isNotEmpty())
    {
        const auto checksum = md5 (a);
        return checksum.isNotEmpty() && checksum == md5 (b);
    }

    const auto answer = compareBytes (a, b);

    // Kept only when neither file changed while it was read.
    if (! answer.has_value() || FileStamp::of (a) != stampA || FileStamp::of (b) != stampB)
        return answer.value_or (false);

    if (! *answer)
        differing[{ a.getFullPathName(), b.getFullPathName() }] = { stampA, stampB };
    else if (sideA.known == nullptr)
        known[a.getFullPathName()] = sameAs (stampA, sideB);
    else if (sideB.known == nullptr)
        known[b.getFullPathName()] = sameAs (stampB, sideA);

    return *answer;
}

SampleChecksums::Known SampleChecksums::sameAs (const FileStamp& stamp, const Side& other)
{
    // Named by the file the other one stands for, so that every file found to hold its bytes
    // is known to match all the others unread.
    if (other.known != nullptr && other.known->copyOf.isNotEmpty())
        return { stamp, {}, other.known->copyOf, other.known->copyOfStamp };

    return { stamp, {}, other.file.getFullPathName(), other.stamp };
}

std::optional<bool> SampleChecksums::compareBytes (const juce::File& a, const juce::File& b)
{
    // A FIFO put in a sample's place since the scan would block the open.
    if (! RegularFile::exists (a) || ! RegularFile::exists (b))
        return std::nullopt;

    juce::FileInputStream inA (a), inB (b);

    if (! inA.openedOk() || ! inB.openedOk())
        return std::nullopt;

    reads += 2;
    juce::HeapBlock<char, true> blockA (blockBytes), blockB (blockBytes);

    // Two different samples of one size mostly differ within their first few kilobytes: a
    // small first block spares reading the rest of both.
    for (auto bytes = firstBlockBytes;; bytes = blockBytes)
    {
        if (stopCheck (inA.getPosition()))
            throw StopCheck::Interrupted();

        const auto countA = inA.read (blockA, bytes);
        const auto countB = inB.read (blockB, bytes);

        if (countA < 0 || countB < 0 || inA.getStatus().failed() || inB.getStatus().failed())
            return std::nullopt;

        if (countA != countB || std::memcmp (blockA, blockB, (size_t) countA) != 0)
            return false;

        if (countA == 0)
            return true;
    }
}
