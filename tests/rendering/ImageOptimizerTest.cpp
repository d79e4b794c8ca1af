#include "rendering/ImageOptimizer.h"

#include <gtest/gtest.h>

using namespace quorvane;

TEST(ImageOptimizer, Placeholder)
{
    EXPECT_EQ(ImageOptimizer().fileExtension(std::nullopt), "jpg");
}
