#include <gtest/gtest.h>

#include "writers/TemplateCache.h"
#include "support/TempFolder.h"

// A refused template (an archive that inflates past its cap, say) costs its full read
// once per run, not once per kit.
TEST (TemplateCache, aRefusalIsRememberedUntilTheFileChanges)
{
    const auto folder = TempFolder::create ("templatecache");
    const auto file = folder.getChildFile ("kit.xpm");
    ASSERT_TRUE (file.replaceWithText ("refused"));

    int parses = 0;
    const TemplateCache::Parser parser = [&parses] (const juce::File& f) -> std::unique_ptr<juce::XmlElement>
    {
        ++parses;
        return f.loadFileAsString() == "refused" ? nullptr : std::make_unique<juce::XmlElement> ("MPCVObject");
    };

    TemplateCache::clear();
    EXPECT_EQ (TemplateCache::load (file, parser), nullptr);
    EXPECT_EQ (TemplateCache::load (file, parser), nullptr);
    EXPECT_EQ (parses, 1);

    ASSERT_TRUE (file.replaceWithText ("mended"));
    EXPECT_NE (TemplateCache::load (file, parser), nullptr);
    EXPECT_NE (TemplateCache::load (file, parser), nullptr);
    EXPECT_EQ (parses, 2);

    TemplateCache::clear();
    folder.deleteRecursively();
}
