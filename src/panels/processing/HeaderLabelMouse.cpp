#include "panels/processing/HeaderLabelMouse.h"

#include "app/MasterLf.h"
#include "app/ContextMenu.h"
#include "app/FolderReveal.h"
#include "panels/folders/FolderMenu.h"

HeaderLabelMouse::HeaderLabelMouse (MasterLf& lfToUse)
    : HeaderLabel (lfToUse), masterLf (lfToUse)
{
    opener.onFailure = [&lf = masterLf] (const juce::String& message) { lf.sendMessage (message); };
}

HeaderLabelMouse::~HeaderLabelMouse() = default;

void HeaderLabelMouse::paint (juce::Graphics& g)
{
    // A long path shows its end, which tells folders apart, rather than its start.
    const auto limit = maxChars;
    maxChars = juce::jmin (limit, charactersThatFit());
    HeaderLabel::paint (g);
    maxChars = limit;
}

int HeaderLabelMouse::charactersThatFit() const
{
    const auto shown = text.toString();
    const auto available = (float) (getWidth() - 12);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    juce::Font (fontHeight).getGlyphPositions (shown, glyphs, offsets);

    if (offsets.size() != shown.length() + 1)
        return shown.length();

    const auto total = offsets.getLast();
    int first = 0;

    while (first < shown.length() && total - offsets[first] > available)
        ++first;

    return shown.length() - first;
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

    if (id == FolderMenu::copyPath && folder.exists())
        juce::SystemClipboard::copyTextToClipboard (folder.getFullPathName());
    else if (id == FolderMenu::openInBrowser)
        FolderReveal::show (opener, folder);
}
