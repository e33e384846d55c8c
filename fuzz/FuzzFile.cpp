#include "FuzzFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
    // Removed at exit with the standard library alone: the framework's statics may be gone by then.
    class ScratchFolder
    {
    public:
        ScratchFolder()
        {
            path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("beatloom-fuzz-XXXXXX").getFullPathName().toStdString();

            if (mkdtemp (path.data()) == nullptr)
                std::abort();
        }

        ~ScratchFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        }

        juce::File folder() const    { return juce::File (path); }

    private:
        std::string path;
    };
}

namespace FuzzFile
{
    juce::File scratchFolder()
    {
        static const ScratchFolder scratch;
        return scratch.folder();
    }

    juce::File write (const juce::String& name, const std::uint8_t* data, std::size_t size)
    {
        const auto file = scratchFolder().getChildFile (name);

        // Not through FileOutputStream, whose flush syncs the disk: that would cost every run.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
        out.close();

        if (! out)
            std::abort();

        return file;
    }
}
