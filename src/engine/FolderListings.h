#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <unordered_map>

// The entries of the folders samples are copied into, by case-folded name. Each folder is
// read once, when first asked for, and then kept up to date by its users as they hand out
// names: a kit folder a whole run shares may hold thousands of samples, and reading it for
// every kit would cost a run time growing with the square of its kits. One object serves
// one run, or a single writer; on one thread.
class FolderListings
{
public:
    using Names = std::unordered_map<juce::String, juce::File>;

    // Leftovers of killed runs (see TemporaryFiles) are removed from a folder as it is listed.
    Names& of (const juce::File& folder);

    // Removes the leftovers in a kit folder and in the folders of its samples, two levels below
    // it at most, the first time the run asks: the kits there are counted after that.
    void removeLeftovers (const juce::File& kitFolder);

private:
    std::map<juce::String, Names> folders;
    std::set<juce::String> swept;
};
