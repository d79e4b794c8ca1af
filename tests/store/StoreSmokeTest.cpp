/*
 * One test without checks, passing whenever the test program builds and runs.
 */
#include <gtest/gtest.h>
TEST(StoreSmoke, Builds) { SUCCEED(); }
