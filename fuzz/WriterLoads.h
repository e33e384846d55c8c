#pragma once

#include "writers/TemplateCache.h"
#include "writers/WriterContract.h"

// A writer reads outside XML twice over: its template in create mode, through the template
// cache, and the preset being edited in edit mode, straight from disk. Both are tried on
// every input, each followed by the walk the writer makes over what it loaded.
template <typename Writer, typename AfterLoad>
void loadInBothModes (const juce::File& file, AfterLoad&& afterLoad)
{
    for (const auto mode : { WriterContract::createMode, WriterContract::editMode })
    {
        // The cache goes by size and time stamp, which two inputs may share.
        TemplateCache::clear();

        Writer writer;
        writer.contract.mode = mode;
        writer.contract.sourceFile = file;

        if (writer.load (file))
            afterLoad (writer);
    }
}
