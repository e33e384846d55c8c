#pragma once

#include <juce_core/juce_core.h>

#include <map>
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

    Names& of (const juce::File& folder);

private:
    std::map<juce::String, Names> folders;
};
