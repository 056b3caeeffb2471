// The lossless JPEG decoder's services over a reader engine: the white-balance table comes from
// the engine's objects factory, and there is none without an engine.
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "CameraReader/CameraReader.h"
#include "Utilities/Jpeg/LosslessJpegServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(LosslessJpegServicesTables, TheEnginesFactoryMakesTheTable)
{
    EXPECT_EQ(LosslessJpegServices::engineTable(nullptr), nullptr);
    CameraReader reader(nullptr, new CameraDescriptor, BString("/nonexistent/x.raw"));
    std::unique_ptr<IWhiteBalanceLookupTable> table(LosslessJpegServices::engineTable(&reader));
    ASSERT_NE(table, nullptr);
    const float ones[4] = {1, 1, 1, 1};
    ASSERT_TRUE(table->init(12, 0, 4095, ones));
    EXPECT_EQ(table->lut()[100], 400);
}

} // namespace
