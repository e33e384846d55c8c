/*
 * Drives two child runs through one poll loop. start spawns each run with its output on a pipe,
 * and readAvailable drains what is waiting. pause and resume stop and continue a child with
 * SIGSTOP and SIGCONT, and finish reaps it into a result. The meeting is decided once: when both
 * runs have paused, one has ended or the wait has run out. After that both are resumed and merely
 * read until they end or the deadline passes.
 */
#include "support/MeetingRuns.h"

#include <gtest/gtest.h>

#include <optional>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // One run's state across the loop; a pid of 0 means it never started.
    struct Child
    {
        pid_t pid = 0;
        int output = -1;  // the read end of its standard output
        juce::MemoryOutputStream text;
        bool atEnd = false;  // its output closed
        bool paused = false;
        bool reaped = false; // it ended before it could be paused
        int status = 0;
    };

    bool start (Child& child, const juce::StringArray& args)
    {
        child.pid = RunFixture::start (args, child.output);
        return child.pid != 0;
    }

    // What the child has written so far, without waiting for more.
    void readAvailable (Child& child)
    {
        char buffer[4096];

        while (! child.atEnd)
        {
            pollfd readable { child.output, POLLIN, 0 };

            // A zero timeout makes this a check only, so the loop stops as soon as nothing more is
            // waiting.
            if (::poll (&readable, 1, 0) <= 0)
                return;

            const auto n = ::read (child.output, buffer, sizeof (buffer));

            // End of file, or a read error, counts as the output closed.
            if (n <= 0)
                child.atEnd = true;
            else
                child.text.write (buffer, (size_t) n);
        }
    }

    bool hasEnded (const Child& child) { return child.atEnd || child.reaped; }

    // Returns once the child has stopped where it was, or has ended instead.
    void pause (Child& child)
    {
        ::kill (child.pid, SIGSTOP);

        int status = 0;

        // WUNTRACED makes the wait report the stop. If the child had exited first, this call reaps
        // it instead, and its status is kept for finish.
        if (::waitpid (child.pid, &status, WUNTRACED) != child.pid)
            return;

        child.paused = WIFSTOPPED (status);
        child.reaped = ! child.paused;
        child.status = status;
    }

    void resume (Child& child)
    {
        if (child.paused)
            ::kill (child.pid, SIGCONT);

        child.paused = false;
    }

    RunFixture::Result finish (Child& child)
    {
        RunFixture::Result result;

        // A run that never started gives a default result.
        if (child.pid == 0)
            return result;

        ::close (child.output);

        // A child reaped while being paused must not be waited for again.
        if (! child.reaped)
            ::waitpid (child.pid, &child.status, 0);

        result.exitCode = WIFEXITED (child.status) ? WEXITSTATUS (child.status) : 128 + WTERMSIG (child.status);
        result.signal = WIFSIGNALED (child.status) ? WTERMSIG (child.status) : 0;
        result.output = child.text.toString();
        return result;
    }
}

MeetingRuns::Outcome MeetingRuns::run (const std::array<juce::StringArray, 2>& args, const juce::String& meetingText,
                                       const juce::String& closingText)
{
    std::array<Child, 2> children;

    // A run that could not start counts as ended, so neither the loop nor the meeting waits for
    // it.
    for (size_t i = 0; i < children.size(); ++i)
        if (! start (children[i], args[i]))
            children[i].atEnd = children[i].reaped = true;

    // Two runs that never end would block the whole suite; the limit turns a hang into a failure.
    const auto deadline = juce::Time::getMillisecondCounter() + 240000;
    std::optional<juce::uint32> waitingSince; // the first run paused
    auto meetingToCome = true;
    Outcome outcome;

    while (! (hasEnded (children[0]) && hasEnded (children[1])))
    {
        const auto now = juce::Time::getMillisecondCounter();
        // The unsigned difference is cast to int, so the count stays right when the millisecond
        // counter wraps.
        const auto remaining = (int) (deadline - now);

        if (remaining <= 0)
        {
            for (auto& child : children)
                if (! hasEnded (child))
                    ::kill (child.pid, SIGKILL);

            ADD_FAILURE() << "the runs did not finish; output so far:\n" << children[0].text.toString() << "\n"
                          << children[1].text.toString();
            break;
        }

        if (meetingToCome)
        {
            for (auto& child : children)
            {
                if (! child.paused && ! hasEnded (child) && child.text.toString().contains (meetingText))
                {
                    pause (child);
                    // Only the first pause starts the clock; the other run gets
                    // meetingTimeoutMilliseconds from then.
                    waitingSince = waitingSince.value_or (now);
                }
            }

            const auto bothPaused = children[0].paused && children[1].paused;
            const auto waitedTooLong = waitingSince.has_value() && (int) (now - *waitingSince) >= meetingTimeoutMilliseconds;

            if (bothPaused || hasEnded (children[0]) || hasEnded (children[1]) || waitedTooLong)
            {
                // Neither writes while paused: what they wrote is all there to read.
                for (auto& child : children)
                    readAvailable (child);

                // If both paused but one had already printed the closing text, that run was past
                // its end before the other arrived, so the runs did not meet.
                outcome.met = bothPaused && ! children[0].text.toString().contains (closingText)
                              && ! children[1].text.toString().contains (closingText);
                meetingToCome = false;

                for (auto& child : children)
                    resume (child);
            }
        }

        auto timeout = remaining;

        if (meetingToCome && waitingSince.has_value())
            timeout = juce::jlimit (0, timeout, meetingTimeoutMilliseconds - (int) (now - *waitingSince));

        pollfd readable[2];

        // poll skips a negative descriptor, so an ended run's pipe is not watched.
        for (size_t i = 0; i < children.size(); ++i)
            readable[i] = { hasEnded (children[i]) ? -1 : children[i].output, POLLIN, 0 };

        ::poll (readable, 2, timeout);

        for (auto& child : children)
            readAvailable (child);
    }

    for (size_t i = 0; i < children.size(); ++i)
        outcome.results[i] = finish (children[i]);

    return outcome;
}
