/*
 * Checks table files, point lookups, pixel buffers and table folding against worked numbers. A
 * context comes either from text written to a temporary file and read by lut3d_init, or from a
 * table filled in memory by a function of the grid point. The tests then read priv->lut directly,
 * call the interp_ functions with points in grid units, or run apply_lut_lmv over small buffers.
 * The larger sweeps compare whole rows with a plain restatement of the rule, byTheRule, and ask
 * for exact equality. The tables are indexed red, green, blue, whatever order the file had.
 */
#include "Lut3D.h"
#include "TestFolders.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Fn = std::function<rgbvec(int r, int g, int b, int n)>;

// Lets unique_ptr release a context through deleteLutContext, so a test that leaves early on a
// failed ASSERT still frees it.
struct ContextDeleter {
    void operator()(AVFilterContext* c) const { deleteLutContext(c); }
};
using Context = std::unique_ptr<AVFilterContext, ContextDeleter>;

Context newContext()
{
    return Context(createLutContext());
}

// Writes table texts into a temporary folder of its own and loads them. The folder goes away with
// the object, so a path it returned must not be used after that.
class LutFiles {
public:
    QString write(const std::string& name, const std::string& content)
    {
        const QString path = m_dir.filePath(QString::fromStdString(name));
        // WriteOnly empties a file that is already there, so a second load of the same type
        // replaces the first text. The destructor closes the file on return, which puts the bytes
        // on disk before load() passes the path on.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), static_cast<qint64>(content.size()));
        return path;
    }

    // Loads `content` as `type`; the context is returned through `out` when given.
    int load(const std::string& type, const std::string& content, Context* out = nullptr)
    {
        Context ctx = newContext();
        const QByteArray path = write("table." + type, content).toUtf8();
        // Copies at most LUT3D_PATH_SIZE - 1 bytes, so the array's last byte stays as the new
        // context had it; a shorter path is padded with zeros.
        std::strncpy(ctx->priv->path, path.constData(), LUT3D_PATH_SIZE - 1);
        const int result = lut3d_init(ctx.get(), type.c_str());
        // The context is handed over for a refused file too, and any context `out` held before is
        // deleted by the assignment. The result has to be taken first, since ctx is null after the
        // move.
        if (out)
            *out = std::move(ctx);
        return result;
    }

private:
    QTemporaryDir m_dir;
};

std::string triple(const rgbvec& v)
{
    char line[96];
    // Six decimals are what the file keeps of a value, so a table read back matches its function
    // to about 1e-6; 0.5, 0.25, 0 becomes "0.500000 0.250000 0.000000".
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", v.r, v.g, v.b);
    return line;
}

// Entries in file order: red slowest for "dat" and "m3d", red fastest for "cube".
std::string entries(int n, bool redFastest, const Fn& f)
{
    std::string text;
    // The outermost counter is the slowest. With n = 2 the second line written is point (1, 0, 0)
    // when red is fastest and (0, 0, 1) when it is slowest.
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            for (int c = 0; c < n; ++c)
                text += redFastest ? triple(f(c, b, a, n)) : triple(f(a, b, c, n));
    return text;
}

rgbvec identity(int r, int g, int b, int n)
{
    // Needs n of at least 2, as n - 1 is the divisor. With n = 3 the middle grid point gives 0.5.
    const float s = 1.0f / float(n - 1);
    return {r * s, g * s, b * s};
}

// A look that moves each channel into the next: output (green, blue, red).
rgbvec rotation(int r, int g, int b, int n)
{
    // Full red (1, 0, 0) comes out as (0, 0, 1), blue; a second pass turns that into (0, 1, 0),
    // green. The expected bytes for strength 200 and for folded tables rest on this chain.
    const rgbvec v = identity(r, g, b, n);
    return {v.g, v.b, v.r};
}

std::string cube(int n, const Fn& f)
{
    // The empty line after the domain lines is part of the format as tested: the same text without
    // it is refused in ParsingAndRefusals.
    return "TITLE \"test\"\nLUT_3D_SIZE " + std::to_string(n) +
           "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n\n" + entries(n, true, f);
}

// A two-point table holding one value per corner in every channel.
void fillCorners(Lut3dData* lut, const float corners[8])
{
    lut->lutsize = 2;
    for (int i = 0; i < 8; ++i) {
        const float v = corners[i];
        // Bit 0 of the index is red, bit 1 green, bit 2 blue: corner 5 goes to lut[1][0][1].
        lut->lut[i & 1][(i >> 1) & 1][(i >> 2) & 1] = {v, v, v};
    }
}

}  // namespace

