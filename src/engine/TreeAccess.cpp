#include "engine/TreeAccess.h"

#include <juce_events/juce_events.h>

bool TreeAccess::run (const std::function<void()>& access)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        access();
        return true;
    }

    auto* thread = juce::Thread::getCurrentThread();

    if (thread != nullptr && thread->threadShouldExit())
        return false;

    const juce::MessageManagerLock lock (thread);

    if (! lock.lockWasGained())
        return false;

    access();
    return true;
}
