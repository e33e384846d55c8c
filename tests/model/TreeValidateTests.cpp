/*
 * Tests TreeValidate::checkAndBuildConfig, which takes a settings tree and the settings file,
 * against a complete line-by-line picture of the default tree. flatten turns any tree into one
 * line per node and per property in tree order, with each value's var type. expectedDefaultTree
 * writes the same picture by hand, so order, values and types are all compared. Each test starts
 * from the default tree or an altered copy, validates it in place and checks what is rebuilt,
 * appended, repaired or left alone, and whether the settings file is moved to its backup. The
 * fixture makes a folder with a unique name for each test.
 */
#include <gtest/gtest.h>

#include "model/SettingsFile.h"
#include "model/TreeValidate.h"
#include "support/HostileRanges.h"

namespace
{
    // One line per node and per property, in tree order: "path" or "path @name = value (form)".
    using Lines = std::vector<std::string>;

    // Names the var's stored type so that the text "1" and the integer 1 give different lines; int
    // and int64 both print as int.
    std::string form (const juce::var& value)
    {
        if (value.isString())  return "text";
        if (value.isDouble())  return "double";
        if (value.isInt() || value.isInt64())  return "int";
        if (value.isBool())  return "bool";
        return "other";
    }

    std::string propertyLine (const juce::String& path, const juce::String& name, const juce::var& value)
    {
        // The value is quoted so that an empty string still shows as "" rather than vanishing from
        // the line.
        return (path + " @" + name + " = \"" + value.toString() + "\" (" + form (value) + ")").toStdString();
    }

    // Writes the node's path, then its properties in stored order, then recurses into the children
    // in order. Siblings of the same type share a path, so repeated children such as the sixteen
    // FOLDER slots are told apart only by their position in the list.
    void flatten (const juce::ValueTree& node, const juce::String& parentPath, Lines& lines)
    {
        const auto path = parentPath.isEmpty() ? node.getType().toString()
                                               : parentPath + "/" + node.getType().toString();
        lines.push_back (path.toStdString());

        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            lines.push_back (propertyLine (path, name.toString(), node[name]));
        }

