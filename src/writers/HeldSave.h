#pragma once

#include "model/NuLogger.h"
#include "writers/WriterContract.h"

#include <memory>
#include <optional>

// A writer's create-mode save while its kit holds it (see KitCommit): the lines the writer logs
// meanwhile, its preset written beside its target or kept as a tree for the kit's sync to
// write, and what the save came to.
struct HeldSave
{
    // A preset's tree, written to a temporary file beside its target: by the kit's sync when
    // its save is held, at once otherwise.
    struct Document
    {
        std::unique_ptr<juce::XmlElement> xml;
        juce::File target;
        juce::File templateFile; // where the tree goes back to once written, if anywhere
        WriterContract::Encoding encoding = WriterContract::Encoding::text;
        std::unique_ptr<juce::TemporaryFile> written; // empty when it could not be written
        juce::String failure;                          // then why, if known

        void write();
    };

    struct Export
    {
        juce::File target;
        bool written = false;
        juce::String outputName; // the kit's, which the next kit's naming replaces
        bool counted = false;    // the name starts with a counter
    };

    NuLogger::Lines lines;
    std::unique_ptr<juce::TemporaryFile> file; // the preset, written beside its target
    std::shared_ptr<Document> document;        // or its tree, for the kit's sync to write
    bool syncStarted = false;                  // a sync ahead has taken the file or document
    std::optional<Export> exported;            // once the writer has reported its save

    // The file the save puts in place once the kit has reached the disk; empty when there is
    // none.
    juce::File target() const;
};
