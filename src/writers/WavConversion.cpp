#include "writers/WavConversion.h"

#include "engine/AudioChunkList.h"
#include "engine/PlatformAudioFormat.h"
#include "engine/SampleFormats.h"
#include "model/BufferedSource.h"
#include "model/FileStamp.h"
#include "model/RegularFile.h"
#include "model/utilities.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    int wavBitDepth (const juce::AudioFormatReader& reader)
    {
        if (reader.usesFloatingPointData)
            return 32;

        for (const auto bits : { 8, 16, 24 })
            if ((int) reader.bitsPerSample <= bits)
                return bits;

        return 32;
    }

    // A file written with the first failed write's error kept, which the audio writer does not
    // pass on: a full disk must be told as such. Unbuffered: the writer writes in blocks.
    class WavStream : public juce::OutputStream
    {
    public:
        WavStream (const juce::File& target, int& errorToSet)
            : fd (::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)),
              error (errorToSet)
        {
            if (fd < 0)
                error = errno;
        }

        ~WavStream() override
        {
            if (fd >= 0)
                ::close (fd);
        }

        bool openedOk() const { return fd >= 0; }

        bool write (const void* data, size_t bytes) override
        {
            for (auto* next = static_cast<const char*> (data); bytes > 0 && error == 0;)
            {
                const auto written = ::write (fd, next, bytes);

                if (written < 0 && errno == EINTR)
                    continue;

                if (written <= 0)
                {
                    error = written < 0 ? errno : EIO;
                    break;
                }

                next += written;
                bytes -= (size_t) written;
                position += written;
            }

            return error == 0;
        }

        bool setPosition (juce::int64 newPosition) override
        {
            if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
                return false;

            position = newPosition;
            return true;
        }

        juce::int64 getPosition() override { return position; }
        void flush() override {}

    private:
        const int fd;
        int& error;
        juce::int64 position = 0;
    };

    enum class Failed
    {
        nothing,
        makingWriter,
        reading,
        writing
    };

    Failed writeWav (juce::AudioFormatReader& reader, const juce::File& target, int& error)
    {
        auto stream = std::make_unique<WavStream> (target, error);

        if (! stream->openedOk())
            return Failed::writing;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader.sampleRate,
                                                                              reader.numChannels, wavBitDepth (reader),
                                                                              {}, 0));
        if (writer == nullptr)
            return Failed::makingWriter;

        stream.release(); // the writer owns it now

        // The writer's writes fail only where the stream's do, which keep their error: a copy
        // that stops without one stopped at a read.
        if (! writer->writeFromAudioReader (reader, 0, reader.lengthInSamples))
            return error != 0 ? Failed::writing : Failed::reading;

        return Failed::nothing;
    }
}

bool WavConversion::isWav (const juce::File& file)
{
    if (! file.hasFileExtension ("wav") || ! RegularFile::exists (file))
        return false;

    juce::FileInputStream fileStream (file);

    if (! fileStream.openedOk())
        return false;

    BufferedSource in (fileStream, SampleFormats::readBufferBytes);
    const auto list = AudioChunkList::read (in);
    return list.has_value() && ! list->isAiff();
}

WavConversion::Result WavConversion::convert (const juce::File& source, const juce::File& target)
{
    // Readers give silence for what they cannot read, so a source cut short or replaced
    // while read tells only by its stamp.
    const auto sourceStamp = FileStamp::of (source);
    SampleFormats formats;
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    // The stand-in for the platform reader only measures: what it reads is silence.
    if (reader == nullptr || reader->getFormatName() == PlatformAudioFormat().getFormatName()
        || reader->sampleRate <= 0.0 || reader->numChannels == 0)
        return {};

    target.deleteFile();
    auto error = 0;
    const auto failed = writeWav (*reader, target, error);
    const auto sourceChanged = FileStamp::of (source) != sourceStamp;

    // A write cut short (a full disk) may report no error of its own, and the header still
    // counts every frame: the file read back must hold them all, in the source's layout.
    if (failed == Failed::nothing && error == 0 && ! sourceChanged)
    {
        juce::WavAudioFormat wav;

        if (auto in = target.createInputStream())
        {
            const std::unique_ptr<juce::AudioFormatReader> check { wav.createReaderFor (in.release(), true) };

            if (check != nullptr && check->lengthInSamples == reader->lengthInSamples
                && check->numChannels == reader->numChannels && check->sampleRate == reader->sampleRate
                && target.getSize() >= check->lengthInSamples * check->numChannels * (check->bitsPerSample / 8))
                return { check->lengthInSamples, {} };
        }
    }

    target.deleteFile();

    if (error != 0)
        return { -1, "the WAV could not be written (" + utilities::errorText (error) + ")" };

    if (sourceChanged)
        return { -1, "the sample changed while it was read" };

    if (failed == Failed::reading)
        return { -1, "the sample could not be read" };

    if (failed == Failed::makingWriter)
        return { -1, "the WAV writer could not be made" };

    return { -1, "the WAV written did not hold every frame of the sample" };
}