        for (const auto& child : node)
            flatten (child, path, lines);
    }

    Lines flatten (const juce::ValueTree& node)
    {
        Lines lines;
        // An empty parent path makes the root's own type the first path segment.
        flatten (node, {}, lines);
        return lines;
    }

    // Compares line by line first so a failure names the first differing index, then compares
    // lengths and shows the first surplus or missing line. ASSERT inside this helper ends only the
    // helper, not the calling test.
    void expectSameLines (const Lines& actual, const Lines& expected)
    {
        const auto common = std::min (actual.size(), expected.size());

        for (size_t i = 0; i < common; ++i)
            ASSERT_EQ (actual[i], expected[i]) << "at line " << i;

        ASSERT_EQ (actual.size(), expected.size()) << "first extra or missing line: "
                                                   << (actual.size() > common ? actual[common] : expected[common]);
    }

    using Properties = std::initializer_list<std::pair<const char*, juce::var>>;

    // Adds a node's path line followed by one line per property, in the order given, matching what
    // flatten writes.
    void addNode (Lines& lines, const juce::String& path, Properties properties)
    {
        lines.push_back (path.toStdString());

        for (const auto& [name, value] : properties)
            lines.push_back (propertyLine (path, name, value));
    }

    // Every value is text except the range bounds, which are the doubles 0.0 and 1.0. The line
    // order is the order validation is expected to build the nodes and properties in.
    Lines expectedDefaultTree()
    {
        Lines lines;

        addNode (lines, "APPDATA", { { "name", "Beatloom" }, { "lastPosition", "50 50 1250 765" },
                                     { "toolTipEnable", "1" }, { "loadPresetFolders", "0" },
                                     { "presetRefresh", "0" }, { "proccessingPanelId", "1" },
                                     { "blankMessage", "Ready" }, { "save", "1" },
                                     { "refreshFileCount", "0" }, { "currentPanel", "4" } });

        addNode (lines, "APPDATA/THEME", {});
        // A colour is hex text without leading zeros, so a zero alpha gives six digits here, as
        // 38383a shows.
        addNode (lines, "APPDATA/THEME/COLOURS",
                 { { "c_mainBackground", "ff42464b" }, { "c_panelBackground", "ff485360" },
                   { "c_folderBackground", "38383a" }, { "c_folderText", "fffffdfd" },
                   { "c_labelBackground", "ff2f2b2b" }, { "c_labelText", "ffffffff" },
                   { "c_labelText2", "ffffffff" }, { "c_border", "b8a19999" },
                   { "c_sliderThumb", "ffc6c6c6" }, { "c_sliderBack", "ff121111" },
                   { "c_sliderTrack", "ffb9b9b9" }, { "c_sliderScale", "ffd2d2d2" },
                   { "c_buttonOff", "ff323232" }, { "c_buttonOn", "fffffbfb" },
                   { "c_buttonTextOff", "fff8fbff" }, { "c_buttonTextOn", "ff000000" },
                   { "c_tableBack", "ff393c41" }, { "c_tableSelBack", "ffededed" },
                   { "c_tableSelected", "ff000000" }, { "c_tableText", "ffffffff" },
                   { "c_headerBackground", "ff313336" }, { "c_headerText", "ffdbdbdb" },
                   { "c_highlightFolder", "1bffffff" }, { "c_folderBorder", "1bffffff" } });

        addNode (lines, "APPDATA/PRESET", {});
        addNode (lines, "APPDATA/PRESET/OPTIONS",
                 { { "currentPanel", "0" }, { "mpcOutputPath", "" }, { "liveCollectionName", "Beatloom" },
                   { "padsTotal", "16" }, { "exportTotal", "5" }, { "mpcEnable", "1" },
                   { "liveEnable", "1" }, { "volEnable", "1" }, { "panEnable", "1" },
                   { "relEnable", "1" }, { "copySamples", "0" }, { "copySpeedrumSamples", "0" },
                   { "numericName", "1" }, { "randomName", "1" }, { "sourceDirectory", "" },
                   { "samEnable", "1" }, { "proccessingPanelId", "1" }, { "outputOverwrite", "0" },
                   { "outputPrepend", "_bl " }, { "speedrumEnable", "0" }, { "speedrumOutputPath", "" },
                   { "talDrumEnable", "0" }, { "talDrumOutputPath", "" }, { "copyTalDrumSamples", "0" },
                   { "sitalaEnable", "0" }, { "sitalaOutputPath", "" }, { "copySitalaSamples", "0" },
                   { "embedSitalaSamples", "0" } });

        addNode (lines, "APPDATA/PRESET/PARAMS", {});

        // Each of the three lists holds 16 ranges whose type is the list name plus its index, e.g.
        // PAN0 to PAN15.
        for (const juce::String type : { "PAN", "VOL", "REL" })
        {
            const auto path = "APPDATA/PRESET/PARAMS/" + type;
            addNode (lines, path, {});

            for (int i = 0; i < 16; ++i)
                addNode (lines, path + "/" + type + juce::String (i), { { "min", 0.0 }, { "max", 1.0 } });
        }

        addNode (lines, "APPDATA/PRESET/FOLDERS", { { "bytesDisplay", "" }, { "total", "" } });

        // Sixteen FOLDER slots, each with sixteen pad children, give 16 + 256 nodes below FOLDERS.
        for (int slot = 0; slot < 16; ++slot)
        {
            addNode (lines, "APPDATA/PRESET/FOLDERS/FOLDER", { { "name", "" }, { "path", "" }, { "total", "" },
                                                             { "totalBytes", "" }, { "bytesDisplay", "" } });

            for (int pad = 0; pad < 16; ++pad)
                addNode (lines, "APPDATA/PRESET/FOLDERS/FOLDER/pad", { { "val", "0" } });
        }

        addNode (lines, "APPDATA/PRESET/PADLABELS", {});

        // The label list has KICK at both the first and the fifth pad, so labels cannot be looked
        // up by text.
        for (auto* label : { "KICK", "SNARE", "HH CLOSED", "HH OPEN", "KICK", "CLAP", "RIM", "CYMBAL",
                             "TOM 1", "TOM 2", "TOM 3", "COW BELL", "PERC 1", "PERC 2", "FX 1", "FX 2" })
            addNode (lines, "APPDATA/PRESET/PADLABELS/pad", { { "val", label } });

        addNode (lines, "APPDATA/PRESET/TEMPLATES", {});
        addNode (lines, "APPDATA/PRESET/TEMPLATES/mpc", { { "name", "000 Default Template.xpm" }, { "mode", "1" } });
        addNode (lines, "APPDATA/PRESET/TEMPLATES/live", { { "name", "000 Default Template.adg" }, { "mode", "1" } });
        addNode (lines, "APPDATA/PRESET/TEMPLATES/speedrum", { { "name", "000 Default Template.speedkit" }, { "mode", "1" } });
        addNode (lines, "APPDATA/PRESET/TEMPLATES/talDrum", { { "name", "000 Default Template.taldrum" }, { "mode", "1" } });
        addNode (lines, "APPDATA/PRESET/TEMPLATES/Sitala", { { "name", "000 Default Template.sitala" }, { "mode", "1" } });

        addNode (lines, "APPDATA/OUTPUTS", {});
        addNode (lines, "APPDATA/OUTPUTS/outputMpc", { { "scaleVol", "1.0" }, { "scalePan", "1.0" }, { "scaleRel", "1.0" } });
        addNode (lines, "APPDATA/OUTPUTS/outputLive", { { "scaleVol", "1.0" }, { "scalePan", "1.0" }, { "scaleRel", "2000.0" } });
        addNode (lines, "APPDATA/OUTPUTS/outputSpeedrum", { { "scaleVol", "1.4" }, { "scalePan", "1.0" }, { "scaleRel", "2.0" } });
        addNode (lines, "APPDATA/OUTPUTS/outputTalDrum", { { "scaleVol", "1.0" }, { "scalePan", "1.0" }, { "scaleRel", "1.0" } });
        addNode (lines, "APPDATA/OUTPUTS/outputSitala", { { "scaleVol", "1.0" }, { "scalePan", "1.0" }, { "scaleRel", "1.0" } });

        return lines;
    }

    // Follows child types from the node. A missing type yields an invalid tree, and every further
    // step from an invalid tree stays invalid.
    juce::ValueTree nodeAt (juce::ValueTree node, const juce::StringArray& path)
    {
        for (const auto& type : path)
            node = node.getChildWithName (type);

        return node;
    }

    juce::StringArray propertyNames (const juce::ValueTree& node)
    {
        juce::StringArray names;

        for (int i = 0; i < node.getNumProperties(); ++i)
            names.add (node.getPropertyName (i).toString());

        return names;
    }

    // Child types joined by spaces, in order, so one string comparison checks both the set of
    // children and their order.
    juce::String childTypes (const juce::ValueTree& node)
    {
        juce::StringArray types;

        for (const auto& child : node)
            types.add (child.getType().toString());

        return types.joinIntoString (" ");
    }

    class TreeValidateTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override
        {
            folder.deleteRecursively();
        }

        // ValueTree handles share their data, so validating this copy of the handle changes the
        // caller's tree and any node handle already taken from it.
        juce::ValueTree validated (juce::ValueTree tree)
        {
            TreeValidate::checkAndBuildConfig (tree, settingsFile);
            return tree;
        }

        juce::ValueTree defaultTree()
        {
            // An empty, invalid tree is the input from which the whole default tree must be built.
            return validated ({});
        }

        // A fresh UUID in the name keeps repeated or parallel runs from sharing a settings file or
        // its backup.
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("TreeValidateTest-" + juce::Uuid().toString()) };
        juce::File settingsFile { folder.getChildFile ("Settings.xml") };
        juce::File backupFile { folder.getChildFile ("Settings.xml.bak") };
    };
}

