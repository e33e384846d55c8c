/*
 * Manages template files per target format. One radio button per target switches the visible
 * title, template name, mode button and the file list's folder and wildcard, with the button texts
 * taken from targets and the folder, node and extension from TemplateFormats::all at the same
 * index. Template nodes under the preset's iTemplates child drive the mode texts and names through
 * a ValueTree listener, and a mode picked from a popup menu is written back there and saved.
 * Dropped files are sorted by format into their folders, with a question before a replacement, and
 * Live racks are checked and rewritten instead of copied.
 */
#include "panels/processing/TemplateImporter.h"

#include "app/HeaderLabel.h"
#include "app/MasterLf.h"
#include "app/PageFrame.h"
#include "model/SafeXml.h"
#include "model/SettingsValue.h"
#include "model/TemplateFormats.h"
#include "model/staticIDs.h"

const juce::String TemplateImporter::notValidLiveText { "Not a Valid Live Template" };
const juce::String TemplateImporter::fewPadsText { "Live preset has Less than 16 Pads" };
const juce::String TemplateImporter::liveWriteFailedText { "Live template Write Failed" };
const juce::String TemplateImporter::copyFailedText { "Template Import Failed: " };
const juce::String TemplateImporter::noTemplateText { "NO TEMPLATE: drop one here" };

namespace
{
    // Index of the Live entry, matching "ABLETON LIVE" at index 1 of targets; storeTemplate sends
    // only this target through importLiveRack.
    constexpr int liveTarget = 1;
    constexpr int targetGroup = 1;
    constexpr int numBranches = 16;

    struct Target
    {
        const char* buttonText;
        const char* title;
    };

    // Indexed like targetButtons, formatTitles and TemplateFormats::all, so that button i and
    // title i belong to the format whose folder, node and extension are at index i.
    const Target targets[TemplateImporter::numTargets] = {
        { "MPC", "AKAI MPC" },
        { "ABLETON LIVE", "ABLETON LIVE" },
        { "SPEEDRUM", "APISONIC LABS SPEEDRUM" },
        { "TAL-DRUM", "TAL-DRUM" },
        { "SITALA", "SITALA" },
    };

    const char* const singleTooltip = "Double Click a file in the File list to set the preset used for single mode";
    const char* const modeTooltip = "SINGLE MODE: uses the above template for this Export type, CYCLE will cycle through all templates as the creation progresses & RANDOM will use a random Preset each time.";

    // Maps a template node's type to its target index by comparing with each format's node
    // identifier; -1 for any other node, which the callers then leave alone.
    int targetOfNode (const juce::Identifier& type)
    {
        for (int i = 0; i < TemplateImporter::numTargets; ++i)
            if (type == TemplateFormats::all[i].node)
                return i;

        return -1;
    }

    // Tag names match without case; a null parent gives null, so lookups can be chained without
    // checks in between.
    juce::XmlElement* firstChildNamed (juce::XmlElement* parent, juce::StringRef name)
    {
        if (parent != nullptr)
            for (auto* child : parent->getChildIterator())
                if (child->getTagName().equalsIgnoreCase (name))
                    return child;

        return nullptr;
    }

    // Text nodes are skipped, so only real branch elements count towards the sixteen pads; a null
    // parent gives an empty array.
    juce::Array<juce::XmlElement*> childElements (juce::XmlElement* parent)
    {
        juce::Array<juce::XmlElement*> elements;

        if (parent != nullptr)
            for (auto* child : parent->getChildIterator())
                if (! child->isTextElement())
                    elements.add (child);

        return elements;
    }
}

