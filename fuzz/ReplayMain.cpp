// Replays the inputs kept for a fuzz target without libFuzzer, so that every build checks
// them: each file in the folders given, under a memory cap, each with a time limit that
// turns a hang into a failure.

#include "FuzzTarget.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define BEATLOOM_REPLAY_SANITIZED 1
#else
 #define BEATLOOM_REPLAY_SANITIZED 0
#endif

namespace
{
    constexpr unsigned secondsPerInput = 20;
    constexpr rlim_t memoryCapBytes = rlim_t (1024) << 20;

    std::string current;

    void onHang (int)
    {
        const char message[] = "replay: time limit reached, the input hangs: ";
        [[maybe_unused]] auto written = write (STDERR_FILENO, message, sizeof (message) - 1);
        written = write (STDERR_FILENO, current.data(), current.size());
        written = write (STDERR_FILENO, "\n", 1);
        _exit (1);
    }

    // The sanitizers reserve far more address space than this; AddressSanitizer caps
    // memory itself (below), ThreadSanitizer builds go by the test's time-out alone.
    void capMemory()
    {
        if (BEATLOOM_REPLAY_SANITIZED)
            return;

        const rlimit limit { memoryCapBytes, memoryCapBytes };
        setrlimit (RLIMIT_AS, &limit);
    }

    std::vector<std::filesystem::path> inputsIn (const std::vector<std::string>& paths)
    {
        std::vector<std::filesystem::path> inputs;

        for (const auto& path : paths)
        {
            if (std::filesystem::is_regular_file (path))
                inputs.emplace_back (path);
            else if (std::filesystem::is_directory (path))
                for (const auto& entry : std::filesystem::directory_iterator (path))
                    if (entry.is_regular_file())
                        inputs.push_back (entry.path());
        }

        std::sort (inputs.begin(), inputs.end());
        return inputs;
    }
}

#if defined (__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=1536:max_allocation_size_mb=512";
}
#endif

int main (int argc, char** argv)
{
    capMemory();
    std::signal (SIGALRM, onHang);

    const auto inputs = inputsIn ({ argv + 1, argv + argc });

    for (const auto& input : inputs)
    {
        current = input.string();
        std::ifstream in (input, std::ios::binary);
        const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };

        std::fprintf (stderr, "replay: %s (%zu bytes)\n", current.c_str(), bytes.size());
        alarm (secondsPerInput);
        LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
        alarm (0);
    }

    std::printf ("replay: %zu inputs ran clean\n", inputs.size());
    return 0;
}
