#include "app/FixedSizeHints.h"
#include "app/InstanceLock.h"
#include "app/MainComponent.h"
#include "app/NativeWindowBounds.h"
#include "model/QuitSignals.h"
#include "app/WindowPlacement.h"

#include "model/SettingsValue.h"
#include "model/staticIDs.h"

#include <csignal>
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
        // Past a file-size limit a write then fails with an error the run reports; by default
        // the signal would end the program.
        std::signal (SIGXFSZ, SIG_IGN);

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
        window->setResizeLimits (MainWindow::width, MainWindow::height, MainWindow::width, MainWindow::height);

        window->windowState = SettingsValue::toText (window->appTree.getProperty (iLastPosition));

        if (window->windowState.isEmpty())
        {
            window->windowState = window->getWindowStateAsString();
            window->appTree.setProperty (iLastPosition, window->windowState, nullptr);
        }

        window->placeAt (startBounds (*window));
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

        // The content's size; the window cannot be given another.
        static constexpr int width = 1250, height = 725;

        void placeAt (juce::Rectangle<int> bounds)
        {
            placement.emplace (bounds);
            setBounds (bounds);
            startTimer (WindowPlacement::tickMs);
        }

        void closeButtonPressed() override
        {
            takePlaceOnScreen();
            windowState = getWindowStateAsString();
            appTree.setProperty (iLastPosition, getWindowStateAsString(), nullptr);
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

        juce::ValueTree appTree;
        juce::String windowState;

    private:
        // Every move or resize the framework makes replaces what the window manager was told
        // of the size, so it is told again.
        void moved() override
        {
            juce::DocumentWindow::moved();
            declareFixedSize();
        }

        void resized() override
        {
            juce::DocumentWindow::resized();
            declareFixedSize();
        }

        // The framework places the window again, without a call of moved() or resized(), when
        // it paints into a new buffer: at its first paint, and at the first after it has let
        // the old buffer go, which it does after three seconds without a paint.
        void paintOverChildren (juce::Graphics&) override
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (lastPaintMs == 0 || now - lastPaintMs > 1000)
                declareFixedSize();

            lastPaintMs = now;
        }

        void declareFixedSize()
        {
            if (const auto* peer = getPeer())
                FixedSizeHints::declare (*peer, width, height);
        }

        juce::uint32 lastPaintMs = 0;

        // A window manager that never sent word of the user's last move (or whose word has
        // not been read yet) would have the place before the move stored.
        void takePlaceOnScreen()
        {
            if (const auto* peer = getPeer())
                if (const auto onScreen = NativeWindowBounds::of (*peer))
                    if (onScreen->getPosition() != getPosition())
                        setTopLeftPosition (onScreen->getPosition());
        }

        void timerCallback() override
        {
            const auto* peer = getPeer();
            const auto framed = peer != nullptr && static_cast<bool> (peer->getFrameSizeIfPresent());

            // Asked of the X server, so that a drag of the title bar, which the window manager
            // handles, is seen too.
            const auto buttonDown = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();

            if (const auto bounds = placement->check (getBounds(), framed, buttonDown))
                setBounds (*bounds);

            if (placement->finished())
                stopTimer();
        }

        std::optional<WindowPlacement> placement;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    // The stored place when it can be read and the title bar is in reach there (the
    // framework's restore only keeps a corner of the window on screen), else the default.
    static juce::Rectangle<int> startBounds (MainWindow& window)
    {
        constexpr auto width = MainWindow::width, height = MainWindow::height;
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        juce::Array<juce::Rectangle<int>> screens;

        for (const auto& display : displays.displays)
            screens.add (display.userArea);

        // The stored x and y are the client area's. The framework's restore takes a stored
        // frame off them while the window manager has not framed the window yet, which
        // would move the window up and left by the frame at every start.
        if (const auto stored = WindowPlacement::storedBounds (window.windowState))
            if (WindowPlacement::titleBarReachable (stored->withSize (width, height), WindowPlacement::assumedTitleHeight, screens)
                 && window.restoreWindowStateFromString (window.windowState))
                return stored->withSize (width, height);

        const auto* main = displays.getPrimaryDisplay();
        return WindowPlacement::defaultBounds (main != nullptr ? main->userArea : juce::Rectangle<int>(), width, height);
    }

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<QuitSignals> quitSignals;
    InstanceLock instanceLock;
};

START_JUCE_APPLICATION (BeatloomApplication)
