#pragma once

#include "app/MainComponent.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A main component started headless in a HOME of its own. The HOME comes first, so
// everything the component derives from it is the test's; the component goes before
// the framework shuts down.
class ShellFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        component.reset();
    }

    MainComponent& start()
    {
        component.reset();
        component = std::make_unique<MainComponent> ("Beatloom", windowTree);
        return *component;
    }

    void stop() { component.reset(); }

    juce::File appData() const { return home.getAppData(); }
    juce::File settingsFile() const { return appData().getChildFile ("Settings.xml"); }

    juce::String status() const { return component->infoDisplay->text.toString(); }

    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        return MessagePump::until (condition, timeoutMs);
    }

    static void flushMessages() { MessagePump::flush(); }

    TempHome home;
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::ValueTree windowTree;
    std::unique_ptr<MainComponent> component;
};
