#include "support/EndedProcess.h"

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