TEST(Lut3D, ParsingAndRefusals)
{
    const std::string dat2 = "3DLUTSIZE 2\n" + entries(2, false, identity);
    // With "out 256" the largest output value is 255, so the 0 and 255 written below stand for 0
    // and 1.
    const std::string m3dHeader = "# m3d\nin 8\nout 256\nvalues red green blue\n";
    std::string m3dTable;
    // Eight rows with red slowest: i = 5 gives "255 0 255".
    for (int i = 0; i < 8; ++i)
        m3dTable += std::to_string((i >> 2) * 255) + " " + std::to_string(((i >> 1) & 1) * 255) + " " +
                    std::to_string((i & 1) * 255) + "\n";
    struct Case { const char* what; std::string type, content; int result; };
    // Two refusals are told apart. In cube and dat a size that is not taken gives
    // LUT3D_ERROR_INVAL, as does an unknown type, while broken or short content gives
    // LUT3D_ERROR_INVALIDDATA. An m3d count past its limit belongs to the second kind.
    const Case cases[] = {
        {"cube with domain lines and a blank line", "cube", cube(2, identity), 0},
        {"type text in capitals", "CUBE", cube(2, identity), 0},
        {"cube size in hexadecimal", "cube", "LUT_3D_SIZE 0x2\nDOMAIN_MIN 0 0 0\n# t\n" + entries(2, true, identity), 0},
        {"cube without the blank line", "cube", "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n" + entries(2, true, identity), LUT3D_ERROR_INVALIDDATA},
        {"cube table right after the size", "cube", "LUT_3D_SIZE 2\n" + entries(2, true, identity), LUT3D_ERROR_INVALIDDATA},
        {"cube size 1", "cube", "LUT_3D_SIZE 1\n", LUT3D_ERROR_INVAL},
        {"cube size 17", "cube", "LUT_3D_SIZE 17\n", LUT3D_ERROR_INVAL},
        {"cube size 33", "cube", "LUT_3D_SIZE 33\n", LUT3D_ERROR_INVAL},
        {"cube size 16", "cube", cube(16, identity), 0},
        {"cube without a size line", "cube", "TITLE \"x\"\n" + entries(2, true, identity), LUT3D_ERROR_INVALIDDATA},
        {"cube table cut short", "cube", cube(2, identity).substr(0, cube(2, identity).size() - 20), LUT3D_ERROR_INVALIDDATA},
        {"cube with a bad domain keyword", "cube", "LUT_3D_SIZE 2\nx\nDOMAIN_FOO 1 1 1\n\n" + entries(2, true, identity), LUT3D_ERROR_INVALIDDATA},
        {"cube entry that is not a triple", "cube", "LUT_3D_SIZE 2\nx\n\n0 0\n" + entries(2, true, identity), LUT3D_ERROR_INVALIDDATA},
        {"dat", "dat", dat2, 0},
        {"dat with comments and blank lines", "dat", "# made by hand\n\n3DLUTSIZE 2\n\n  # entries\n" + entries(2, false, identity), 0},
        {"dat size 16", "dat", "3DLUTSIZE 16\n" + entries(16, false, identity), 0},
        {"dat size 17", "dat", "3DLUTSIZE 17\n" + entries(2, false, identity), LUT3D_ERROR_INVAL},
        {"dat without a size line (33 points)", "dat", entries(2, false, identity), LUT3D_ERROR_INVAL},
        {"empty dat", "dat", "", LUT3D_ERROR_INVALIDDATA},
        {"dat cut short", "dat", "3DLUTSIZE 2\n0 0 0\n", LUT3D_ERROR_INVALIDDATA},
        {"3dl (17 points)", "3dl", "0 64 128\n0 0 0\n", LUT3D_ERROR_INVAL},
        {"m3d", "m3d", m3dHeader + m3dTable, 0},
        {"m3d with 4096 inputs", "m3d", "in 4096\nout 2\nvalues r g b\n" + [] {
             std::string t;
             // 4096 rows are 16 × 16 × 16, the table size this input count leads to.
             for (int i = 0; i < 4096; ++i) t += "0 1 0\n";
             return t;
         }(), 0},
        {"m3d with 4097 inputs", "m3d", "in 4097\nout 2\nvalues r g b\n", LUT3D_ERROR_INVALIDDATA},
        {"m3d without an output count", "m3d", "in 8\nvalues r g b\n" + m3dTable, LUT3D_ERROR_INVALIDDATA},
        {"m3d without a values line", "m3d", "in 8\nout 256\n" + m3dTable, LUT3D_ERROR_INVALIDDATA},
        {"m3d blank line inside the table", "m3d", m3dHeader + "\n" + m3dTable, LUT3D_ERROR_INVALIDDATA},
        {"unknown type", "png", cube(2, identity), LUT3D_ERROR_INVAL},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no case can read a file left by the one before.
        LutFiles files;
        EXPECT_EQ(files.load(c.type, c.content), c.result) << c.what;
    }
}

