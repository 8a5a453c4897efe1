/*
 * Checks no program code, so it passes whenever GoogleTest runs it.
 */
#include <gtest/gtest.h>
TEST(Dummy, Runs) { SUCCEED(); }