TEST_F (TreeValidateTest, buildsEveryDefaultInOrderFromNothing)
{
    expectSameLines (flatten (defaultTree()), expectedDefaultTree());
    // With no settings file present, building the defaults must not make a backup either.
    EXPECT_FALSE (backupFile.exists());
}

TEST_F (TreeValidateTest, replacesANonSettingsTreeAndBacksUpTheFile)
{
    struct Case { const char* root; bool withPreset; };

    // A root of another type, or the right root without a PRESET child, does not count as
    // settings. It is replaced wholesale by the defaults, so the custom currentPanel and scaleVol
    // values are lost.
    for (const auto& c : { Case { "SETTINGS", true }, Case { "APPDATA", false } })
    {
        SCOPED_TRACE (juce::String (c.root) + (c.withPreset ? " with PRESET" : " without PRESET"));

        juce::ValueTree tree (c.root);
        tree.setProperty ("currentPanel", "2", nullptr);
        tree.appendChild (juce::ValueTree ("OUTPUTS", {}, { juce::ValueTree ("outputMpc", { { "scaleVol", "9.0" } }) }), nullptr);

        if (c.withPreset)
            tree.appendChild (juce::ValueTree ("PRESET"), nullptr);

        ASSERT_TRUE (settingsFile.replaceWithText ("the user's file"));
        // An existing backup checks that the user's file overwrites it rather than being kept
        // beside it.
        ASSERT_TRUE (backupFile.replaceWithText ("an older backup"));

        expectSameLines (flatten (validated (tree)), expectedDefaultTree());
        EXPECT_FALSE (settingsFile.exists());
        EXPECT_EQ (backupFile.loadFileAsString(), "the user's file");
    }
}