TemplateImporter::TemplateImporter (juce::ValueTree appTree, MasterLf& masterLf)
    : appData (appTree),
      lf (masterLf)
{
    // The FileOps object gives both the templates root folder and the confirm dialog used when a
    // drop would replace a file.
    fileOps = std::make_shared<FileOps> (appData, lf);
    templatesFolder = fileOps->templatesFolder;

    // Listening on this node also reports property changes in its child nodes, which is how each
    // format's mode and name reach the screen.
    templatesTree = appData.getChildWithName (iPreset).getChildWithName (iTemplates);
    templatesTree.addListener (this);

    setupLabel (heading, "TEMPLATES", 1, 1, false);
    setupLabel (singleCaption, "SINGLE TEMPLATE", 0, 0, true);
    setupLabel (modeCaption, "TEMPLATE MODE", 0, 0, true);

    for (int i = 0; i < numTargets; ++i)
        setupLabel (formatTitles[(size_t) i], targets[i].title, 0, 0, true);

    for (int i = 0; i < numTargets; ++i)
    {
        auto& label = templateNames[(size_t) i];
        setupLabel (label, {}, 1, 1, false);
        label->setTooltip (singleTooltip);
    }

    for (int i = 0; i < numTargets; ++i)
        setupTextButton (targetButtons[(size_t) i], targets[i].buttonText, i);

    for (int i = 0; i < numTargets; ++i)
    {
        setupTextButton2 (modeButtons[(size_t) i], {}, i);
        modeButtons[(size_t) i].setTooltip (modeTooltip);
    }

    singleCaption->setTooltip (singleTooltip);

    // The captions' 115 pixels hold "SINGLE TEMPLATE" whole only a size below the usual 14.
    singleCaption->fontHeight = modeCaption->fontHeight = 12.0f;

    // Made before any target is shown, because runPanels and selectTarget use fileBox; its first
    // wildcard is the default "*.*" until runPanels sets the format's own.
    fileBox = std::make_unique<NuFileBox> (appData, templatesFolder, lf, wildcard, fileOps, "TEMPLATES");
    fileBox->mode = 3;
    addAndMakeVisible (*fileBox);
    fileBox->showExtension = true;
    fileBox->allowSave = false;

    // The synchronous click reaches buttonClicked with idx 0, which equals the starting
    // currentTarget and returns early, so nothing is scanned here.
    targetButtons[0].setToggleState (true, juce::sendNotificationSync);

    for (auto child : templatesTree)
        setModeButtons (child);

    // Shows target 0 and scans its folder, which the toggle above does not do.
    runPanels();
}

TemplateImporter::~TemplateImporter()
{
    templatesTree.removeListener (this);

    for (auto& button : targetButtons)
        button.removeListener (this);

    for (auto& button : modeButtons)
        button.removeListener (this);
}

void TemplateImporter::setupLabel (std::shared_ptr<HeaderLabel>& label, juce::String text, int fill, int border,
                                   bool bottomLine)
{
    label = std::make_shared<HeaderLabel> (lf);
    addAndMakeVisible (*label);
    label->justify = HeaderLabel::justifyLeft;
    label->backgroundStyle = 4;
    label->textStyle = 4;
    label->fill = fill != 0;
    label->border = border != 0;
    label->text = text;
    label->bottomLine = bottomLine;
}

void TemplateImporter::setupTextButton (juce::TextButton& button, juce::String text, int idx)
{
    setupTextButton2 (button, text, idx);
    // Only target buttons get radio group 1; buttonClicked tells them from mode buttons, whose
    // group stays 0, by this id.
    button.setRadioGroupId (targetGroup);
}

void TemplateImporter::setupTextButton2 (juce::TextButton& button, juce::String text, int idx)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.setClickingTogglesState (true);
    button.addListener (this);
    // The index is kept as a string property and read back with SettingsValue::toInt in
    // buttonClicked.
    button.getProperties().set ("idx", juce::String (idx));
}

juce::File TemplateImporter::formatFolder (int target) const
{
    return templatesFolder.getChildFile (TemplateFormats::all[target].folder.toString());
}

void TemplateImporter::paint (juce::Graphics& g)
{
    PageFrame::paint (g, *this, lf);
}

void TemplateImporter::resized()
{
    const auto w = getWidth();

    heading->setBounds (20, 20, w - 40, 20);

    for (int i = 0; i < numTargets; ++i)
    {
        const auto index = (size_t) i;
        // Every target's title, name and mode button share one place, since runPanels leaves only
        // the current target's set visible.
        formatTitles[index]->setBounds (140, 60, w - 170, i == 0 ? 30 : 25);
        // Target buttons stack 40 pixels apart: button 4 sits at y 146 + 160 = 306.
        targetButtons[index].setBounds (20, 146 + 40 * i, 100, 25);
        templateNames[index]->setBounds (275, 480, 277, 27);
        modeButtons[index].setBounds (275, 520, 140, 27);
    }

    fileBox->setBounds (135, 98, w - 160, 380);
    singleCaption->setBounds (145, 480, 115, 25);
    modeCaption->setBounds (145, 520, 115, 25);
}

