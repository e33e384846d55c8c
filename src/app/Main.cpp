#include "app/InstanceLock.h"
#include "app/MainComponent.h"

#include "model/SettingsValue.h"
#include "model/staticIDs.h"

#include <iostream>

class BeatloomApplication : public juce::JUCEApplication
{
public:
    BeatloomApplication() = default;

    ~BeatloomApplication() override
    {
        mainWindow = nullptr;
    }

    const juce::String getApplicationName() override    { return "Beatloom"; }
    const juce::String getApplicationVersion() override { return MainComponent::getVersionString(); }

    // The framework's own single-instance lock is one file in /var/tmp for every user, which
    // another user's instance holds and a stale copy can block; InstanceLock keeps one
    // instance per user instead.
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        if (! instanceLock.acquire())
        {
            std::cerr << "Beatloom is already running." << std::endl;
            quit();
            return;
        }

        auto window = std::make_unique<MainWindow> (getApplicationName());
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new MainComponent (getApplicationName(), window->appTree), true);
        window->setResizable (false, false);

        window->windowState = SettingsValue::toText (window->appTree.getProperty (iLastPosition));

        if (window->windowState.isEmpty())
        {
            window->windowState = window->getWindowStateAsString();
            window->appTree.setProperty (iLastPosition, window->windowState, nullptr);
        }

        window->restoreWindowStateFromString (window->windowState);
        window->placeAt ({ window->getX(), window->getY(), 1250, 725 });
        window->setVisible (true);

        mainWindow = std::move (window);
    }

    void shutdown() override
    {
        // Stopping the worker can take as long as the kit in hand; the window goes first.
        if (mainWindow != nullptr)
            mainWindow->setVisible (false);

        mainWindow = nullptr;
        instanceLock.release();
    }

    void anotherInstanceStarted (const juce::String&) override {}

    void systemRequestedQuit() override
    {
        quit();
    }

    class MainWindow : public juce::DocumentWindow,
                       private juce::Timer
    {
    public:
        explicit MainWindow (const juce::String& name)
            : juce::DocumentWindow (name,
                                    juce::LookAndFeel::getDefaultLookAndFeel()
                                        .findColour (juce::ResizableWindow::backgroundColourId),
                                    juce::DocumentWindow::allButtons)
        {
        }

        ~MainWindow() override = default;

        // A window manager that is short of CPU while it frames the new window can leave
        // it at the framework's minimum size or at another place; the placement is checked
        // for a short while after start and made again where it did not hold.
        void placeAt (juce::Rectangle<int> bounds)
        {
            placement = bounds;
            setBounds (placement);
            settleTicks = 0;
            heldTicks = 0;
            startTimer (100);
        }

        void closeButtonPressed() override
        {
            windowState = getWindowStateAsString();
            appTree.setProperty (iLastPosition, getWindowStateAsString(), nullptr);
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        juce::ValueTree appTree;
        juce::String windowState;

    private:
        void timerCallback() override
        {
            if (getBounds() == placement)
            {
                ++heldTicks;
            }
            else
            {
                heldTicks = 0;
                setBounds (placement);
            }

            if (heldTicks >= 5 || ++settleTicks >= 50)
                stopTimer();
        }

        juce::Rectangle<int> placement;
        int settleTicks = 0, heldTicks = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
    InstanceLock instanceLock;
};

START_JUCE_APPLICATION (BeatloomApplication)
