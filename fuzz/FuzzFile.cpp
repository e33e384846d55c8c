#include "FuzzFile.h"

#include <cstdlib>
#include <filesystem>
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

        juce::File file (const juce::String& name) const    { return juce::File (path).getChildFile (name); }

    private:
        std::string path;
    };
}

namespace FuzzFile
{
    juce::File write (const juce::String& name, const std::uint8_t* data, std::size_t size)
    {
        static const ScratchFolder scratch;
        const auto file = scratch.file (name);
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.truncate().wasOk() || ! out.write (data, size))
            std::abort();

        return file;
    }
}