void TemplateImporter::buttonClicked (juce::Button* button)
{
    const auto idx = SettingsValue::toInt (button->getProperties()["idx"]);

    // Clicking the target already shown does nothing; any other index is clamped into range before
    // the page switches to it.
    if (button->getRadioGroupId() == targetGroup)
    {
        if (idx == currentTarget)
            return;

        currentTarget = juce::jlimit (0, numTargets - 1, idx);
        runPanels();
        return;
    }

    // A mode button lights only for the click that opens its menu.
    if (button->getToggleState())
    {
        // The button is switched off without notification so the next click toggles it on again
        // and opens the menu once more.
        action (idx);
        button->setToggleState (false, juce::dontSendNotification);
    }
}

void TemplateImporter::action (int target)
{
    menuTarget = target;

    juce::PopupMenu menu;
    menu.addItem (1, "Single Template");
    menu.addItem (2, "Cycle Mode");
    menu.addItem (3, "Random Mode");

    // The SafePointer lets a menu answered after the page is gone do nothing; the target travels
    // in the lambda, not in a member.
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [safeThis = juce::Component::SafePointer<TemplateImporter> (this), target] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->setMode (target, result);
                        });
}

void TemplateImporter::setMode (int target, int chosenMode)
{
    // A result of 0 means the menu was dismissed, so the stored mode is kept.
    if (chosenMode == 0 || ! juce::isPositiveAndBelow (target, numTargets))
        return;

    auto node = templatesTree.getChildWithName (TemplateFormats::all[target].node);

    // Setting the property calls valueTreePropertyChanged, which relabels the target's mode
    // button; a format without a node gets no mode but still triggers a save.
    if (node.isValid())
        node.setProperty (iMode, chosenMode, nullptr);

    lf.save();
}

void TemplateImporter::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    setModeButtons (node);
}

void TemplateImporter::showTemplateName (const juce::ValueTree& node)
{
    // Nodes that belong to no format are ignored.
    const auto target = targetOfNode (node.getType());

    if (target < 0)
        return;

    const auto name = SettingsValue::toText (node.getProperty (iName));
    templateNames[(size_t) target]->text = name.isNotEmpty() ? name : noTemplateText;
}

void TemplateImporter::setModeButtons (juce::ValueTree& node)
{
    juce::String text;

    // A missing mode, or a value other than 1, 2 or 3, leaves the button without text.
    if (node.hasProperty (iMode))
    {
        switch (SettingsValue::toInt (node.getProperty (iMode)))
        {
            case 1: text = "SINGLE TEMPLATE"; break;
            case 2: text = "CYCLE TEMPLATES"; break;
            case 3: text = "RANDOM TEMPLATE"; break;
            default: break;
        }
    }

    const auto target = targetOfNode (node.getType());

    if (target >= 0)
        modeButtons[(size_t) target].setButtonText (text);

    // Any property change of the node also refreshes its template name, so a preset load updates
    // both.
    showTemplateName (node);
}

void TemplateImporter::runPanels()
{
    // All targets are hidden first so only one set of overlapping controls is ever on screen.
    for (int i = 0; i < numTargets; ++i)
    {
        templateNames[(size_t) i]->setVisible (false);
        modeButtons[(size_t) i].setVisible (false);
        formatTitles[(size_t) i]->setVisible (false);
    }

    const auto index = (size_t) currentTarget;
    targetFolder = formatFolder (currentTarget);
    templateNames[index]->setVisible (true);
    modeButtons[index].setVisible (true);
    formatTitles[index]->setVisible (true);
    // With an extension "ext" the list shows "*.ext" files from the target's folder.
    wildcard = "*." + TemplateFormats::all[currentTarget].extension;

    fileBox->wildcard = wildcard;
    fileBox->scan (targetFolder);
    fileBox->table.updateContent();
    fileBox->repaint();
}

// Every drag is accepted; importFile filters out folders and files of no known format.
bool TemplateImporter::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void TemplateImporter::fileDragEnter (const juce::StringArray&, int, int)
{
    // Half transparency marks the page as a drop target while files are over it.
    setAlpha (0.5f);
}

