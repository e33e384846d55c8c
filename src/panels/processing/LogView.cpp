/*
 * Shows a growing text log as wrapped rows with its own scrolling. Text is kept three ways in
 * step: lines (the log split at newlines, the last one still open), rows (those lines wrapped to
 * the current width) and rowsPerLine (how many rows each line took). This lets the open line be
 * rewrapped and the oldest lines dropped without wrapping everything. Appends only schedule work;
 * a timer then updates the scroll bar and repaints. followEnd keeps the view on the newest rows
 * until the user scrolls away.
 */
#include "panels/processing/LogView.h"

#include "app/ContextMenu.h"

#include <cmath>
#include <limits>

namespace
{
    // Also taken off the wrap width, so text is wrapped short of the bar.
    constexpr int scrollBarWidth = 12;

    // One notch of a mouse wheel arrives as this delta; a notch moves a few rows and a
    // touchpad's finer steps proportionally fewer.
    constexpr float wheelNotch = 50.0f / 256.0f;
    constexpr float rowsPerNotch = 3.0f;
}

LogView::LogView()
{
    // Focus lets keyPressed receive the copy and navigation keys.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (scrollBar);
    scrollBar.setAutoHide (true);
    scrollBar.addListener (this);
}

LogView::~LogView()
{
    scrollBar.removeListener (this);
}

void LogView::clear()
{
    // One open empty line with its one row keeps all three containers non-empty, so back() is
    // always valid.
    lines = { juce::String() };
    rowsPerLine = { 1 };
    rows = { juce::String() };
    firstRow = 0;
    followEnd = true;
    wheelEnd = 0;
    scheduleRepaint();
}

void LogView::append (const juce::String& text)
{
    // Normalised so a CRLF line end gives one break, not a break plus a stray carriage return.
    const auto normalised = text.replace ("\r\n", "\n");
    int from = 0;

    for (;;)
    {
        const auto lineEnd = normalised.indexOfChar (from, '\n');
        const auto piece = lineEnd < 0 ? normalised.substring (from) : normalised.substring (from, lineEnd);

        if (piece.isNotEmpty())
        {
            // A piece extends the open line; e.g. appending "ab" and then "c\nd" gives the lines
            // "abc" and "d", with the first rewrapped each time.
            lines.back() += piece;
            rewrapLastLine();
        }

        if (lineEnd < 0)
            break;

        // A newline closes the open line and starts an empty one with one empty row, so the three
        // containers grow together.
        lines.emplace_back();
        rowsPerLine.push_back (1);
        rows.emplace_back();
        from = lineEnd + 1;
    }

    // Trimmed once after the whole text, however many lines it added.
    dropOldestLines();
    scheduleRepaint();
}

juce::String LogView::getText() const
{
    // No byte limit, so the whole log is joined.
    return clipboardText (std::numeric_limits<size_t>::max()).text;
}

void LogView::rewrapLastLine()
{
    // Removes the open line's old rows from the end of rows and wraps it afresh; this works only
    // because it is always the last line.
    rows.erase (rows.end() - rowsPerLine.back(), rows.end());
    const auto before = rows.size();
    wrapInto (lines.back(), rows);
    rowsPerLine.back() = (int) (rows.size() - before);
}

void LogView::wrapInto (const juce::String& line, std::deque<juce::String>& target) const
{
    const auto width = wrapWidth();
    juce::Array<int> glyphs;
    juce::Array<float> offsets;

    if (line.isNotEmpty() && width > 0.0f)
        font.getGlyphPositions (line, glyphs, offsets);

    // One glyph per character is what the breaking below relies on; anything else stays one row.
    if (offsets.size() != line.length() + 1)
    {
        target.push_back (line);
        return;
    }

    int start = 0, lastSpace = -1;
    const auto length = line.length();

    for (int i = 0; i < length; ++i)
    {
        if (line[i] == ' ')
            lastSpace = i;

        // A row keeps growing while the width from its start to the end of character i fits; a
        // row's first character always stays, so each row holds at least one.
        if (offsets[i + 1] - offsets[start] <= width || i == start)
            continue;

        // Breaks after the last space in the row, keeping that space at the row's end, or mid-word
        // at i when there is none; e.g. with room for 10 characters, "hello world again" breaks
        // after "hello ".
        const auto end = lastSpace > start ? lastSpace + 1 : i;
        target.push_back (line.substring (start, end));
        start = end;
        lastSpace = -1;
    }

    // The rest, possibly empty, is the last row, so an empty line still takes one row.
    target.push_back (line.substring (start));
}

