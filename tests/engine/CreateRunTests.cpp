#include "support/RunFixture.h"

#include "model/SafeXml.h"
#include "model/staticIDs.h"

#include <gtest/gtest.h>

TEST (CreateRun, writesRequestedKitsWithSamplesBesideThem)
{
    RunFixture fixture;
    fixture.setSlotForAllPads (0, fixture.makeSampleFolder ("kicks", 20, "Kick"));
    fixture.options().setProperty (iExportTotal, "3", nullptr);

    const auto result = fixture.run();
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("\n3 PRESETS CREATED!\n")) << result.output;

    const auto kitFolder = fixture.mpcOut.getChildFile ("Beatloom");
    EXPECT_EQ (kitFolder.findChildFiles (juce::File::findFiles, false, "*.xpm").size(), 3);
    EXPECT_EQ (kitFolder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 20);
}
