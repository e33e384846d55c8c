/*
 * Adds path-aware behaviour to a header label. When the path is too wide, the shown text keeps its
 * end, starting at a folder boundary. Hovering puts the full text in the status line. A context
 * click opens a folder menu whose choice copies or reveals the path.
 */
#include "panels/processing/HeaderLabelMouse.h"

#include "app/MasterLf.h"
#include "app/ContextMenu.h"
#include "app/FolderReveal.h"
#include "panels/folders/FolderMenu.h"

HeaderLabelMouse::HeaderLabelMouse (MasterLf& lfToUse)
    : HeaderLabel (lfToUse), masterLf (lfToUse)
{
    // Failures to open the folder appear in the status line.
    opener.onFailure = [&lf = masterLf] (const juce::String& message) { lf.sendMessage (message); };
}

HeaderLabelMouse::~HeaderLabelMouse() = default;

juce::String HeaderLabelMouse::shownText() const
{
    // The end of a path tells folders apart; its start is what gets cut.
    const auto whole = text.toString();
    const auto limited = HeaderLabel::shownText();
    const auto available = (float) (getWidth() - 12);
    const juce::Font font (fontHeight);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions (whole, glyphs, offsets);

    // Falls back to the base class's text when that is empty or when the font gives anything other
    // than one position per character plus one for the end.
    if (limited.isEmpty() || offsets.size() != whole.length() + 1)
        return limited;

    const auto total = offsets.getLast();
    // first counts how many characters shorter the base text is; with 0 and a path that fits, the
    // whole path shows.
    auto first = whole.length() - limited.length();

    if (first == 0 && total <= available)
        return whole;

    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const auto room = available - font.getStringWidthFloat (ellipsis);

    // Moves the cut right until the remaining tail fits beside the ellipsis; offsets[first] is
    // where character first begins, so total minus it is the tail's width.
    while (first < whole.length() && total - offsets[first] > room)
        ++first;

    // A name cut in the middle reads like another folder.
    const auto separator = juce::File::getSeparatorChar();

    // A cut inside a name jumps on to the next separator, which stays in the text; e.g. cutting
    // "/music/drums/kicks" inside "drums" shows the ellipsis and then "/kicks". A separator at the
    // very end is not used.
    if (first > 0 && whole[first - 1] != separator)
        if (const auto next = whole.indexOfChar (first, separator); next >= 0 && next + 1 < whole.length())
            first = next;

    return ellipsis + whole.substring (first);
}

void HeaderLabelMouse::mouseEnter (const juce::MouseEvent&)
{
    masterLf.sendMessage (text.toString());
}

void HeaderLabelMouse::mouseExit (const juce::MouseEvent&)
{
    masterLf.clearMessage();
}

void HeaderLabelMouse::mouseDown (const juce::MouseEvent& event)
{
    if (ContextMenu::isRequest (event))
        runFolderMenu();
}

void HeaderLabelMouse::runFolderMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("FOLDER OPTIONS");
    menu.addSeparator();
    FolderMenu::addPathItems (menu);
    menu.addSeparator();

    juce::Component::SafePointer<HeaderLabelMouse> safeThis (this);

    // A SafePointer, because the menu answers later, when the label may already be deleted.
    ContextMenu::show (menu, [safeThis] (int id)
    {
        if (safeThis != nullptr)
            safeThis->folderMenuChosen (id);
    });
}

void HeaderLabelMouse::folderMenuChosen (int id)
{
    const auto path = text.toString();

    // A relative or empty text names nothing; juce::File would read it against "/".
    if (id <= 0 || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File folder (path);

    // Copies only a path that exists; showing the folder is left to FolderReveal.
    if (id == FolderMenu::copyPath && folder.exists())
        juce::SystemClipboard::copyTextToClipboard (folder.getFullPathName());
    else if (id == FolderMenu::openInBrowser)
        FolderReveal::show (opener, folder);
}
