// Padding, reconstruction, hole filling, connected regions and region removal.
#include "Mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Rows of '#' (255) and '.' (0), all of one length.
struct Grid {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

Grid grid(std::initializer_list<const char *> rows)
{
    Grid g;
    for (const char *r : rows) {
        const std::string s(r);
        g.w = static_cast<int>(s.size());
        for (char c : s)
            g.px.push_back(c == '#' ? 255 : 0);
        ++g.h;
    }
    return g;
}

std::string text(const Grid &g)
{
    std::string s;
    for (int y = 0; y < g.h; ++y) {
        for (int x = 0; x < g.w; ++x)
            s += g.px[y * g.w + x] == 255 ? '#' : (g.px[y * g.w + x] == 0 ? '.' : '?');
        s += '\n';
    }
    return s;
}

TEST(CreatePadded, MirrorsColumnsWithoutTheEdgeAndRepeatsTheEdgeRow)
{
    unsigned char row[] = {10, 20, 30, 40};
    unsigned char *p = create_padded(row, 4, 1, 0, 2, true);
    ASSERT_TRUE(p);
    const std::vector<int> middle(p + 2 * 8, p + 3 * 8);
    EXPECT_EQ(middle, (std::vector<int>{30, 20, 10, 20, 30, 40, 30, 20}));
    // One image row: every padded row above and below repeats it.
    EXPECT_EQ(std::vector<int>(p, p + 8), middle);
    EXPECT_EQ(std::vector<int>(p + 4 * 8, p + 5 * 8), middle);
    unsigned char back[4] = {};
    unpad(back, p, 4, 1, 2);
    EXPECT_EQ(std::vector<int>(back, back + 4), (std::vector<int>{10, 20, 30, 40}));
    std::free(p);

    unsigned char two[] = {1, 2, 3, 4};
    p = create_padded(two, 2, 2, 77, 1, false);
    ASSERT_TRUE(p);
    EXPECT_EQ(std::vector<int>(p, p + 16), (std::vector<int>{77, 77, 77, 77, 77, 1, 2, 77, 77, 3, 4, 77, 77, 77, 77, 77}));
    std::free(p);
}

TEST(CreatePadded, NoPadIsAPlainCopy)
{
    // A window of one pixel pads by nothing (bradley_grey asks for window / 2).
    unsigned char img[] = {5, 6, 7, 8, 9, 10};
    for (bool mirror : {false, true}) {
        unsigned char *p = create_padded(img, 3, 2, 99, 0, mirror);
        ASSERT_TRUE(p) << mirror;
        EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{5, 6, 7, 8, 9, 10})) << mirror;
        std::free(p);
    }
    EXPECT_EQ(create_padded(img, 3, 2, 0, -1, false), nullptr);
}

TEST(CreatePadded, APadWiderThanTheImageStaysInside)
{
    unsigned char one[] = {9, 8};
    unsigned char *p = create_padded(one, 2, 1, 0, 5, true);
    ASSERT_TRUE(p);
    for (int i = 0; i < 12 * 11; ++i)
        ASSERT_TRUE(p[i] == 9 || p[i] == 8);
    std::free(p);
}

TEST(ImReconstruct, OneSeedRaisesItsWholeRegionToMinOfMarkerAndMask)
{
    const int w = 9, h = 4;
    // A winding region of 200 in the mask joined to a lower step of 90; seed 150 at its
    // far end: the 200s rise to 150 all along, the 90s to 90.
    std::vector<unsigned char> mask = {
        200, 200, 200, 200, 200, 200, 200, 200, 200,
        0,   0,   0,   0,   0,   0,   0,   0,   200,
        200, 200, 200, 200, 200, 200, 200, 200, 200,
        90,  90,  0,   0,   0,   0,   0,   0,   0};
    std::vector<unsigned char> marker(w * h, 0);
    marker[2 * w + 0] = 150;
    std::vector<unsigned char> out(w * h, 1);
    imreconstruct(out.data(), marker.data(), mask.data(), w, h, 4);
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(out[i], mask[i] == 200 ? 150 : (mask[i] == 90 ? 90 : 0)) << i;
}

struct FillCase {
    const char *name;
    Grid in;
    int connectivity;
    bool invert;
    Grid expected;
};

