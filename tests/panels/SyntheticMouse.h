#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A mouse event on the component as the framework delivers one, for calling its handlers directly.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods = {},
                                    juce::Time time = juce::Time::getCurrentTime())
{
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, time, {}, time, 1, false };
}
