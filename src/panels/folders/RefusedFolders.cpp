#include "panels/folders/RefusedFolders.h"

#include "app/MasterLf.h"

namespace
{
    const char* const noDirectAudio = "no .wav or .aif file directly inside";
}

void RefusedFolders::add (const juce::String& name, Reason reason)
{
    refused.emplace_back (name, reason);
}

void RefusedFolders::tell (RefusedFolders* collector, const juce::String& name, Reason reason, MasterLf& lf)
{
    if (collector != nullptr)
    {
        collector->add (name, reason);
        return;
    }

    RefusedFolders one;
    one.add (name, reason);
    lf.sendMessage (one.message());
}

juce::String RefusedFolders::message() const
{
    if (refused.empty())
        return {};

    if (refused.size() == 1)
        return sentence (refused.front().first, refused.front().second);

    juce::StringArray groups;

    for (const auto reason : { Reason::noAudio, Reason::audioInSubFolders, Reason::notAFolder, Reason::alreadyLoaded })
    {
        juce::StringArray names;

        for (const auto& [name, why] : refused)
            if (why == reason)
                names.add (name);

        if (! names.isEmpty())
            groups.add (names.joinIntoString (", ") + ": " + groupReason (reason, names.size()));
    }

    return "Not loaded: " + groups.joinIntoString ("; ");
}

juce::String RefusedFolders::sentence (const juce::String& name, Reason reason)
{
    switch (reason)
    {
        case Reason::alreadyLoaded:
            return "This Directory is already loaded";
        case Reason::notAFolder:
            return "Not loaded: " + name + " is not a folder";
        case Reason::noAudio:
        case Reason::audioInSubFolders:
            break;
    }

    return "Not loaded: " + name + " holds " + noDirectAudio
         + (reason == Reason::audioInSubFolders ? " (its audio files are in sub folders: drop those instead)" : "");
}

juce::String RefusedFolders::groupReason (Reason reason, int count)
{
    switch (reason)
    {
        case Reason::alreadyLoaded:
            return "already loaded";
        case Reason::notAFolder:
            return count == 1 ? "not a folder" : "not folders";
        case Reason::noAudio:
            return noDirectAudio;
        case Reason::audioInSubFolders:
            break;
    }

    return juce::String (noDirectAudio) + " (" + (count == 1 ? "its" : "their")
         + " audio files are in sub folders: drop those instead)";
}
