#include "app/InstanceLock.h"
#include "app/MainComponent.h"
#include "app/QuitSignals.h"
#include "app/WindowPlacement.h"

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
        // Only another live instance stops a start; a lock that cannot be taken at all
        // (a read-only or odd home folder) must not keep the user out.
        switch (instanceLock.acquire())
        {
            case InstanceLock::Outcome::heldElsewhere:
                std::cerr << "Beatloom is already running." << std::endl;
                quit();
                return;

            case InstanceLock::Outcome::unavailable:
                std::cerr << "Beatloom: no single-instance lock (" << instanceLock.problem
                          << "); starting anyway." << std::endl;
                break;

            case InstanceLock::Outcome::acquired:
                break;
        }

        quitSignals = std::make_unique<QuitSignals> ([this]
        {
            if (mainWindow != nullptr)
                mainWindow->closeButtonPressed();
            else
                quit();
        });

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

        const auto restored = window->restoreWindowStateFromString (window->windowState);
        window->placeAt (startBounds (*window, restored));
        window->setVisible (true);

        mainWindow = std::move (window);
    }

    void shutdown() override
    {
        // Stopping the worker can take as long as the kit in hand; the window goes first.
        if (mainWindow != nullptr)
            mainWindow->setVisible (false);

        mainWindow = nullptr;
        quitSignals = nullptr;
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
        // for a short while after start and made again where it did not hold. Once the
        // user has had a mouse button down the place is the user's: only the size is mended.
        void placeAt (juce::Rectangle<int> bounds)
        {
            placement = bounds;
            setBounds (placement);
            settleTicks = 0;
            heldTicks = 0;
            movedByUser = false;
            startTimer (settleTickMs);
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
            // Asked of the X server, so a drag of the title bar, which the window manager
            // handles, is seen too. Ticks are short enough to catch a quick one.
            movedByUser = movedByUser || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();

            if (movedByUser)
                placement.setPosition (getPosition());

            if (getBounds() == placement)
            {
                ++heldTicks;
            }
            else
            {
                heldTicks = 0;
                setBounds (placement);
            }

            if (heldTicks * settleTickMs >= 500 || ++settleTicks * settleTickMs >= 5000)
                stopTimer();
        }

        static constexpr int settleTickMs = 20;

        juce::Rectangle<int> placement;
        int settleTicks = 0, heldTicks = 0;
        bool movedByUser = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    static juce::Rectangle<int> startBounds (const MainWindow& window, bool restored)
    {
        const juce::Rectangle<int> stored { window.getX(), window.getY(), 1250, 725 };
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        juce::Array<juce::Rectangle<int>> screens;

        for (const auto& display : displays.displays)
            screens.add (display.userArea);

        if (restored && WindowPlacement::titleBarReachable (stored, WindowPlacement::assumedTitleHeight, screens))
            return stored;

        const auto* main = displays.getPrimaryDisplay();
        return WindowPlacement::defaultBounds (main != nullptr ? main->userArea : juce::Rectangle<int>(),
                                               stored.getWidth(), stored.getHeight());
    }

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<QuitSignals> quitSignals;
    InstanceLock instanceLock;
};

START_JUCE_APPLICATION (BeatloomApplication)