// Shown by its name alone (test names and messages would otherwise carry the record's bytes).
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, FillsHolesNotTouchingTheSideColumns)
{
    FillCase c = GetParam();
    imfill_grey(c.in.px.data(), c.in.w, c.in.h, c.connectivity, c.invert);
    EXPECT_EQ(text(c.in), text(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Fill,
    ::testing::Values(
        FillCase{"ring", grid({"......", ".####.", ".#..#.", ".####.", "......"}), 4, false,
                 grid({"......", ".####.", ".####.", ".####.", "......"})},
        // Only the first and last columns seed the reconstruction: a hole open to the
        // top edge between them counts as enclosed.
        FillCase{"open to the top", grid({"..#.#..", "..#.#..", "..###..", "......."}), 4, false,
                 grid({"..###..", "..###..", "..###..", "......."})},
        FillCase{"open to the side column", grid({"####", "...#", "####"}), 4, false,
                 grid({"####", "...#", "####"})},
        // A diagonal gap leaks with 8-connectivity only.
        FillCase{"diagonal gap, 4", grid({".....", ".##..", ".#.#.", "..##.", "....."}), 4, false,
                 grid({".....", ".##..", ".###.", "..##.", "....."})},
        FillCase{"diagonal gap, 8", grid({".....", ".##..", ".#.#.", "..##.", "....."}), 8, false,
                 grid({".....", ".##..", ".#.#.", "..##.", "....."})},
        FillCase{"odd connectivity counts as 8", grid({".....", ".##..", ".#.#.", "..##.", "....."}), 6, false,
                 grid({".....", ".##..", ".#.#.", "..##.", "....."})},
        // Inverted: enclosed 255-regions become 0.
        FillCase{"enclosed backdrop", grid({"######", "#....#", "#.##.#", "#....#", "######"}), 4, true,
                 grid({"######", "#....#", "#....#", "#....#", "######"})}),
    [](const ::testing::TestParamInfo<FillCase> &i) {
        std::string n = i.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(ConnectedComponents, TableOfRegions)
{
    struct Case {
        Grid g;
        int connectivity;
        bool invert;
        std::vector<std::vector<int>> expected;
    };
    const std::vector<Case> cases = {
        {grid({"###", "###"}), 8, false, {}},
        {grid({"...", "..."}), 8, true, {}},
        {grid({".#.", "..#", "#.."}), 8, false, {{0, 2, 3, 4, 7, 8}}},
        {grid({".#.", "..#", "#.."}), 4, false, {{0, 3, 4, 7, 8}, {2}}},
        {grid({".#.", "#.#", ".#."}), 4, false, {{0}, {2}, {4}, {6}, {8}}},
        {grid({".#.", "#.#", ".#."}), 8, false, {{0, 2, 4, 6, 8}}},
        {grid({".#.", "#.#", ".#."}), 8, true, {{1, 3, 5, 7}}},
        {grid({".#.", "#.#", ".#."}), 4, true, {{1}, {3}, {5}, {7}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        Case c = cases[i];
        const std::vector<unsigned char> before = c.g.px;
        // Regions in the order of their first pixel, which leads each list; the rest of a
        // list is breadth-first in some neighbour order, so compare it as a set.
        std::vector<std::vector<int>> got = connected_components(c.g.px.data(), c.g.w, c.g.h, c.connectivity, c.invert);
        ASSERT_EQ(got.size(), c.expected.size()) << i;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].front(), c.expected[k].front()) << i;
            std::sort(got[k].begin(), got[k].end());
            EXPECT_EQ(got[k], c.expected[k]) << i;
        }
        EXPECT_EQ(c.g.px, before) << "the input is not changed";
    }
}

TEST(AreaOpen, RemovesRegionsBelowTheAreaInHundredthsOfAPercent)
{
    // 100 x 100 with area 100: regions of fewer than 100 pixels go.
    const int w = 100, h = 100;
    std::vector<unsigned char> img(w * h, 255);
    auto block = [&](int x0, int y0, int bw, int bh, unsigned char v) {
        for (int y = y0; y < y0 + bh; ++y)
            for (int x = x0; x < x0 + bw; ++x)
                img[y * w + x] = v;
    };
    block(5, 5, 9, 11, 0);    // 99 pixels: removed
    block(40, 40, 10, 10, 0); // 100 pixels: kept
    block(70, 5, 1, 1, 0);    // 1 pixel: removed
    std::vector<unsigned char> black = img;
    bwareaopen_grey(black.data(), w, h, 100, 4, false);
    EXPECT_EQ(black[5 * w + 5], 255);
    EXPECT_EQ(black[5 * w + 70], 255);
    EXPECT_EQ(black[45 * w + 45], 0);

    // Inverted: white regions smaller than the limit become 0; the big backdrop stays.
    std::vector<unsigned char> white(w * h, 0);
    white[0] = 255;
    for (int y = 50; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            white[y * w + x] = 255;
    bwareaopen_grey(white.data(), w, h, 100, 8, true);
    EXPECT_EQ(white[0], 0);
    EXPECT_EQ(white[60 * w + 10], 255);
}

TEST(Dilate, WindowIsMadeOddAndEdgesAreCovered)
{
    // Size 4 uses a window of 5: a single pixel grows by two on each side.
    Grid g = grid({"......#......"});
    bwdilateHorizontal(g.px.data(), g.w, g.h, 4, false);
    EXPECT_EQ(text(g), "....#####....\n");
    // A pixel in the first window fills the whole first window.
    Grid edge = grid({".#......."});
    bwdilateHorizontal(edge.px.data(), edge.w, edge.h, 3, false);
    EXPECT_EQ(text(edge), "###......\n");
    // Erosion is dilation of the zeros.
    Grid e = grid({"#########.###"});
    bwdilateHorizontal(e.px.data(), e.w, e.h, 3, true);
    EXPECT_EQ(text(e), "########...##\n");

    Grid sq = grid({".......", ".......", ".......", "...#...", ".......", ".......", "......."});
    bwdilate(sq.px.data(), sq.w, sq.h, 3, false);
    EXPECT_EQ(text(sq), text(grid({".......", ".......", "..###..", "..###..", "..###..", ".......", "......."})));
}

TEST(ColourConversions, LabAndHsvOfKnownColours)
{
    struct Case {
        int r, g, b;
        double L, a, bb;
    };
    for (const Case &c : {Case{255, 255, 255, 100.0, 0.0, 0.0}, Case{0, 0, 0, 0.0, 0.0, 0.0},
                          Case{255, 0, 0, 53.2408, 80.0925, 67.2032}, Case{0, 0, 255, 32.2970, 79.1875, -107.8602}}) {
        double L, a, b;
        RGB2Lab(c.r, c.g, c.b, &L, &a, &b);
        EXPECT_NEAR(L, c.L, 0.01);
        EXPECT_NEAR(a, c.a, 0.02);
        EXPECT_NEAR(b, c.bb, 0.02);
    }
    double H, S, L;
    RGB2HSV(0, 255, 0, &H, &S, &L);
    EXPECT_DOUBLE_EQ(H, 120.0);
    EXPECT_DOUBLE_EQ(S, 100.0);
    EXPECT_DOUBLE_EQ(L, 50.0);
    RGB2HSV(255, 0, 128, &H, &S, &L);
    EXPECT_NEAR(H, 329.88, 0.01);
    RGB2HSV(90, 90, 90, &H, &S, &L);
    EXPECT_EQ(H, 0.0);
    EXPECT_EQ(S, 0.0);
}

TEST(GreyUtilities, StretchCompareGradientAndEdgeMaps)
{
    // Nearest-neighbour enlargement by 2 repeats each pixel; equal sizes copy.
    unsigned char src[] = {1, 2, 3, 4};
    unsigned char big[16];
    stretchNNgrey(big, src, 4, 4, 2, 2);
    EXPECT_EQ(std::vector<int>(big, big + 16), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    unsigned char same[4];
    stretchNNgrey(same, src, 2, 2, 2, 2);
    EXPECT_EQ(std::vector<int>(same, same + 4), std::vector<int>(src, src + 4));

    // Share of equal pixels, sampled every step-th row and column below the last step.
    std::vector<unsigned char> a(100, 0), b(100, 0);
    b[0] = 255;
    EXPECT_FLOAT_EQ(compareBW(a.data(), b.data(), 10, 10, 1), 80.0f / 100);  // 9 x 9 sampled, one differs
    EXPECT_FLOAT_EQ(compareBW(a.data(), a.data(), 10, 10, 0), 81.0f / 100);  // step 0 counts as 1

    // Gradient rows: rows s .. e-1 fall from 255 toward endValue, rows from e take it.
    std::vector<unsigned char> mask(2 * 10, 9);
    addGrad(mask.data(), 2, 10, 60, 30, 55);  // e = 6, s = 3
    EXPECT_EQ(mask[0], 9);
    EXPECT_EQ(mask[2 * 3], 255);
    EXPECT_EQ(mask[2 * 4], static_cast<int>(255 - 1 * 200 / 3.0));
    EXPECT_EQ(mask[2 * 6], 55);
    EXPECT_EQ(mask[2 * 9 + 1], 55);

    // Edge maps enlarged by replication, thresholded at mean + 2 deviations + 1 or graded.
    unsigned char edges[] = {0, 10, 40, 3};
    unsigned char out[16];
    binarizeSobel(out, edges, 4, 4, 2, 2, 2.0f, 3.0f, true);  // limit 9
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[15], 255);
    binarizeSobel(out, edges, 4, 4, 2, 2, 0, 0, false);
    EXPECT_EQ(out[2], 255 - 60);
    EXPECT_EQ(out[8], 255 - 240);
    EXPECT_EQ(out[15], 255 - 18);

    // Grey statistics of a rectangle (sample deviation).
    unsigned char img[] = {10, 20, 99, 30, 40, 99};
    float mean = 0, dev = 0;
    calcGreyStatsInRect(img, 3, 0, 0, 2, 2, &mean, &dev);
    EXPECT_FLOAT_EQ(mean, 25.0f);
    EXPECT_NEAR(dev, std::sqrt(500.0 / 3), 1e-4);
}

} // namespace