TEST_F (TreeValidateTest, aValidTreeLeavesTheFileAlone)
{
    auto tree = defaultTree();
    ASSERT_TRUE (settingsFile.replaceWithText ("kept"));

    // A tree already complete must neither back up nor touch the settings file.
    validated (tree);

    EXPECT_EQ (settingsFile.loadFileAsString(), "kept");
    EXPECT_FALSE (backupFile.exists());
}

TEST_F (TreeValidateTest, removesObsoleteRootPropertiesAndKeepsUnknownOnes)
{
    auto tree = defaultTree();
    // These eight root properties are removed. message and clear, which validation does not know,
    // must survive with their values.
    const juce::StringArray obsolete { "globalWidth", "globalHeight", "panelWidth", "panelHeight",
                                       "subPanelHeight", "subPanelWidth", "sliderWidth", "sliderHeight" };

    for (const auto& name : obsolete)
        tree.setProperty (name, "1250", nullptr);

    tree.setProperty ("message", "Settings Saved", nullptr);
    tree.setProperty ("clear", 2, nullptr);

    validated (tree);

    for (const auto& name : obsolete)
        EXPECT_FALSE (tree.hasProperty (name)) << name;

    EXPECT_EQ (tree["message"].toString(), "Settings Saved");
    // clear was stored as the integer 2, so its text is compared rather than its type.
    EXPECT_EQ (tree["clear"].toString(), "2");
}

