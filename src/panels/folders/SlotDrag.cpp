/*
 * Starts a drag that carries the description, but never while a drag is already running.
 */
#include "panels/folders/SlotDrag.h"

void SlotDrag::start (juce::Component& source, const char* description)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&source);

    if (container != nullptr && ! container->isDragAndDropActive())
        container->startDragging (description, &source);
}
