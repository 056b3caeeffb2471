// Once released, the catalogue manager is gone for the rest of the process.
#include "DbManager/DbManager.h"

#include "../../Asset/tests/QtApp.h"

#include <gtest/gtest.h>

TEST(CatalogueManager, ReleasedManagerIsNotMadeAgain)
{
    testApp();
    DbManager* first = DbManager::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DbManager::instance(), first);
    EXPECT_EQ(first->slotCount(), 1u); // the start-up reserved index 0
    DbManager::release();
    EXPECT_EQ(DbManager::instance(), nullptr);
}