void TemplateImporter::fileDragExit (const juce::StringArray&)
{
    setAlpha (1.0f);
}

void TemplateImporter::filesDropped (const juce::StringArray& files, int, int)
{
    setAlpha (1.0f);

    // Paths that yield an empty File are skipped; each remaining file is imported on its own, so
    // one failure does not stop the others.
    for (const auto& path : files)
        if (const auto file = SettingsValue::toFile (path); file != juce::File())
            importFile (file);

    // Rescans whatever folder the list shows after selectTarget may have switched it, so stored
    // templates appear at once.
    fileBox->scan (fileBox->folder);
    fileBox->table.updateContent();
    repaint();
}

void TemplateImporter::importFile (const juce::File& file)
{
    // A folder named like a template is no template.
    if (file.isDirectory())
        return;

    // -1 means the file matches no template format, and it is ignored.
    const auto target = TemplateFormats::indexOf (file);

    if (target < 0)
        return;

    const auto destination = formatFolder (target).getChildFile (file.getFileName());

    // A template dropped from its own folder is already stored.
    if (destination == file)
        return;

    if (! destination.existsAsFile())
    {
        storeTemplate (file, target, destination);
        return;
    }

    // An existing template is replaced only after confirmation; the callback rescans the list
    // itself, because it may run after filesDropped has already rescanned.
    fileOps->confirm ("Replace the template " + file.getFileName() + "?",
                      [safeThis = juce::Component::SafePointer<TemplateImporter> (this), file, target, destination]
                      {
                          if (safeThis == nullptr)
                              return;

                          safeThis->storeTemplate (file, target, destination);
                          safeThis->fileBox->scan (safeThis->fileBox->folder);
                          safeThis->fileBox->table.updateContent();
                      });
}

void TemplateImporter::storeTemplate (const juce::File& file, int target, const juce::File& destination)
{
    // Live racks are never copied as they are; they go through the check and renumbering below.
    if (target == liveTarget)
    {
        importLiveRack (file, destination);
        return;
    }

    // The copy replaces an old template of that name only once it is complete.
    if (utilities::copyFileReplacing (file, destination))
        fileBox->adoptTemplate (destination);
    else
        lf.sendMessage (copyFailedText + file.getFileName());

    // Switches the page to the format just stored, even when the copy failed, so the user sees
    // that format's folder.
    selectTarget (target);
}

void TemplateImporter::importLiveRack (const juce::File& file, const juce::File& destination)
{
    // Checked and rewritten in memory: nothing is written beside the template, and an old
    // template of that name is replaced only by a complete new one.
    const auto rack = SafeXml::parse (utilities::ungzipToString (file, maxRackBytes));

    // Unreadable or non-gzip input, invalid XML, or a root other than an Ableton element all give
    // the same message.
    if (rack == nullptr || ! rack->getTagName().equalsIgnoreCase ("Ableton"))
    {
        lf.sendMessage (notValidLiveText);
        return;
    }

    // A rack without GroupDevicePreset or BranchPresets yields no branches and ends in the "fewer
    // than 16 pads" message, not "not valid".
    const auto branches = childElements (firstChildNamed (firstChildNamed (rack.get(), "GroupDevicePreset"),
                                                          "BranchPresets"));

    if (branches.size() < numBranches)
    {
        lf.sendMessage (fewPadsText);
        return;
    }

    // The first sixteen branches get Ids 0 to 15 in document order; any further branches keep
    // their own Ids.
    for (int i = 0; i < numBranches; ++i)
        branches[i]->setAttribute ("Id", i);

    // The write counts as done only when the gzip write succeeds and the file is there afterwards.
    if (utilities::gzipStringToFile (rack->toString(), destination) && destination.existsAsFile())
    {
        fileBox->adoptTemplate (destination);
        selectTarget (liveTarget);
    }
    else
        lf.sendMessage (liveWriteFailedText);
}

void TemplateImporter::selectTarget (int target)
{
    // The synchronous click goes through buttonClicked, so a different target is shown and
    // scanned; when the target is already current the caller's rescan shows the new file.
    targetButtons[(size_t) target].setToggleState (true, juce::sendNotificationSync);
}
