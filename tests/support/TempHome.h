#pragma once

#include <juce_core/juce_core.h>

// Points HOME at a fresh temporary folder for the object's lifetime, so that the
// Documents and Music folders the program derives from it are the test's own.
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& getHome() const noexcept { return home; }
    juce::File getDocuments() const { return home.getChildFile ("Documents"); }
    juce::File getMusic() const { return home.getChildFile ("Music"); }
    juce::File getAppData() const { return getDocuments().getChildFile ("Fernhollow/Beatloom"); }

private:
    juce::File home;
    juce::String previousHome;
    bool hadHome = false;

    JUCE_DECLARE_NON_COPYABLE (TempHome)
};
