#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dragging a slot widget onto another to move its folder: the drag carries the source's class
// name, and a target acts only on its own kind.
class SlotDrag
{
public:
    // Starts a drag in the nearest enclosing container, unless one is already running.
    static void start (juce::Component& source, const char* description);

    // The dragged widget when it is of the target's own kind, else null.
    template <typename Widget>
    static Widget* sourceOf (const juce::DragAndDropTarget::SourceDetails& details, const char* description)
    {
        if (details.description.toString() != description)
            return nullptr;

        return dynamic_cast<Widget*> (details.sourceComponent.get());
    }
};
