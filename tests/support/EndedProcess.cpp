/*
 * Supplies a process number that no running process holds, taken from a child that is forked to
 * exit at once and is reaped before its number is returned. It also builds the temporary-file name
 * this machine would give such a process.
 */
#include "support/EndedProcess.h"

#include "model/TemporaryFiles.h"

#include <sys/wait.h>
#include <unistd.h>

int endedProcess()
{
    const auto child = ::fork();

    if (child == 0)
        ::_exit (0);

    int status = 0;
    ::waitpid (child, &status, 0);
    return (int) child;
}

juce::String temporaryNameOf (int process, const juce::String& random)
{
    // This process's own name, whose machine part is this machine's.
    const auto own = TemporaryFiles::beside (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x"))
                         .getFileName();
    const auto machine = own.fromFirstOccurrenceOf (".beatloom-", false, false).upToFirstOccurrenceOf ("-", false, false);
    return ".beatloom-" + machine + "-" + juce::String (process) + "-" + random + ".tmp";
}