void LogView::dropOldestLines()
{
    while (lines.size() > maxLines)
    {
        const auto dropped = rowsPerLine.front();
        rows.erase (rows.begin(), rows.begin() + dropped);
        lines.pop_front();
        rowsPerLine.pop_front();
        // The top row moves up by the dropped rows, clamped at 0, and wheelEnd moves with it
        // without going below 0.
        firstRow = juce::jmax (0, firstRow - dropped);
        wheelEnd -= juce::jmin (wheelEnd, (size_t) dropped);
    }
}

int LogView::visibleRows() const
{
    // One pixel of spacing below each row's font height.
    const auto rowHeight = (int) std::ceil (font.getHeight()) + 1;
    return juce::jmax (1, (getHeight() - 2 * margin) / rowHeight);
}

float LogView::wrapWidth() const
{
    return (float) (getWidth() - 2 * margin - scrollBarWidth);
}

void LogView::updateScrollBar()
{
    const auto total = (int) rows.size();
    const auto visible = visibleRows();

    // While following, the top row is set so that the last rows fill the view.
    if (followEnd)
        firstRow = juce::jmax (0, total - visible);

    // Clamped so the top row always names an existing row.
    firstRow = juce::jlimit (0, juce::jmax (0, total - 1), firstRow);
    // The limit is at least the visible count, so a short log gives a bar that cannot move.
    scrollBar.setRangeLimits (0.0, (double) juce::jmax (total, visible), juce::dontSendNotification);
    scrollBar.setCurrentRange ((double) firstRow, (double) visible, juce::dontSendNotification);
}

void LogView::scheduleRepaint()
{
    // Texts can arrive a thousand times a second; the box is redrawn at most 25 times.
    if (repaintPending)
        return;

    repaintPending = true;
    startTimer (repaintIntervalMs);
}

void LogView::timerCallback()
{
    // One shot: the next append starts the timer again.
    stopTimer();
    repaintPending = false;
    updateScrollBar();
    repaint();
}

void LogView::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::TextEditor::backgroundColourId);

    // A theme colour can be see-through; then what lies behind has to be drawn first.
    if (background.isOpaque() != isOpaque())
        setOpaque (background.isOpaque());

    g.fillAll (background);

    // The thumb wears the text's theme colour; a theme change repaints the view and then its bar.
    scrollBar.setColour (juce::ScrollBar::thumbColourId, findColour (juce::TextEditor::textColourId));

    const auto rowHeight = (int) std::ceil (font.getHeight()) + 1;
    const auto width = getWidth() - 2 * margin - scrollBarWidth;

    // Only whole rows: a cut one at the bottom would run into the frame.
    const auto last = juce::jmin ((int) rows.size(), firstRow + visibleRows());

    g.setFont (font);
    g.setColour (findColour (juce::TextEditor::textColourId));

    for (int row = firstRow, y = margin; row < last; ++row, y += rowHeight)
        g.drawText (rows[(size_t) row], margin, y, width + scrollBarWidth, rowHeight,
                    juce::Justification::centredLeft, false);

    g.setColour (findColour (juce::TextEditor::outlineColourId));
    g.drawRect (getLocalBounds(), 1);
}

void LogView::resized()
{
    scrollBar.setBounds (getWidth() - scrollBarWidth - 1, 1, scrollBarWidth, juce::jmax (0, getHeight() - 2));

    // Rows are wrapped for one width; a new width wraps everything again, once.
    rows.clear();

    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto before = rows.size();
        wrapInto (lines[i], rows);
        rowsPerLine[i] = (int) (rows.size() - before);
    }

    // Row counts change with the width, so a stored wheel end no longer matches the rows.
    wheelEnd = 0;
    updateScrollBar();
}

void LogView::scrollTo (int row)
{
    const auto total = (int) rows.size();
    const auto visible = visibleRows();

    // Clamped to the last full page; followEnd turns on whenever the bottom row is in view, so
    // scrolling back to the bottom resumes following.
    firstRow = juce::jlimit (0, juce::jmax (0, total - visible), row);
    followEnd = firstRow + visible >= total;
    updateScrollBar();
    repaint();
}

