// An analysis block made of an image record that cannot be read says so (status 3) for both
// detections, also for a phone model whose built-in profile needs no pixels: the block belongs to
// that image, and an image without pixels is never reported as analysed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LMVNoise.h"

namespace {

struct Record {
    const char* what;
    int width, height;
    bool data;
};

const Record kUnreadable[] = {
    {"no columns", 0, 40, true},
    {"no rows", 40, 0, true},
    {"negative columns", -4, 40, true},
    {"negative rows", 40, -4, true},
    {"no pixels", 40, 40, false},
};

TEST(NoiseBlockUnreadableImage, EveryAnalysisSaysTheRecordCannotBeRead)
{
    std::vector<uint8_t> pixels(40 * 40 * 3, 128);
    char phone[] = "iPhone";
    for (const Record& r : kUnreadable)
        for (char* model : {static_cast<char*>(nullptr), phone})
            for (int threads : {1, 4}) {
                SCOPED_TRACE(std::string(r.what) + (model ? ", phone" : ", no model") + ", threads " +
                             std::to_string(threads));
                LMVIMAGE image{r.width, r.height, 40 * 3, LMV_PF_RGB8, r.data ? pixels.data() : nullptr};
                LMVNBLOCK* block = PrecalcNoiseThreaded(&image, 100, model, threads);
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(3, block->baseStatus);
                EXPECT_EQ(3, block->sensitiveStatus);
                EXPECT_FALSE(IsNoiseDetected(block, 0));
                ReleaseLMVNBLOCK(block);

                block = PrecalcNoisePresetThreaded(&image, 0, 100, model, threads);
                ASSERT_NE(block, nullptr);
                EXPECT_EQ(3, block->baseStatus);
                EXPECT_EQ(3, block->sensitiveStatus);
                ReleaseLMVNBLOCK(block);
            }
}

// The same phone model with pixels takes its built-in profile: the refusal above is the record's,
// not the model's.
TEST(NoiseBlockUnreadableImage, APhoneModelWithPixelsTakesItsBuiltInProfile)
{
    std::vector<uint8_t> pixels(40 * 40 * 3, 128);
    char phone[] = "iPhone";
    LMVIMAGE image{40, 40, 40 * 3, LMV_PF_RGB8, pixels.data()};
    LMVNBLOCK* block = PrecalcNoiseThreaded(&image, 100, phone, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(0, block->baseStatus);
    EXPECT_EQ(0, block->sensitiveStatus);
    ReleaseLMVNBLOCK(block);
}

}  // namespace