TEST_F (TreeValidateTest, keepsPresentValuesAndAppendsMissingPropertiesLast)
{
    struct Case
    {
        juce::StringArray path;
        const char* kept;
        juce::var userValue;
        const char* missing;
        const char* missingDefault;
    };

    // Each case sets one property to a user value and deletes another. The deleted one must come
    // back at the end of the property order with its default. An empty string and the double 2.5
    // are kept as stored, so it is presence that decides, not content.
    const Case cases[] =
    {
        { {},                      "currentPanel", "2",      "lastPosition", "50 50 1250 765" },
        { { "THEME", "COLOURS" },  "c_border",     "",       "c_mainBackground", "ff42464b" },
        { { "PRESET", "OPTIONS" }, "mpcEnable",    "0",      "sitalaEnable", "0" },
        { { "PRESET", "OPTIONS" }, "outputPrepend", "",      "liveCollectionName", "Beatloom" },
        { { "PRESET", "TEMPLATES", "live" }, "mode", "3",    "name", "000 Default Template.adg" },
        { { "OUTPUTS", "outputLive" }, "scaleRel", "3000.0", "scaleVol", "1.0" },
        { { "OUTPUTS", "outputSpeedrum" }, "scaleVol", 2.5,  "scaleRel", "2.0" }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.joinIntoString ("/") + " " + c.kept + " / " + c.missing);

        auto tree = defaultTree();
        auto node = nodeAt (tree, c.path);
        node.setProperty (c.kept, c.userValue, nullptr);
        node.removeProperty (c.missing, nullptr);
        // The expected order is the order before validation with the missing name added last.
        auto expectedNames = propertyNames (node);
        expectedNames.add (c.missing);

        validated (tree);

        // equalsWithSameType also checks that the user's value keeps its var type; the double 2.5
        // must not turn into text.
        EXPECT_TRUE (node[c.kept].equalsWithSameType (c.userValue));
        EXPECT_EQ (propertyNames (node).joinIntoString (" "), expectedNames.joinIntoString (" "));
        EXPECT_TRUE (node[c.missing].equalsWithSameType (c.missingDefault));
    }
}

TEST_F (TreeValidateTest, appendsMissingNodesAfterTheExistingOnes)
{
    struct Case
    {
        juce::StringArray parentPath;
        const char* missing;
        const char* typesAfter;
    };

    // A removed child is re-created after its remaining siblings, e.g. removing VOL from PAN VOL
    // REL gives PAN REL VOL.
    const Case cases[] =
    {
        { { "PRESET", "PARAMS" },    "VOL",     "PAN REL VOL" },
        { { "PRESET", "TEMPLATES" }, "Sitala",  "mpc live speedrum talDrum Sitala" },
        { { "PRESET", "TEMPLATES" }, "mpc",     "live speedrum talDrum Sitala mpc" },
        { { "PRESET" },              "OPTIONS", "PARAMS FOLDERS PADLABELS TEMPLATES OPTIONS" },
        { { "OUTPUTS" },             "outputLive", "outputMpc outputSpeedrum outputTalDrum outputSitala outputLive" },
        { {},                        "THEME",   "PRESET OUTPUTS THEME" }
    };

    const auto defaults = defaultTree();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parentPath.joinIntoString ("/") + "/" + c.missing);

        // A deep copy, so the shared defaults stay intact for later cases and for the comparison
        // below.
        auto tree = defaults.createCopy();
        auto parent = nodeAt (tree, c.parentPath);
        parent.removeChild (parent.getChildWithName (c.missing), nullptr);

        // A value of a sibling shows that the rest of the parent is left alone.
        auto sibling = parent.getChild (0);
        // The first remaining child gets a property validation does not know, which must still be
        // there afterwards.
        sibling.setProperty ("userValue", "kept", nullptr);

        validated (tree);

        EXPECT_EQ (childTypes (parent), c.typesAfter);
        EXPECT_EQ (sibling["userValue"].toString(), "kept");
        // The re-created child must equal the default one in full, its own children included.
        expectSameLines (flatten (parent.getChildWithName (c.missing)),
                         flatten (nodeAt (defaults, c.parentPath).getChildWithName (c.missing)));
    }
}