void LogView::followTheEnd()
{
    scrollTo ((int) rows.size());
}

void LogView::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // The bar learns of new rows only when the box is drawn: its bottom is the end.
    if (newRangeStart + bar->getCurrentRangeSize() >= bar->getMaximumRangeLimit())
        followTheEnd();
    else
        scrollTo (juce::roundToInt (newRangeStart));
}

void LogView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Scrolling down gives a negative deltaY and so a positive step; e.g. one notch down is
    // -wheelNotch, which gives 3 rows.
    auto step = juce::roundToInt (-wheel.deltaY / wheelNotch * rowsPerNotch);

    // A tiny touchpad delta still moves one row.
    if (step == 0 && wheel.deltaY != 0.0f)
        step = wheel.deltaY > 0.0f ? -1 : 1;

    // Scrolling up stops following and forgets the wheel end.
    if (step <= 0)
    {
        wheelEnd = 0;
        scrollTo (firstRow + step);
        return;
    }

    // A downward gesture fixes the end it heads for when it starts, or again after a pause longer
    // than wheelPauseMs. Rows arriving during the gesture do not push that end away, and reaching
    // it turns following on.
    if (wheelEnd == 0 || (event.eventTime - lastWheelDown).inMilliseconds() > wheelPauseMs)
        wheelEnd = rows.size();

    lastWheelDown = event.eventTime;

    if ((size_t) (firstRow + step + visibleRows()) >= wheelEnd)
        followTheEnd();
    else
        scrollTo (firstRow + step);
}

void LogView::mouseDown (const juce::MouseEvent& event)
{
    if (! ContextMenu::isRequest (event))
    {
        grabKeyboardFocus();
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (copyAllItem, "Copy All");
    juce::Component::SafePointer<LogView> safeThis (this);

    ContextMenu::show (menu, [safeThis] (int id)
    {
        if (safeThis != nullptr)
            safeThis->menuItemChosen (id);
    });
}

bool LogView::keyPressed (const juce::KeyPress& key)
{
    // Command-C copies, as the menu item does.
    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0))
    {
        menuItemChosen (copyAllItem);
        return true;
    }

    // A page move keeps one row of overlap.
    const auto page = juce::jmax (1, visibleRows() - 1);
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::homeKey)          scrollTo (0);
    else if (code == juce::KeyPress::endKey)      followTheEnd();
    else if (code == juce::KeyPress::pageUpKey)   scrollTo (firstRow - page);
    else if (code == juce::KeyPress::pageDownKey) scrollTo (firstRow + page);
    else if (code == juce::KeyPress::upKey)       scrollTo (firstRow - 1);
    else if (code == juce::KeyPress::downKey)     scrollTo (firstRow + 1);
    else                                          return false;

    return true;
}

LogView::ClipboardText LogView::clipboardText (size_t byteLimit) const
{
    const auto end = lines.size();
    auto begin = end;
    size_t bytes = 0;

    // Walks back from the newest line, adding lines while the byte budget holds; each line except
    // the newest also counts one byte for its joining newline.
    while (begin > 0)
    {
        const auto lineBytes = lines[begin - 1].getNumBytesAsUTF8() + (begin == end ? 0 : 1);

        if (bytes + lineBytes > byteLimit)
            break;

        bytes += lineBytes;
        --begin;
    }

    // Joined in one allocation: appending to a juce::String copies it each time.
    juce::StringArray kept;
    kept.ensureStorageAllocated ((int) (end - begin));

    for (auto i = begin; i < end; ++i)
        kept.add (lines[i]);

    ClipboardText result;
    result.text = kept.joinIntoString ("\n");
    // Tells the caller whether older lines were left out.
    result.whole = begin == 0;

    // A trailing empty line is only the place where the next text goes.
    result.lines = kept.size() - (kept.size() > 1 && kept[kept.size() - 1].isEmpty() ? 1 : 0);
    return result;
}

void LogView::menuItemChosen (int id)
{
    if (id != copyAllItem)
        return;

    // Uses the default byte limit; a partial copy is reported through onStatus.
    const auto copy = clipboardText();
    copyText (copy.text);

    if (! copy.whole && onStatus != nullptr)
        onStatus ("Copied the last " + juce::String (copy.lines) + " lines; the whole log is in log.txt");
}
