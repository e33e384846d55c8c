/*
 * Writes a held preset's tree to a temporary file beside its target, as plain XML text or gzipped.
 * It then hands the tree back to the template cache it came from. target() tells which file a
 * reported save may put in place.
 */
#include "writers/HeldSave.h"

#include "model/XmlText.h"
#include "model/utilities.h"
#include "writers/TemplateCache.h"

void HeldSave::Document::write()
{
    if (xml == nullptr)
        return;

    // With no target nothing is written, but the tree is still given back and released below.
    if (const auto text = target != juce::File() ? XmlText::document (*xml) : std::nullopt)
    {
        utilities::makeFolderOf (target);

        if (encoding == WriterContract::Encoding::text)
        {
            written = utilities::writeBeside (target, text->data(), text->size(), &failure);
        }
        else
        {
            juce::MemoryInputStream input (text->data(), text->size(), false);

            if (const auto compressed = utilities::gzipped (input))
                written = utilities::writeBeside (target, compressed->getData(), compressed->getSize(), &failure);
        }
    }

    if (templateFile != juce::File())
        TemplateCache::giveBack (templateFile, std::move (xml));

    xml.reset();
}

juce::File HeldSave::target() const
{
    // A preset without a folder to go to cannot land.
    if (! exported.has_value() || ! exported->written || ! exported->target.getParentDirectory().isDirectory())
        return {};

    return exported->target;
}
