/*
 * Installs handlers for the three quit signals that only push a byte into a non-blocking pipe,
 * which the message thread drains before calling the quit function.
 */
#include "model/QuitSignals.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace
{
    constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

    // Read by the handler; -1 means no pipe, so a signal after destruction writes nothing.
    volatile std::sig_atomic_t signalPipe = -1;
}

QuitSignals::QuitSignals (std::function<void()> onQuitRequest)
    : onQuit (std::move (onQuitRequest))
{
    int ends[2];

    // Without a pipe no handler is installed, and the destructor, seeing readEnd at -1, does
    // nothing.
    if (::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe = writeEnd;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd)
    {
        char drained[64];

        // Signals that arrive before this callback runs are drained together and give a single
        // call.
        while (::read (fd, drained, sizeof (drained)) > 0) {}

        if (onQuit != nullptr)
            onQuit();
    });

    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &previous[i], nullptr);

    signalPipe = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignals::handle (int)
{
    // The write may change errno, which the interrupted code could be about to read.
    const auto savedErrno = errno;
    const char byte = 1;

    if (signalPipe >= 0)
        (void) ! ::write (signalPipe, &byte, 1);

    errno = savedErrno;
}
