#include <gtest/gtest.h>
TEST(EndToEndTest, Placeholder) {}
