#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <stdexcept>

// Whether a long operation on one file gives up for a stop or quit request: asked between its
// blocks once it has passed a size that takes a noticeable time. Anything shorter is finished,
// so a kit that has begun is finished unless one of its files would keep the window waiting.
class StopCheck
{
public:
    // Never gives up.
    StopCheck() = default;

    explicit StopCheck (std::function<bool()> stopRequested)
        : requested (std::move (stopRequested))
    {
    }

    // bytesDone: how much of the file the operation has gone through.
    bool operator() (juce::int64 bytesDone) const
    {
        return bytesDone >= interruptibleFrom && isRequested();
    }

    bool isRequested() const
    {
        return requested != nullptr && requested();
    }

    // What an operation that gave up throws: the kit in hand is abandoned.
    struct Interrupted : std::runtime_error
    {
        Interrupted() : std::runtime_error ("a long file operation was interrupted by the stop") {}
    };

    static constexpr juce::int64 interruptibleFrom = (juce::int64) 32 << 20;

private:
    std::function<bool()> requested;
};
