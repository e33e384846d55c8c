#include "engine/TreeAccess.h"

#include "model/MessageThreadCall.h"

#include <juce_events/juce_events.h>

void TreeAccess::run (const std::function<void()>& access)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        access();
        return;
    }

    if (MessageThreadCall::run (access))
        return;

    // Not run: the quit is posted or the worker has been asked to exit. Only the exit
    // request says that the message thread has stopped touching the tree.
    if (auto* thread = juce::Thread::getCurrentThread())
        while (! thread->threadShouldExit())
            juce::Thread::sleep (2);

    access();
}
