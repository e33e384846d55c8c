/*
 * Records whether HOME was set and to what, points HOME at a new mkdtemp folder, and on
 * destruction restores or unsets HOME before deleting that folder.
 */
#include "support/TempHome.h"

#include "support/TempFolder.h"

#include <cstdlib>

TempHome::TempHome()
    : home (TempFolder::create ("beatloom-home"))
{
    if (const char* previous = std::getenv ("HOME"))
    {
        hadHome = true;
        previousHome = juce::String::fromUTF8 (previous);
    }

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    if (hadHome)
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    home.deleteRecursively();
}
