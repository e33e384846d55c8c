#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>

// The run's log box: texts are appended at the end, wrapped to the box's width once, and only
// the rows in view are drawn, so adding a line costs the same however full the box is. The
// view follows the end while it is scrolled to the bottom; scrolled up, it stays put until the
// end is reached again (scroll bar, wheel or keys). Right-click offers copying the whole text.
// Texts arrive while the engine waits for the message thread: an append wraps only its own
// line, and the box is drawn again on a timer, opaque when the theme allows, so that nothing
// behind it is drawn too.
class LogView : public juce::Component,
                private juce::ScrollBar::Listener,
                private juce::Timer
{
public:
    LogView();
    ~LogView() override;

    void clear();

    // Appends the text where the last one ended; a line end starts a new line.
    void append (const juce::String& text);

    juce::String getText() const;
    int getNumRows() const { return (int) rows.size(); }
    bool isFollowingEnd() const { return followEnd; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void menuItemChosen (int id);

    // What "Copy All" puts on the clipboard: the whole text when it fits the clipboard,
    // otherwise as many of the last lines as fit.
    struct ClipboardText
    {
        juce::String text;
        int lines = 0;
        bool whole = true;
    };

    ClipboardText clipboardText (size_t byteLimit = clipboardLimit) const;

    // Told what the view has to say (a copy that left lines out); set by the owner.
    std::function<void (const juce::String&)> onStatus;

    // Where "Copy All" puts its text.
    std::function<void (const juce::String&)> copyText { [] (const juce::String& text)
                                                         { juce::SystemClipboard::copyTextToClipboard (text); } };

    int getFirstRow() const { return firstRow; }
    int getVisibleRows() const { return visibleRows(); }

    static constexpr int copyAllItem = 1;

    // The framework's X11 clipboard refuses text of a million bytes or more.
    static constexpr size_t clipboardLimit = 999999;

    // The oldest lines go beyond this many; "log.txt" keeps everything.
    static constexpr size_t maxLines = 200000;

private:
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;
    void timerCallback() override;

    void rewrapLastLine();
    void wrapInto (const juce::String& line, std::deque<juce::String>& target) const;
    void dropOldestLines();
    void updateScrollBar();
    void scheduleRepaint();
    void scrollTo (int row);
    void followTheEnd();
    int visibleRows() const;
    float wrapWidth() const;

    juce::Font font { 14.0f };
    std::deque<juce::String> lines { juce::String() };
    std::deque<int> rowsPerLine { 1 };
    std::deque<juce::String> rows { juce::String() };
    juce::ScrollBar scrollBar { true };
    int firstRow = 0;
    bool followEnd = true;
    bool repaintPending = false;

    // A fast run adds rows faster than the wheel passes them, so the wheel turning down aims
    // at the end as it was when it began to turn; a pause of wheelPauseMs begins a new turn.
    size_t wheelEnd = 0;
    juce::Time lastWheelDown;

    static constexpr int margin = 4;
    static constexpr int repaintIntervalMs = 40;
    static constexpr int wheelPauseMs = 500;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogView)
};
