#include "engine/TreeAccess.h"

#include "model/MessageThreadCall.h"

void TreeAccess::run (const std::function<void()>& access)
{
    if (! MessageThreadCall::run (access))
        access();
}