TEST(Lut3D, FileOrderOfEachType)
{
    // A table whose value names its own grid point.
    const Fn named = [](int r, int g, int b, int) { return rgbvec{r * 0.5f, g * 0.25f, b * 0.125f}; };
    // Both types must land in the same lut[r][g][b] although their lines run in opposite orders.
    // Each channel has its own factor, so a swapped index or column shows: point (1, 0, 1) holds
    // (0.5, 0, 0.125).
    for (const std::string type : {"cube", "dat"}) {
        LutFiles files;
        Context ctx;
        const std::string text = type == "cube" ? cube(2, named) : "3DLUTSIZE 2\n" + entries(2, false, named);
        ASSERT_EQ(files.load(type, text, &ctx), 0) << type;
        EXPECT_EQ(ctx->priv->lutsize, 2);
        for (int r = 0; r < 2; ++r)
            for (int g = 0; g < 2; ++g)
                for (int b = 0; b < 2; ++b) {
                    const rgbvec v = ctx->priv->lut[r][g][b];
                    EXPECT_FLOAT_EQ(v.r, r * 0.5f) << type;
                    EXPECT_FLOAT_EQ(v.g, g * 0.25f) << type;
                    EXPECT_FLOAT_EQ(v.b, b * 0.125f) << type;
                }
    }

    // m3d: columns named blue, green, red; values scaled by 1 / (out - 1).
    LutFiles files;
    Context ctx;
    // With "out 5" the divisor is 4, so the row "1 2 4" reads as blue 0.25, green 0.5, red 1. The
    // rows are identical, so this part tests the column names and the scale, not the row order.
    std::string text = "in 8\nout 5\nvalues blue green red\n";
    for (int i = 0; i < 8; ++i)
        text += "1 2 4\n";
    ASSERT_EQ(files.load("m3d", text, &ctx), 0);
    EXPECT_EQ(ctx->priv->lutsize, 2);
    EXPECT_FLOAT_EQ(ctx->priv->lut[1][0][1].b, 0.25f);
    EXPECT_FLOAT_EQ(ctx->priv->lut[1][0][1].g, 0.5f);
    EXPECT_FLOAT_EQ(ctx->priv->lut[1][0][1].r, 1.0f);

    std::string large = "in 4096\nout 2\nvalues r g b\n";
    for (int i = 0; i < 4096; ++i)
        large += "0 1 0\n";
    ASSERT_EQ(files.load("m3d", large, &ctx), 0);
    // 16 is the cube root of the 4096 inputs.
    EXPECT_EQ(ctx->priv->lutsize, 16);
    EXPECT_FLOAT_EQ(ctx->priv->lut[15][15][15].g, 1.0f);

    // A second table in a cube file replaces the first.
    const std::string twice = cube(2, identity) + "LUT_3D_SIZE 3\nx\n\n" + entries(3, true, rotation);
    ASSERT_EQ(files.load("cube", twice, &ctx), 0);
    EXPECT_EQ(ctx->priv->lutsize, 3);
    // Full red of a three-point table is index 2, and rotation moves it into blue; an identity
    // entry would hold 0 here.
    EXPECT_FLOAT_EQ(ctx->priv->lut[2][0][0].b, 1.0f);
}

TEST(Lut3D, MissingFileAndUnterminatedPath)
{
    Context ctx = newContext();
    std::strcpy(ctx->priv->path, "/nonexistent/look.cube");
    EXPECT_EQ(lut3d_init(ctx.get(), "cube"), LUT3D_ERROR_INVALIDDATA);
    // Fills the array to its last byte, so a reader that looks for a zero would run past the end.
    // The call has to return an error rather than try to open the name.
    std::memset(ctx->priv->path, 'a', LUT3D_PATH_SIZE);  // no terminating zero
    EXPECT_EQ(lut3d_init(ctx.get(), "cube"), LUT3D_ERROR_INVALIDDATA);
}

TEST(Lut3D, LookupsInsideOneCell)
{
    // The corner values grow about threefold, so weighting a wrong corner shifts the result far
    // beyond the tolerance of 1e-3.
    const float corners[8] = {0, 1, 3, 9, 27, 81, 243, 729};  // index: r + 2g + 4b
    // With two points a side, grid units run from 0 to 1, so the points below read as plain
    // channel values.
    Lut3dData lut{};
    fillCorners(&lut, corners);
    struct Case { rgbvec at; float tetrahedral; };
    const Case cases[] = {  // one point in each of the six tetrahedra
        {{0.6f, 0.4f, 0.2f}, 147.8f}, {{0.6f, 0.2f, 0.4f}, 162.2f}, {{0.4f, 0.2f, 0.6f}, 167.4f},
        {{0.2f, 0.4f, 0.6f}, 199.8f}, {{0.2f, 0.6f, 0.4f}, 195.0f}, {{0.4f, 0.6f, 0.2f}, 148.2f},
        {{0.0f, 0.0f, 0.0f}, 0.0f}, {{1.0f, 1.0f, 1.0f}, 729.0f},
    };
    // The order of the three fractions picks the tetrahedron. For (0.6, 0.4, 0.2) the path is red,
    // then green, then blue: 0.2 × 1 + 0.2 × 9 + 0.2 × 729 = 147.8. For (0.6, 0.2, 0.4) blue comes
    // before green: 0.2 × 1 + 0.2 × 81 + 0.2 × 729 = 162.2.
    for (const auto& c : cases)
        EXPECT_NEAR(interp_tetrahedral(&lut, &c.at).r, c.tetrahedral, 1e-3) << c.at.r << c.at.g << c.at.b;

    const rgbvec p{0.6f, 0.4f, 0.2f};
    // Trilinear weighs all eight corners. Along red and green the blue = 0 face gives 3.0 and the
    // blue = 1 face 249.48; then 0.8 × 3.0 + 0.2 × 249.48 = 52.296.
    EXPECT_NEAR(interp_trilinear(&lut, &p).g, 52.296f, 1e-3);
    // Rounds to the corner (1, 0, 0), whose value is 1.
    EXPECT_FLOAT_EQ(interp_nearest(&lut, &p).b, 1.0f);
    const rgbvec mid{0.5f, 0.5f, 0.5f};
    // In the middle of the cell the corners weigh the same, so the result is their mean, 1093 / 8
    // = 136.625.
    EXPECT_NEAR(interp_trilinear(&lut, &mid).r, (0 + 1 + 3 + 9 + 27 + 81 + 243 + 729) / 8.0f, 1e-3);
}

