/*
 * Checks that the application-data identifier prints as its expected text.
 */
#include <gtest/gtest.h>
#include "model/staticIDs.h"
TEST (Smoke, identifiers) { EXPECT_EQ (iappData.toString(), "APPDATA"); }