TEST_F (TreeValidateTest, rebuildsFolderSlotsUnlessThereAreExactlySixteen)
{
    const auto defaults = defaultTree();
    const auto defaultFolders = flatten (defaults.getChildWithName ("PRESET").getChildWithName ("FOLDERS"));

    // Zero, one, fifteen and seventeen slots all count as a wrong number. The whole FOLDERS node
    // is rebuilt, so the slots' values and the node's total and bytesDisplay go back to their
    // defaults.
    for (const int numSlots : { 0, 1, 15, 17 })
    {
        SCOPED_TRACE (numSlots);

        auto tree = defaults.createCopy();
        auto folders = tree.getChildWithName ("PRESET").getChildWithName ("FOLDERS");
        folders.removeAllChildren (nullptr);
        folders.setProperty ("total", 42, nullptr);
        folders.setProperty ("bytesDisplay", "1.2 MB", nullptr);

        for (int i = 0; i < numSlots; ++i)
            folders.appendChild (juce::ValueTree ("FOLDER", { { "name", "Kicks" }, { "path", "/samples/Kicks" },
                                                              { "total", "12" } },
                                                  { juce::ValueTree ("pad", { { "val", "1" } }) }),
                                 nullptr);

        validated (tree);

        expectSameLines (flatten (folders), defaultFolders);
    }
}

TEST_F (TreeValidateTest, leavesSixteenFolderSlotsUntouchedEvenWhenMalformed)
{
    auto tree = defaultTree();
    auto folders = tree.getChildWithName ("PRESET").getChildWithName ("FOLDERS");
    // With exactly sixteen slots nothing below FOLDERS is checked. The changed total, the emptied
    // slot, the slot without path and the changed pad value must all stay as they are.
    folders.setProperty ("total", "7", nullptr);
    folders.getChild (3).removeAllChildren (nullptr);
    folders.getChild (5).removeProperty ("path", nullptr);
    folders.getChild (5).getChild (2).setProperty ("val", "1", nullptr);
    const auto before = flatten (folders);

    validated (tree);

    expectSameLines (flatten (folders), before);
}

TEST_F (TreeValidateTest, rebuildsARangeListOfAnotherLengthInPlace)
{
    const auto defaults = defaultTree();
    const auto defaultParams = flatten (defaults.getChildWithName ("PRESET").getChildWithName ("PARAMS"));

    for (const char* type : { "PAN", "VOL", "REL" })
    {
        // A list of another length is rebuilt with default ranges in its own place among PAN, VOL
        // and REL. The stored 0.3 and 0.6 text values are discarded.
        for (const int numRanges : { 0, 15, 17 })
        {
            SCOPED_TRACE (juce::String (type) + " " + juce::String (numRanges));

            auto tree = defaults.createCopy();
            auto params = tree.getChildWithName ("PRESET").getChildWithName ("PARAMS");
            auto ranges = params.getChildWithName (type);
            ranges.removeAllChildren (nullptr);

            for (int i = 0; i < numRanges; ++i)
                ranges.appendChild (juce::ValueTree (type + juce::String (i), { { "min", "0.3" }, { "max", "0.6" } }), nullptr);

            validated (tree);

            expectSameLines (flatten (params), defaultParams);
        }
    }
}

