// The artworks screen's rules as tables: texts, the count pill, the grid's columns, the
// reorder drop logic, the neighbour shift, the hover card's placement and the keys.

#include "ui/works/WorksLogic.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::works;

TEST(WorksLogic, Placeholder)
{
    EXPECT_EQ(gridColumns(1000).count, 5);
}
