/*
 * Collects folders refused during a load, each with its reason, and turns them into one
 * status-line message. A single refusal gives a sentence; several are grouped by reason in a fixed
 * order and joined after "Not loaded: ". When the text is too long, the fitting version first
 * counts the items in each group. It then names them one by one while the line still fits, or, if
 * even counts are too long, swaps in brief reasons, longest part first. sendTo shows the fitting
 * text and passes the whole text along when the two differ.
 */
#include "panels/folders/RefusedFolders.h"

#include "app/MasterLf.h"

#include <algorithm>
#include <numeric>

namespace
{
    const char* const notLoaded = "Not loaded: ";
    const char* const noDirectAudio = "no .wav or .aif file directly inside";
}

void RefusedFolders::add (const juce::String& name, Reason reason)
{
    // Duplicates are kept: a name added twice is listed twice.
    refused.emplace_back (name, reason);
}

void RefusedFolders::tell (RefusedFolders* collector, const juce::String& name, Reason reason, MasterLf& lf)
{
    // With a collector the refusal waits to be sent with others; without one it is sent at once as
    // its own message.
    if (collector != nullptr)
    {
        collector->add (name, reason);
        return;
    }

    RefusedFolders one;
    one.add (name, reason);
    one.sendTo (lf);
}

void RefusedFolders::sendTo (MasterLf& lf) const
{
    const auto whole = message();
    const auto shown = message ([&lf] (const juce::String& text) { return lf.fitsStatusLine (text); });

    // When the fitted text differs from the whole, both go to sendShortened so the full text stays
    // available.
    if (shown == whole)
        lf.sendMessage (shown);
    else
        lf.sendShortened (shown, whole);
}

juce::String RefusedFolders::message() const
{
    if (refused.empty())
        return {};

    // One refusal gives a sentence, e.g. "Not loaded: Kicks holds no .wav or .aif file directly
    // inside".
    if (refused.size() == 1)
        return sentence (refused.front().first, refused.front().second);

    juce::StringArray parts;

    for (const auto& group : groups())
        parts.add (group.names.joinIntoString (", ") + ": " + groupReason (group.reason, group.names.size()));

    return line (parts);
}

juce::String RefusedFolders::message (const Fits& fits) const
{
    const auto whole = message();
    // A single already-loaded refusal is short fixed text that names no folder, so it is returned
    // whole without any fitting.
    const auto namesNoFolder = refused.size() == 1 && refused.front().second == Reason::alreadyLoaded;

    if (namesNoFolder || fits (whole))
        return whole;

    const auto all = groups();
    juce::StringArray parts;

    // The shortest named form counts the items: "2 folders hold no .wav or .aif file directly
    // inside".
    for (const auto& group : all)
        parts.add (part (group, 0));

    if (fits (line (parts)))
        nameAsFarAsFits (all, parts, fits);
    else
        shortenReasons (all, parts, fits);

    return line (parts);
}

void RefusedFolders::nameAsFarAsFits (const std::vector<Group>& all, juce::StringArray& parts, const Fits& fits)
{
    for (int i = 0; i < parts.size(); ++i)
    {
        const auto& group = all[(size_t) i];

        // For names A, B, C this tries "A and 2 more hold …", then "A, B and 1 more hold …"; the
        // first overflow restores the last fitting form and stops, leaving later groups counted.
        for (int named = 1; named <= group.names.size(); ++named)
        {
            const auto fewer = parts[i];
            parts.set (i, part (group, named));

            if (! fits (line (parts)))
            {
                parts.set (i, fewer);
                return;
            }
        }
    }
}

// The longest wording goes first, so that the short reasons keep their whole wording as long
// as the line holds them. With every reason in its fewest words the line is as short as it
// gets: it is shown even when it does not fit, since its start still shows and the tooltip
// holds the rest.
void RefusedFolders::shortenReasons (const std::vector<Group>& all, juce::StringArray& parts, const Fits& fits)
{
    std::vector<int> order (all.size());
    std::iota (order.begin(), order.end(), 0);
    // Stable sorting keeps the group order among parts of equal length.
    std::stable_sort (order.begin(), order.end(),
                      [&parts] (int a, int b) { return parts[a].length() > parts[b].length(); });

    for (const auto i : order)
    {
        // The brief form keeps the count: "2 folders: audio only in sub folders".
        parts.set (i, briefPart (all[(size_t) i]));

        if (fits (line (parts)))
            return;
    }
}

juce::String RefusedFolders::line (const juce::StringArray& parts)
{
    return notLoaded + parts.joinIntoString ("; ");
}

std::vector<RefusedFolders::Group> RefusedFolders::groups() const
{
    std::vector<Group> result;

    // Groups always come out in this order, whatever order the refusals arrived in; reasons with
    // no names give no group.
    for (const auto reason : { Reason::noAudio, Reason::audioInSubFolders, Reason::notAFolder, Reason::alreadyLoaded })
    {
        Group group { reason, {} };

        for (const auto& [name, why] : refused)
            if (why == reason)
                group.names.add (name);

        if (! group.names.isEmpty())
            result.push_back (std::move (group));
    }

    return result;
}

juce::String RefusedFolders::sentence (const juce::String& name, Reason reason)
{
    if (reason == Reason::alreadyLoaded)
        return "This Directory is already loaded";

    return notLoaded + name + " " + predicate (reason, 1);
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

    // Only the sub-folder reason reaches this text; one folder reads "its audio files", several
    // read "their audio files".
    return juce::String (noDirectAudio) + " (" + (count == 1 ? "its" : "their")
         + " audio files are in sub folders: drop those instead)";
}

juce::String RefusedFolders::briefReason (Reason reason, int count)
{
    switch (reason)
    {
        case Reason::noAudio:
            return "no .wav or .aif directly inside";
        case Reason::audioInSubFolders:
            return "audio only in sub folders";
        case Reason::alreadyLoaded:
        // These reasons have no shorter wording and keep their group wording.
        case Reason::notAFolder:
            break;
    }

    return groupReason (reason, count);
}

juce::String RefusedFolders::predicate (Reason reason, int count)
{
    const auto holds = reason == Reason::noAudio || reason == Reason::audioInSubFolders;
    // Audio reasons take "holds" or "hold", the others "is" or "are": one non-folder "is not a
    // folder", two "are not folders".
    const auto verb = holds ? (count == 1 ? "holds" : "hold") : (count == 1 ? "is" : "are");

    return juce::String (verb) + " " + groupReason (reason, count);
}

juce::String RefusedFolders::subject (const Group& group, int named)
{
    const auto count = group.names.size();

    if (named == 0)
    {
        // Refusals that are not folders are counted as items, the rest as folders: "1 item", "3
        // folders".
        const auto noun = group.reason == Reason::notAFolder ? "item" : "folder";
        return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
    }

    auto names = juce::StringArray (group.names.begin(), named).joinIntoString (", ");

    // Five names with two named read "A, B and 3 more".
    if (named < count)
        names << " and " << (count - named) << " more";

    return names;
}

juce::String RefusedFolders::part (const Group& group, int named)
{
    return subject (group, named) + " " + predicate (group.reason, group.names.size());
}

juce::String RefusedFolders::briefPart (const Group& group)
{
    return subject (group, 0) + ": " + briefReason (group.reason, group.names.size());
}