TEST_F (TreeValidateTest, repairsEachOfSixteenRangesAndKeepsSoundOnesAsStored)
{
    // Each hostile case goes into its own PAN range, so there can be no more than sixteen.
    const auto& cases = HostileRange::all();
    ASSERT_LE (cases.size(), 16u);

    auto tree = defaultTree();
    auto pan = tree.getChildWithName ("PRESET").getChildWithName ("PARAMS").getChildWithName ("PAN");

    for (size_t i = 0; i < cases.size(); ++i)
        cases[i].storeIn (pan.getChild ((int) i));

    auto rel = tree.getChildWithName ("PRESET").getChildWithName ("PARAMS").getChildWithName ("REL");
    rel.getChild (0).setProperty ("min", "0.3", nullptr);
    rel.getChild (0).setProperty ("max", ".5", nullptr);
    // The REL range holds valid bounds written as text, one without a leading zero. It must be
    // kept exactly, still as text and not turned into doubles.
    const auto soundBefore = flatten (rel);

    validated (tree);

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto range = pan.getChild ((int) i);
        SCOPED_TRACE ("min \"" + cases[i].min.toString() + "\" max \"" + cases[i].max.toString() + "\"");
        // The cast converts whatever var is stored, so a repaired bound may be either number or
        // text.
        EXPECT_EQ ((double) range["min"], cases[i].expectedMin);
        EXPECT_EQ ((double) range["max"], cases[i].expectedMax);
    }

    expectSameLines (flatten (rel), soundBefore);
}

TEST_F (TreeValidateTest, aFactorThatIsNoFiniteNumberOfZeroOrMoreTakesTheDefault)
{
    // A factor written as text is kept only if it parses as a finite number of zero or more.
    // "0x2", "+2", an overflow such as 1e309, negatives and non-numbers fall back to this node's
    // default 1.4. " 3e2 " passes and is kept, spaces included.
    const std::pair<juce::var, const char*> cases[] =
    {
        { "1e309", "1.4" }, { "nan", "1.4" }, { "inf", "1.4" }, { "-1", "1.4" }, { "abc", "1.4" },
        { "", "1.4" }, { "0x2", "1.4" }, { "+2", "1.4" },
        { "0", "0" }, { "2.5", "2.5" }, { " 3e2 ", " 3e2 " }
    };

    for (const auto& [factor, expected] : cases)
    {
        SCOPED_TRACE (factor.toString());

        auto tree = defaultTree();
        auto speedrum = tree.getChildWithName ("OUTPUTS").getChildWithName ("outputSpeedrum");
        speedrum.setProperty ("scaleVol", factor, nullptr);

        validated (tree);

        EXPECT_EQ (speedrum["scaleVol"].toString(), expected);
    }
}

TEST_F (TreeValidateTest, resetsPadLabelsAtEveryStart)
{
    const auto defaults = defaultTree();
    const auto defaultLabels = flatten (defaults.getChildWithName ("PRESET").getChildWithName ("PADLABELS"));

    // Labels are replaced by the defaults whatever the user stored, even exactly sixteen of them.
    for (const int numLabels : { 0, 15, 16, 20 })
    {
        SCOPED_TRACE (numLabels);

        auto tree = defaults.createCopy();
        auto labels = tree.getChildWithName ("PRESET").getChildWithName ("PADLABELS");
        labels.removeAllChildren (nullptr);

        for (int i = 0; i < numLabels; ++i)
            labels.appendChild (juce::ValueTree ("pad", { { "val", "MY PAD " + juce::String (i) } }), nullptr);

        validated (tree);

        expectSameLines (flatten (labels), defaultLabels);
    }
}

TEST_F (TreeValidateTest, writesColoursAsLowerCaseHexWithoutLeadingZeros)
{
    // On an empty node colourCheck stores the ARGB value as lower-case hex text without leading
    // zeros. A zero alpha shortens it, as 0x0038383a gives 38383a, and zero itself gives "0".
    const std::pair<juce::uint32, const char*> cases[] =
    {
        { 0x0038383a, "38383a" },
        { 0xff42464b, "ff42464b" },
        { 0x1bffffff, "1bffffff" },
        { 0x0000000f, "f" },
        { 0x00000000, "0" }
    };

    for (const auto& [argb, text] : cases)
    {
        juce::ValueTree colours ("COLOURS");
        TreeValidate::colourCheck (colours, "c_test", argb);
        // equalsWithSameType checks that the colour is stored as text, not as a number.
        EXPECT_TRUE (colours["c_test"].equalsWithSameType (text)) << text;
    }
}