TEST(Lut3D, LookupsOutsideTheGridAreClamped)
{
    const float corners[8] = {0, 1, 3, 9, 27, 81, 243, 729};
    Lut3dData lut{};
    fillCorners(&lut, corners);
    const rgbvec outside{-3.0f, 5.0f, 0.5f};  // clamps to (0, 1, 0.5): between 3 and 243
    EXPECT_NEAR(interp_tetrahedral(&lut, &outside).r, 123.0f, 1e-3);
    EXPECT_NEAR(interp_trilinear(&lut, &outside).r, 123.0f, 1e-3);
    // Clamps to (1, 0, 0): the NaN counts as the low end. Taken as the high end it would give
    // corner (1, 0, 1), which is 81 and not 1.
    const rgbvec huge{1e30f, -1e30f, NAN};
    EXPECT_FLOAT_EQ(interp_tetrahedral(&lut, &huge).r, 1.0f);
    EXPECT_FLOAT_EQ(interp_nearest(&lut, &huge).r, 1.0f);
}

namespace {

Context tableOf(int n, const Fn& f)
{
    Context ctx = newContext();
    // Builds the table without a file, so the pixel tests don't depend on the parser or on
    // six-decimal rounding. lutsize must match the part of the array filled below, as the lookups
    // take their range from it.
    ctx->priv->lutsize = n;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                ctx->priv->lut[r][g][b] = f(r, g, b, n);
    return ctx;
}

Fn constant(float r, float g, float b)
{
    // Captures by value, because the returned function outlives the three parameters.
    return [=](int, int, int, int) { return rgbvec{r, g, b}; };
}

}  // namespace

TEST(Lut3D, ApplyingToEightBitPixels)
{
    Context rot = tableOf(2, rotation);
    // Two RGBA pixels and two bytes of row padding per row.
    std::vector<uint8_t> px = {255, 0, 0, 77, 0, 255, 0, 66, 9, 9};
    // After the buffer come the row length in bytes, width, height, then flags for 16-bit samples,
    // blue first and alpha, then the interpolation (0 nearest, 1 trilinear, 2 tetrahedral) and the
    // strength. Here red turns blue and green turns red, while the alphas 77 and 66 and the
    // padding stay.
    EXPECT_EQ(apply_lut_lmv(rot.get(), px.data(), 10, 2, 1, 0, 0, 1, 2, 100), 0);
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 255, 77, 255, 0, 0, 66, 9, 9}));

    px = {0, 0, 255};  // blue first: this is red
    apply_lut_lmv(rot.get(), px.data(), 3, 1, 1, 0, 1, 0, 1, 100);
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0}));
    px = {0, 0, 255};
    // The same bytes read red first are blue, which rotation turns into green.
    apply_lut_lmv(rot.get(), px.data(), 3, 1, 1, 0, 0, 0, 1, 100);
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 255, 0}));

    struct Case { int strength; std::vector<uint8_t> expected; };
    // Strength 50 goes half way from red to blue: 0.5 × 255 = 127.5, truncated to 127. Above 100 a
    // second lookup is mixed in, complete at 200; 250 gives the same as 200, and -5 the same as 0.
    const Case cases[] = {
        {0, {255, 0, 0}}, {-5, {255, 0, 0}}, {100, {0, 0, 255}},
        {200, {0, 255, 0}} /* applied twice */, {250, {0, 255, 0}},
        {50, {127, 0, 127}},
    };
    for (const auto& c : cases) {
        px = {255, 0, 0};
        apply_lut_lmv(rot.get(), px.data(), 3, 1, 1, 0, 0, 0, 2, c.strength);
        EXPECT_EQ(px, c.expected) << c.strength;
    }

    px = {10, 20, 30};
    apply_lut_lmv(rot.get(), px.data(), 3, 1, 1, 0, 0, 0, 7, 100);
    EXPECT_EQ(px, (std::vector<uint8_t>{10, 20, 30})) << "unknown interpolation changes nothing";
    std::vector<uint8_t> rows = {10, 20, 30, 40, 50, 60};
    // The row length of 3 is less than the 6 bytes two pixels take. That is accepted for a single
    // row, since there is no next row to run into.
    apply_lut_lmv(rot.get(), rows.data(), 3, 2, 1, 0, 0, 0, 2, 100);
    EXPECT_EQ(rows, (std::vector<uint8_t>{20, 30, 10, 50, 60, 40})) << "two pixels in one row";
    // Now the second row would start at byte 2, inside the first row's 3-byte pixel, and the call
    // must leave the buffer alone.
    apply_lut_lmv(rot.get(), rows.data(), 2, 1, 2, 0, 0, 0, 2, 100);
    EXPECT_EQ(rows, (std::vector<uint8_t>{20, 30, 10, 50, 60, 40})) << "rows that overlap are refused";
    // A context with no table and a null context both leave the pixels as they were.
    Context empty = newContext();
    apply_lut_lmv(empty.get(), px.data(), 3, 1, 1, 0, 0, 0, 2, 100);
    apply_lut_lmv(nullptr, px.data(), 3, 1, 1, 0, 0, 0, 2, 100);
    EXPECT_EQ(px, (std::vector<uint8_t>{10, 20, 30}));
}

