/*
 * Runs a default engine for two frames and expects it to count both.
 */
#include <gtest/gtest.h>
#include "engine/time/Engine.h"
TEST(Smoke, Builds) { vantor::Engine e; e.RunFrames(2); EXPECT_EQ(e.GetTime().frameCount, 2); }
