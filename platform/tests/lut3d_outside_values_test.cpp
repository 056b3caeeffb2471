// A look file may hold values outside 0..1: 8-bit pixels through the table give the rule's bytes
// for each, however the row is worked (the wide path takes eight 4-sample pixels at a time at
// strength 100, the rest one at a time). One holding a value that is no finite number is refused.
#include "Lut3D.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ContextDeleter {
    void operator()(AVFilterContext* c) const { deleteLutContext(c); }
};
using Context = std::unique_ptr<AVFilterContext, ContextDeleter>;

// The rule: the lookup at the point, its product with 255 truncated, NaN and below 0 giving 0.
uint8_t sampleOf(float v)
{
    const double x = double(v) * 255;
    if (!(x > 0.0))
        return 0;
    if (x >= 255)
        return 255;
    return uint8_t(x);
}

TEST(Lut3DOutsideValues, EightBitPixelsGiveTheRuleForEveryTableValue)
{
    // Corners: far outside, just outside, the float range's ends, and values whose product with 255
    // lies just under, on and just over a whole number.
    const char* corners[8] = {"-3e38 0.5 -1e30", "3e38 -0.0001 1.0001", "1e30 -1e30 0.2",   "0.0039215684 0.99999994 0.5",
                              "0.2 0.4 0.6",  "-0.0 1 0",           "0.0078431377 0.011764706 1", "0.5 1e20 -1e20"};
    std::string cube = "TITLE \"outside\"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n\n";
    for (const char* c : corners)
        cube += std::string(c) + "\n";
    QTemporaryDir dir;
    const QString path = dir.filePath("outside.cube");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cube.data(), qint64(cube.size()));
    f.close();
    Context ctx(createLutContext());
    ASSERT_TRUE(ctx);
    std::strncpy(ctx->priv->path, path.toUtf8().constData(), LUT3D_PATH_SIZE - 1);
    ASSERT_EQ(lut3d_init(ctx.get(), "cube"), 0);

    // Every corner and points between them; 4 samples a pixel, a row no multiple of 8 long.
    const int levels[] = {0, 1, 64, 127, 128, 191, 254, 255};
    std::vector<uint8_t> colours;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                colours.insert(colours.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    colours.insert(colours.end(), {9, 250, 3});
    const int width = int(colours.size() / 3);
    for (int blueFirst : {0, 1}) {
        SCOPED_TRACE(blueFirst ? "blue first" : "red first");
        std::vector<uint8_t> px(size_t(width) * 4);
        for (int i = 0; i < width; ++i) {
            px[size_t(i) * 4 + (blueFirst ? 2 : 0)] = colours[size_t(i) * 3];
            px[size_t(i) * 4 + 1] = colours[size_t(i) * 3 + 1];
            px[size_t(i) * 4 + (blueFirst ? 0 : 2)] = colours[size_t(i) * 3 + 2];
            px[size_t(i) * 4 + 3] = uint8_t(i * 7);
        }
        apply_lut_lmv(ctx.get(), px.data(), width * 4, width, 1, 0, blueFirst, 1, 2, 100);
        const Lut3dData* lut = ctx->priv;
        const float toGrid = float(lut->lutsize - 1) / float(255);
        for (int i = 0; i < width; ++i) {
            const uint8_t* c = &colours[size_t(i) * 3];
            const rgbvec at = {c[0] * toGrid, c[1] * toGrid, c[2] * toGrid};
            const rgbvec v = interp_tetrahedral(lut, &at);
            const uint8_t* p = &px[size_t(i) * 4];
            const uint8_t got[3] = {p[blueFirst ? 2 : 0], p[1], p[blueFirst ? 0 : 2]};
            EXPECT_EQ(got[0], sampleOf(v.r)) << "pixel " << i << " red of " << v.r;
            EXPECT_EQ(got[1], sampleOf(v.g)) << "pixel " << i << " green of " << v.g;
            EXPECT_EQ(got[2], sampleOf(v.b)) << "pixel " << i << " blue of " << v.b;
            EXPECT_EQ(p[3], uint8_t(i * 7)) << "pixel " << i << "'s alpha";
        }
    }
}

// "%f" reads "nan", "inf" and numbers past the float range as such: a table of them turns grey
// black or magenta, so the file is refused and its line named, in each format.
TEST(Lut3DOutsideValues, AValueThatIsNoFiniteNumberRefusesTheFileNamingItsLine)
{
    struct Case {
        const char* what;
        const char* type;
        std::string text;
        int line;
    };
    const std::string cube = "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n\n";
    const std::string fine = "0 0 0\n";
    std::string seven;
    for (int i = 0; i < 7; ++i)
        seven += fine;
    const Case cases[] = {
        {"nan", "cube", cube + "nan nan nan\n" + seven, 5},
        {"overflow", "cube", cube + fine + "1e39 -1e39 1e39\n" + fine + fine + fine + fine + fine + fine, 6},
        {"infinity", "cube", cube + seven + "0 -inf 0\n", 12},
        {"in the domain", "cube", "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 nan 1\n\n" + fine + seven, 3},
        {"dat", "dat", "3DLUTSIZE 2\n" + fine + fine + fine + "inf 0 0\n" + fine + fine + fine + fine, 5},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("bad.") + QLatin1String(c.type));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.data(), qint64(c.text.size()));
        f.close();
        Context ctx(createLutContext());
        ASSERT_TRUE(ctx);
        std::strncpy(ctx->priv->path, path.toUtf8().constData(), LUT3D_PATH_SIZE - 1);
        testing::internal::CaptureStderr();
        const int result = lut3d_init(ctx.get(), c.type);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, LUT3D_ERROR_INVALIDDATA);
        EXPECT_NE(said.find("'" + path.toStdString() + "' is refused: line " + std::to_string(c.line) + " "),
                  std::string::npos)
            << said;
    }
}

}  // namespace