TEST(Lut3D, OutputsAreTruncatedAndClamped)
{
    // One value just under 1, one above and one below 0: 0.9999 × 255 = 254.97 must give 254, not
    // 255, and the other two stop at 255 and 0.
    Context c = tableOf(2, constant(0.9999f, 1.7f, -0.3f));
    for (int interpolation : {0, 1, 2}) {
        std::vector<uint8_t> px = {1, 2, 3, 200, 100, 50};
        apply_lut_lmv(c.get(), px.data(), 6, 2, 1, 0, 0, 0, interpolation, 100);
        EXPECT_EQ(px, (std::vector<uint8_t>{254, 255, 0, 254, 255, 0})) << interpolation;

        std::vector<uint16_t> wide = {1, 2, 3, 4000};
        // The row length stays in bytes for 16-bit samples, so one pixel of four samples takes 8.
        // 0.9999 × 65535 = 65528.4 gives 65528.
        apply_lut_lmv(c.get(), reinterpret_cast<uint8_t*>(wide.data()), 8, 1, 1, 1, 0, 1, interpolation, 100);
        EXPECT_EQ(wide, (std::vector<uint16_t>{65528, 65535, 0, 4000})) << interpolation;
    }

    Context half = tableOf(2, constant(0.5f, 0.5f, 0.5f));
    std::vector<uint8_t> px = {0, 255, 128};
    apply_lut_lmv(half.get(), px.data(), 3, 1, 1, 0, 0, 0, 2, 50);
    // Worked in fractions and truncated last: 0 gives 0.25 × 255 = 63.75, 255 gives 0.75 × 255 =
    // 191.25, and 128 gives about 127.75.
    EXPECT_EQ(px, (std::vector<uint8_t>{63, 191, 127})) << "half way from the input to the table";
}

TEST(Lut3D, CombiningTables)
{
    Context rot = tableOf(3, rotation);
    Context into = newContext();
    // A context without a table takes the size of the one folded in and starts from the identity,
    // so at strength 100 it ends up equal to rot.
    EXPECT_EQ(combineWithLutContext(into.get(), rot.get(), 100), 1);
    ASSERT_EQ(into->priv->lutsize, 3);
    for (int r = 0; r < 3; ++r)
        for (int g = 0; g < 3; ++g)
            for (int b = 0; b < 3; ++b) {
                EXPECT_NEAR(into->priv->lut[r][g][b].r, rot->priv->lut[r][g][b].r, 1e-6);
                EXPECT_NEAR(into->priv->lut[r][g][b].b, rot->priv->lut[r][g][b].b, 1e-6);
            }

    // Folding the same look in again applies it twice in one pass.
    EXPECT_EQ(combineWithLutContext(into.get(), rot.get(), 100), 1);
    // Red goes to blue in the first look and to green in the second, here with a single lookup.
    std::vector<uint8_t> px = {255, 0, 0};
    apply_lut_lmv(into.get(), px.data(), 3, 1, 1, 0, 0, 0, 2, 100);
    EXPECT_EQ(px, (std::vector<uint8_t>{0, 255, 0}));

    Context small = tableOf(2, rotation);
    EXPECT_EQ(combineWithLutContext(into.get(), small.get(), 100), 0) << "sizes differ";
    EXPECT_EQ(combineWithLutContext(into.get(), nullptr, 100), 1);
    // Strength 0 succeeds even though these sizes differ, as does a null table above; a context
    // holding no table is refused at strength 100.
    EXPECT_EQ(combineWithLutContext(into.get(), small.get(), 0), 1) << "nothing to fold";
    Context empty = newContext();
    EXPECT_EQ(combineWithLutContext(into.get(), empty.get(), 100), 0);

    Context halfway = newContext();
    // Identity at (0, 1, 0) is red 0, green 1. Half way to white makes red 0.5 and leaves green at
    // 1. The temporary table is gone by the time the two values are read.
    ASSERT_EQ(combineWithLutContext(halfway.get(), tableOf(2, constant(1.0f, 1.0f, 1.0f)).get(), 50), 1);
    EXPECT_NEAR(halfway->priv->lut[0][1][0].r, 0.5f, 1e-6);
    EXPECT_NEAR(halfway->priv->lut[0][1][0].g, 1.0f, 1e-6);
}

TEST(Lut3D, ChannelMaps)
{
    uint8_t map[4];
    // Each entry is the place of red, green, blue and alpha in a pixel. Blue first swaps the outer
    // two, so red sits at offset 2.
    ff_fill_rgba_map_lmv(map, 1);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 4), (std::vector<uint8_t>{2, 1, 0, 3}));
    ff_fill_rgba_map_lmv(map, 0);
    EXPECT_EQ(std::vector<uint8_t>(map, map + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
}

namespace {

// A table that bends every channel and leaves 0..1 at the corners, so clamping takes part.
rgbvec bent(int r, int g, int b, int n)
{
    const rgbvec v = identity(r, g, b, n);
    // Full red alone gives a red of 1.1 and full blue alone gives -0.05, so both ends of the range
    // are passed.
    return {std::sqrt(v.r) * 1.1f - 0.05f * v.b, v.g * v.g + 0.3f * v.r * v.b, 0.8f * v.b + 0.25f * std::sin(9.0f * v.g)};
}

// The rule for one pixel of samples up to Max: the lookup at the point (value × (n − 1) / Max),
// blended with the input below strength 100 or with a second lookup above it, truncated onto 0..Max.
template <typename Sample = uint8_t, int Max = 255>
std::vector<Sample> byTheRule(const Lut3dData* lut, rgbvec (*lookup)(const Lut3dData*, const rgbvec*),
                              std::vector<Sample> px, int strength)
{
    const float toGrid = float(lut->lutsize - 1) / float(Max);
    const float top = float(lut->lutsize - 1);
    auto sample = [](float v) {
        // A float times 255 or 65535 is exact in double, so the truncation sees the true product
        // and not one already rounded up to a whole number. The negated test sends NaN to 0, and
        // the upper test comes before int(x) so that a huge value is never converted.
        const double x = double(v) * Max;
        return Sample(!(x > 0.0) ? 0 : x >= Max ? Max : int(x));
    };
    // `base` is the strength at which the step starts: 170 with base 100 goes 70 % of the way from
    // the first lookup to the second. The difference and its scaling are in float and the sum in
    // double; results are compared for equality, so a change of precision here can shift a sample
    // by one.
    auto blend = [strength](float from, float to, int base) {
        return float(double(from) + double((to - from) * float(strength - base)) * 0.01);
    };
    for (size_t i = 0; i + 2 < px.size(); i += 3) {
        const rgbvec in = {px[i] / float(Max), px[i + 1] / float(Max), px[i + 2] / float(Max)};
        const rgbvec at = {px[i] * toGrid, px[i + 1] * toGrid, px[i + 2] * toGrid};
        rgbvec out = lookup(lut, &at);
        if (strength < 100) {
            out = {blend(in.r, out.r, 0), blend(in.g, out.g, 0), blend(in.b, out.b, 0)};
        } else if (strength > 100) {
            // The first result goes back in unclamped. With nine points 1.1 becomes 8.8 in grid
            // units, which the lookup itself brings back to 8; the blend still starts from 1.1.
            const rgbvec again = {out.r * top, out.g * top, out.b * top};
            const rgbvec twice = lookup(lut, &again);
            out = {blend(out.r, twice.r, 100), blend(out.g, twice.g, 100), blend(out.b, twice.b, 100)};
        }
        px[i] = sample(out.r);
        px[i + 1] = sample(out.g);
        px[i + 2] = sample(out.b);
    }
    return px;
}

}  // namespace

// 8-bit pixels take their cells from per-value tables (and, four samples a pixel at strength 100,
// from wide instructions); every value of every channel must land where the lookup at the point
// lands, in either channel order, whatever the pixel's place in its row.
TEST(Lut3D, EightBitPixelsGiveTheLookupAtThePoint)
{
    std::vector<uint8_t> colours;
    const int others[] = {0, 1, 17, 127, 128, 200, 254, 255};
    for (int v = 0; v < 256; ++v)
        for (int o1 : others)
            for (int o2 : others) {
                const uint8_t a = uint8_t(v), b = uint8_t(o1), d = uint8_t(o2);
                // Puts v in red, green and blue in turn against each pair of the other values: 256
                // × 8 × 8 × 3 = 49152 pixels, a multiple of 8. The two pixels added next therefore
                // make a remainder of 2.
                colours.insert(colours.end(), {a, b, d, b, a, d, b, d, a});
            }
    colours.insert(colours.end(), {3, 2, 1, 250, 7, 9});  // a row whose length is no multiple of 8
    const int width = int(colours.size() / 3);
    struct Case { int interpolation; rgbvec (*lookup)(const Lut3dData*, const rgbvec*); };
    for (int size : {2, 9, 16}) {
        Context c = tableOf(size, bent);
        // Nearest is left to the next test, since 8-bit pixels don't use the per-value tables for
        // it.
        for (const Case& k : {Case{1, interp_trilinear}, Case{2, interp_tetrahedral}})
            for (int strength : {100, 35, 170})
                for (int blueFirst : {0, 1})
                    for (int alpha : {0, 1}) {
                        SCOPED_TRACE(testing::Message() << size << " points, interpolation " << k.interpolation
                                                        << ", strength " << strength << ", blue first " << blueFirst
                                                        << ", alpha " << alpha);
                        // The colours in the buffer's channel order, with an alpha byte that must survive.
                        const int spp = alpha ? 4 : 3;
                        std::vector<uint8_t> px(size_t(width) * spp);
                        for (int i = 0; i < width; ++i) {
                            px[size_t(i) * spp + (blueFirst ? 2 : 0)] = colours[size_t(i) * 3];
                            px[size_t(i) * spp + 1] = colours[size_t(i) * 3 + 1];
                            px[size_t(i) * spp + (blueFirst ? 0 : 2)] = colours[size_t(i) * 3 + 2];
                            // The alpha differs from pixel to pixel, wrapping at 256, so one
                            // copied from a neighbour shows as well as one overwritten.
                            if (alpha)
                                px[size_t(i) * 4 + 3] = uint8_t(i * 13);
                        }
                        apply_lut_lmv(c.get(), px.data(), width * spp, width, 1, 0, blueFirst, alpha,
                                      k.interpolation, strength);
                        // The rule knows neither alpha nor channel order, so it runs on the plain
                        // colours and the buffer is unpacked into the same layout before
                        // comparing.
                        const std::vector<uint8_t> expected = byTheRule(c->priv, k.lookup, colours, strength);
                        std::vector<uint8_t> got(colours.size());
                        // Gathered into one flag, so a fault gives one message and not one for
                        // each of some 49000 pixels.
                        bool alphaKept = true;
                        for (int i = 0; i < width; ++i) {
                            got[size_t(i) * 3] = px[size_t(i) * spp + (blueFirst ? 2 : 0)];
                            got[size_t(i) * 3 + 1] = px[size_t(i) * spp + 1];
                            got[size_t(i) * 3 + 2] = px[size_t(i) * spp + (blueFirst ? 0 : 2)];
                            alphaKept = alphaKept && (!alpha || px[size_t(i) * 4 + 3] == uint8_t(i * 13));
                        }
                        EXPECT_EQ(got, expected);
                        EXPECT_TRUE(alphaKept);
                    }
    }
}

// 16-bit pixels (every interpolation) and 8-bit nearest lookups take the plain path: each
// channel's own value places it in the table, and every one lands where the lookup at the point
// lands, in either channel order, with any alpha sample left alone.
TEST(Lut3D, SixteenBitAndNearestPixelsGiveTheLookupAtThePoint)
{
    // Each channel swept on its own over a spread of values while the other two hold others.
    const int spread[] = {0, 1, 255, 4096, 20000, 32767, 32768, 50000, 65534, 65535};
    std::vector<uint16_t> wide;
    // Steps of 257 give 256 values and end exactly on 65535, as 255 × 257 = 65535.
    for (int v = 0; v < 65536; v += 257)
        for (int o1 : spread)
            for (int o2 : {0, 30000, 65535}) {
                const uint16_t a = uint16_t(v), b = uint16_t(o1), d = uint16_t(o2);
                wide.insert(wide.end(), {a, b, d, b, a, d, b, d, a});
            }
    std::vector<uint8_t> narrow;
    for (int v = 0; v < 256; ++v)
        for (int o : {0, 1, 127, 128, 200, 255})
            narrow.insert(narrow.end(), {uint8_t(v), uint8_t(o), uint8_t(255 - o), uint8_t(o), uint8_t(255 - o), uint8_t(v)});
    struct Case { int interpolation; rgbvec (*lookup)(const Lut3dData*, const rgbvec*); };
    const Case kinds[] = {{0, interp_nearest}, {1, interp_trilinear}, {2, interp_tetrahedral}};
    // Each sample lands in the buffer at its channel's place (blue first swaps the outer two).
    auto placed = [](auto colours, int blueFirst, int alpha, auto alphaOf) {
        const int spp = alpha ? 4 : 3, width = int(colours.size() / 3);
        // decltype gives the vector type of the argument, so one lambda serves both 8-bit and
        // 16-bit samples; that works because `colours` is taken by value.
        decltype(colours) px(size_t(width) * spp);
        for (int i = 0; i < width; ++i) {
            px[size_t(i) * spp + (blueFirst ? 2 : 0)] = colours[size_t(i) * 3];
            px[size_t(i) * spp + 1] = colours[size_t(i) * 3 + 1];
            px[size_t(i) * spp + (blueFirst ? 0 : 2)] = colours[size_t(i) * 3 + 2];
            if (alpha)
                px[size_t(i) * 4 + 3] = alphaOf(i);
        }
        return px;
    };
    auto unplaced = [](const auto& px, int blueFirst, int alpha) {
        const int spp = alpha ? 4 : 3, width = int(px.size() / size_t(spp));
        // px is a const reference here, so the reference has to come off before the const;
        // remove_const alone would leave a const reference type, which can't be filled.
        std::remove_const_t<std::remove_reference_t<decltype(px)>> colours(size_t(width) * 3);
        for (int i = 0; i < width; ++i) {
            colours[size_t(i) * 3] = px[size_t(i) * spp + (blueFirst ? 2 : 0)];
            colours[size_t(i) * 3 + 1] = px[size_t(i) * spp + 1];
            colours[size_t(i) * 3 + 2] = px[size_t(i) * spp + (blueFirst ? 0 : 2)];
        }
        return colours;
    };
    for (int size : {2, 9}) {
        Context c = tableOf(size, bent);
        for (int strength : {100, 35, 170})
            for (int blueFirst : {0, 1})
                for (int alpha : {0, 1}) {
                    for (const Case& k : kinds) {
                        SCOPED_TRACE(testing::Message() << size << " points, interpolation " << k.interpolation
                                                        << ", strength " << strength << ", blue first " << blueFirst
                                                        << ", alpha " << alpha);
                        auto alphaOf = [](int i) { return uint16_t(i * 4099); };
                        std::vector<uint16_t> px = placed(wide, blueFirst, alpha, alphaOf);
                        const int width = int(wide.size() / 3), spp = alpha ? 4 : 3;
                        // Two bytes a sample, hence the factor 2 in the row length; the second 1
                        // after the width selects 16-bit samples.
                        apply_lut_lmv(c.get(), reinterpret_cast<uint8_t*>(px.data()), width * spp * 2, width, 1, 1,
                                      blueFirst, alpha, k.interpolation, strength);
                        // The extra parentheses keep the comma between the template arguments from
                        // splitting the macro's argument.
                        EXPECT_EQ(unplaced(px, blueFirst, alpha), (byTheRule<uint16_t, 65535>(c->priv, k.lookup, wide, strength)));
                        if (alpha) {
                            for (int i = 0; i < width; ++i)
                                ASSERT_EQ(px[size_t(i) * 4 + 3], alphaOf(i)) << i;
                        }
                    }
                    // The traces of the loop above ended with its scope, so a failure from here on
                    // names just the 8-bit nearest run.
                    SCOPED_TRACE(testing::Message() << size << " points, 8-bit nearest, strength " << strength
                                                    << ", blue first " << blueFirst << ", alpha " << alpha);
                    auto alphaOf = [](int i) { return uint8_t(i * 13); };
                    std::vector<uint8_t> px = placed(narrow, blueFirst, alpha, alphaOf);
                    const int width = int(narrow.size() / 3), spp = alpha ? 4 : 3;
                    apply_lut_lmv(c.get(), px.data(), width * spp, width, 1, 0, blueFirst, alpha, 0, strength);
                    EXPECT_EQ(unplaced(px, blueFirst, alpha), byTheRule(c->priv, interp_nearest, narrow, strength));
                    if (alpha) {
                        for (int i = 0; i < width; ++i)
                            ASSERT_EQ(px[size_t(i) * 4 + 3], alphaOf(i)) << i;
                    }
                }
    }
}

// An m3d table's input and output counts are each taken from 2 up to 4096 and refused one past
// either end; the output count sets the scale (the largest output value is 1).
TEST(Lut3D, EachM3dCountIsTakenAtBothEndsAndRefusedPastThem)
{
    // Rows are alike, (value, 0, value), so it doesn't matter which entry is read back.
    const auto m3d = [](long in, long out, int rows, long value) {
        std::string t = "in " + std::to_string(in) + "\nout " + std::to_string(out) + "\nvalues r g b\n";
        for (int i = 0; i < rows; ++i)
            t += std::to_string(value) + " 0 " + std::to_string(value) + "\n";
        return t;
    };
    struct Case {
        long in, out;
        int rows;
        int result;
    };
    for (const Case& c : {Case{8, 2, 8, 0}, Case{8, 4096, 8, 0}, Case{8, 1, 8, LUT3D_ERROR_INVALIDDATA},
                          Case{8, 4097, 8, LUT3D_ERROR_INVALIDDATA}, Case{8, 0, 8, LUT3D_ERROR_INVALIDDATA},
                          Case{2, 256, 8, 0}, Case{1, 256, 8, LUT3D_ERROR_INVALIDDATA},
                          Case{4096, 256, 4096, 0}, Case{4097, 256, 4096, LUT3D_ERROR_INVALIDDATA}}) {
        SCOPED_TRACE(testing::Message() << "in " << c.in << ", out " << c.out);
        LutFiles files;
        Context ctx;
        // The largest value the output count allows, which must load as 1: 1 of 2, or 4095 of
        // 4096.
        const long top = c.out - 1;
        ASSERT_EQ(files.load("m3d", m3d(c.in, c.out, c.rows, top), &ctx), c.result);
        // A refused file still leaves a context in ctx, but its table is not part of what is
        // checked.
        if (c.result != 0)
            continue;
        // The input count chooses the table size: 2 and 8 both give two points a side and need 8
        // rows, while 4096 gives 16.
        const int n = c.in <= 8 ? 2 : 16;
        ASSERT_EQ(ctx->priv->lutsize, n);
        EXPECT_FLOAT_EQ(ctx->priv->lut[n - 1][n - 1][n - 1].r, 1.0f);
        EXPECT_FLOAT_EQ(ctx->priv->lut[0][0][0].b, 1.0f);
        EXPECT_FLOAT_EQ(ctx->priv->lut[0][0][0].g, 0.0f);
    }
}
