// V8 records, statistics, dynamic range and vibrancy, and the adapters on the statistics record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "Core.h"
#include "LMV.h"
#include "VibDrCVX.h"
#include "calc_test_photo.h"

namespace {

// Packed RGB image with no row padding: pixel (x, y) starts at byte (y * width + x) * 3. The
// vector owns the samples, and the records from data() only point into it, so a record is usable
// only while this object lives and the vector is not reallocated.
struct Pixels8 {
    int width, height;
    std::vector<uint8_t> bytes;
    Pixels8(int w, int h) : width(w), height(h), bytes((size_t)w * h * 3) {}
    // The ints are cut to their low eight bits with no clamping, so callers keep each value within
    // 0..255; 256 would be stored as 0.
    void set(int x, int y, int r, int g, int b)
    {
        uint8_t* p = &bytes[((size_t)y * width + x) * 3];
        p[0] = (uint8_t)r;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)b;
    }
    const uint8_t* at(int x, int y) const { return &bytes[((size_t)y * width + x) * 3]; }
    // Points red, green and blue at the first three bytes, with a step of 3 and a stride of width
    // * 3. The depth only labels the record: the samples stay 8-bit whatever is passed, which lets
    // a test present an unsupported depth. The image needs at least one pixel, because &bytes[0]
    // is taken.
    LumivantImageData data(uint32_t depth = 0)
    {
        return LumivantImageData{depth, 3, width, height, width * 3, 3, &bytes[0], &bytes[1], &bytes[2]};
    }
};

LMVV8DICTIONARY dictionary()
{
    // Filled with a pattern no member holds: a member the dictionary leaves unset shows.
    LMVV8DICTIONARY d;
    // The fill also gives any padding a known value, which the whole-struct memcmp of two
    // dictionaries relies on.
    memset(&d, 0xA5, sizeof d);
    s_init_dict(&d);
    return d;
}

TEST(V8Dictionary, FilterAndConstants)
{
    const LMVV8DICTIONARY d = dictionary();
    // The taps are 0.2 * cos²(18° * j): a length of 9 has 4 taps on each side, the peak is 1 / 5
    // and the angle step is 90° / 5. For j = 1 that is 0.2 * 0.9045 = 0.1809. The four side taps
    // add up to 0.4, so the whole filter sums to 0.2 + 2 * 0.4 = 1.
    const float taps[5] = {0.2f, 0.1809017f, 0.1309017f, 0.0690983f, 0.0190983f};
    float sum = 0.0f;
    // The centre tap is stored at index 100, so j = -100..100 visits indices 0 to 200; outside |j|
    // <= 4 the entries must be exactly zero, not merely small.
    for (int j = -100; j <= 100; ++j) {
        const float v = d.hannFilter[100 + j];
        sum += v;
        if (abs(j) <= 4)
            EXPECT_NEAR(v, taps[abs(j)], 1e-6) << j;
        else
            EXPECT_EQ(v, 0.0f) << j;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6);
    EXPECT_EQ(d.filterLength, 9);
    EXPECT_EQ(d.classMargins[0][0], 25);
    EXPECT_EQ(d.classMargins[1][0], 15);
    EXPECT_EQ(d.classMargins[2][0], 5);
    EXPECT_EQ(d.classMargins[0][1], 20);
    EXPECT_EQ(d.classMargins[1][1], 20);
    EXPECT_EQ(d.classMargins[2][1], 5);
    const int32_t bounds[6] = {0, 0, 0, 255, 255, 255};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d.levelBounds[i], bounds[i]) << i;
    EXPECT_EQ(d.plainShare, 0.25f);
    EXPECT_EQ(d.blackPercent, 0.01f);
    EXPECT_EQ(d.whitePercent, 0.01f);
    // The skin loci at red 255 and their shape.
    EXPECT_EQ(d.whitG[255], 208);
    EXPECT_EQ(d.hispG[255], 187);
    EXPECT_EQ(d.blckG[255], 158);
    EXPECT_EQ(d.whitB[255], 187);
    EXPECT_EQ(d.hispB[255], 153);
    EXPECT_EQ(d.blckB[255], 139);
    // Each locus starts at 0, does not fall, and rises by at most 2 per red level. Both checks are
    // needed: the subtraction is done in int, so a falling entry gives a negative difference that
    // passes the upper limit by itself.
    for (const uint16_t* c : {d.whitG, d.whitB, d.hispG, d.hispB, d.blckG, d.blckB}) {
        EXPECT_EQ(c[0], 0);
        for (int i = 1; i < 256; ++i) {
            EXPECT_GE(c[i], c[i - 1]);
            EXPECT_LE(c[i] - c[i - 1], 2);
        }
    }
    const LMVV8DICTIONARY again = dictionary();
    // Compares raw bytes, so a member that s_init_dict filled differently from one call to the
    // next would show, even one that has no check of its own above.
    EXPECT_EQ(0, memcmp(&d, &again, sizeof d));
}

// The raised-cosine filter of other lengths: taps 0..n/2 from the formula, zeros out to m/2 on both
// sides, mirrored, and nothing written past -m/2..m/2.
TEST(V8Dictionary, SmoothingFilterOfEachLength)
{
    // n is the nominal filter length and m the span written around the centre. The even length 4
    // gives h = 2 and so five non-zero taps, 1/3, 1/4 and 1/12 outwards; length 1 leaves a single
    // tap of 1; with n equal to m there are no outer zeros.
    struct Case { int n, m; };
    for (const Case c : {Case{9, 201}, Case{5, 21}, Case{4, 10}, Case{1, 6}, Case{3, 3}, Case{7, 7}}) {
        const int h = c.n / 2, half = c.m / 2;
        // One guard cell lies on each side of the written span. For m = 201, half is 100, the
        // buffer has 203 cells, the centre sits at 101, and cells 0 and 202 must still hold -7
        // afterwards.
        std::vector<float> buffer(size_t(2 * half + 3), -7.0f);
        float* centre = &buffer[size_t(half + 1)];
        s_make_symm_hann_filt_1a(c.n, centre, c.m);
        EXPECT_EQ(centre[-half - 1], -7.0f) << c.n << "/" << c.m;
        EXPECT_EQ(centre[half + 1], -7.0f) << c.n << "/" << c.m;
        // The squared cosines of j and h + 1 - j add up to 1, so the h taps on one side sum to h /
        // 2 before scaling. Both sides plus the centre make h + 1, and this factor brings the
        // total to 1.
        const float k = 1.0f / float(h + 1);
        float sum = 0.0f;
        for (int j = -half; j <= half; ++j) {
            const float angle = float(abs(j)) * (1.570796f / float(h + 1));
            const float want = j == 0 ? k : (abs(j) <= h ? k * cosf(angle) * cosf(angle) : 0.0f);
            EXPECT_NEAR(centre[j], want, 1e-7) << c.n << "/" << c.m << " tap " << j;
            sum += centre[j];
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6) << c.n << "/" << c.m;
    }
}

// The six skin loci entry by entry, as transcribed: the shape checks above pass for many
// tables, and a class's locus decides both the skin class of a face and the colour a face is
// pulled towards.
TEST(V8Dictionary, SkinLociAsTranscribed)
{
    // Each string holds 256 numbers parsed by whitespace. Adjacent literals are joined into one,
    // so the space that ends each piece must stay, or the last number of one row would fuse with
    // the first of the next. The order of the six strings must match the curves and names arrays
    // below.
    const char* const loci[6] = {
        // whitG
        "0 0 0 1 1 1 2 2 2 3 3 4 4 4 5 5 6 6 7 7 8 8 9 9 10 10 11 11 12 12 13 14 "
        "14 15 15 16 17 17 18 18 19 20 20 21 21 22 23 23 24 25 25 26 27 27 28 29 29 30 31 32 32 33 34 34 "
        "35 35 36 36 37 38 38 39 39 40 40 41 42 42 43 44 44 45 45 46 47 47 48 49 49 50 51 52 52 53 54 54 "
        "55 56 56 57 58 58 59 60 60 61 62 62 63 64 64 65 66 66 67 68 68 69 70 70 71 72 72 73 74 74 75 76 "
        "76 77 78 78 79 80 81 81 82 83 84 85 85 86 87 88 89 90 91 92 92 93 94 95 96 97 98 99 100 101 102 103 "
        "105 106 107 108 109 110 111 112 113 114 115 116 118 119 120 121 122 123 124 125 126 127 128 129 130 131 132 133 134 135 136 137 "
        "138 139 140 141 142 143 144 145 146 147 148 148 149 150 151 152 153 154 155 156 157 158 159 160 161 162 163 164 165 167 168 169 "
        "170 171 172 173 174 175 176 177 178 179 180 181 182 183 184 186 188 190 192 194 196 197 198 199 200 201 202 204 205 206 207 208",
        // whitB
        "0 0 0 0 1 1 1 1 2 2 2 2 3 3 3 4 4 5 5 5 6 6 6 7 7 8 8 9 9 9 10 10 "
        "11 11 12 12 13 13 14 14 15 15 16 16 17 17 18 18 19 19 20 20 21 21 22 23 23 24 24 25 25 26 26 27 "
        "27 28 28 29 29 29 30 30 31 31 32 32 33 33 34 34 35 35 36 36 37 37 38 38 39 40 40 41 41 42 43 43 "
        "44 44 45 45 46 46 47 47 48 48 49 49 50 51 51 52 52 53 54 54 55 56 56 57 58 58 59 59 60 61 61 62 "
        "63 63 64 65 65 66 67 67 68 69 70 70 71 72 73 74 74 75 76 77 78 79 79 80 81 82 83 84 85 86 87 88 "
        "89 90 91 92 93 94 95 96 97 98 99 100 101 102 103 104 105 106 107 108 109 109 110 111 112 113 114 115 116 117 117 118 "
        "119 120 121 122 123 124 125 126 127 128 129 130 131 133 134 135 136 137 138 139 140 141 142 143 144 145 146 146 147 148 149 150 "
        "151 152 153 154 155 156 157 158 159 160 161 162 163 164 165 167 169 170 172 174 176 177 178 179 180 181 182 183 184 185 186 187",
        // hispG
        "0 0 1 1 1 2 2 3 3 3 4 4 5 5 6 6 7 7 8 8 8 9 9 10 10 11 12 12 13 13 14 14 "
        "15 15 16 16 17 17 18 18 19 19 20 21 21 22 22 23 23 24 25 25 26 26 27 27 28 29 29 30 30 31 31 32 "
        "33 33 34 34 35 36 36 37 37 38 39 39 40 40 41 42 42 43 44 44 45 45 46 47 47 48 49 49 50 51 51 52 "
        "53 53 54 55 55 56 56 57 58 58 59 60 60 61 62 62 63 64 65 65 66 67 67 68 69 70 70 71 72 73 73 74 "
        "75 76 76 77 78 79 80 80 81 82 83 84 84 85 86 87 88 89 90 90 91 92 93 94 95 96 97 98 98 99 100 101 "
        "102 103 104 105 106 106 107 108 109 110 111 112 113 114 115 116 117 118 118 119 120 121 122 123 124 125 125 126 127 128 129 130 "
        "131 132 133 134 135 136 137 138 139 140 141 142 143 144 145 146 147 148 149 150 151 152 153 154 155 157 158 159 160 161 162 163 "
        "164 165 165 166 167 168 168 169 170 171 171 172 173 174 174 175 176 177 177 178 179 180 180 181 182 182 183 184 185 185 186 187",
        // hispB
        "0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 2 2 2 2 2 3 3 3 3 3 4 4 4 4 5 5 5 "
        "6 6 6 6 7 7 7 8 8 8 9 9 9 10 10 10 11 11 11 12 12 12 13 13 14 14 14 15 15 16 16 16 "
        "17 17 18 18 18 19 19 20 20 21 21 22 22 23 23 23 24 24 25 25 25 26 26 27 27 27 28 28 29 29 30 30 "
        "30 31 31 32 32 33 33 34 34 35 35 36 36 37 37 38 38 39 39 40 40 40 41 41 42 42 43 43 44 44 45 45 "
        "46 46 47 48 48 49 49 50 50 51 52 52 53 53 54 55 55 56 57 57 58 59 60 60 61 62 62 63 64 64 65 66 "
        "67 67 68 69 70 70 71 72 73 73 74 75 76 77 77 78 79 80 81 82 83 83 84 85 86 87 87 87 88 89 90 91 "
        "92 93 94 95 96 97 98 99 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115 116 117 118 120 121 122 123 124 "
        "125 126 127 128 129 129 130 131 132 133 134 135 136 136 137 138 139 140 141 142 143 144 145 146 146 147 148 149 150 151 152 153",
        // blckG
        "0 0 0 1 1 1 2 2 3 3 3 4 4 4 5 5 6 6 7 7 7 8 8 9 9 10 10 11 11 12 12 12 "
        "13 13 14 14 15 15 16 16 17 17 18 18 19 19 20 20 21 21 22 22 23 23 24 24 25 25 26 27 27 28 28 29 "
        "29 30 30 31 31 32 33 33 34 34 35 35 36 36 37 38 38 39 39 40 40 41 41 42 42 43 43 44 45 45 46 46 "
        "47 47 48 48 49 49 50 50 51 52 52 53 54 54 55 56 57 57 58 59 59 60 61 61 62 63 64 64 65 66 66 67 "
        "68 68 69 70 70 71 72 72 73 74 74 75 76 77 77 78 79 79 80 81 81 82 83 83 84 85 85 86 87 88 88 89 "
        "90 90 91 92 92 93 94 95 95 96 97 97 98 99 99 100 101 102 102 103 104 104 105 106 107 107 108 109 109 110 111 112 "
        "112 113 114 114 115 116 117 117 118 119 119 120 121 122 122 123 124 124 125 126 127 127 128 129 130 130 131 132 133 133 134 135 "
        "135 136 137 138 138 139 140 141 141 142 143 144 144 145 146 146 147 148 149 149 150 151 152 152 153 154 155 155 156 157 158 158",
        // blckB
        "0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 1 1 1 1 2 2 2 2 2 2 3 3 3 3 3 "
        "4 4 4 4 5 5 5 5 6 6 6 6 7 7 7 8 8 8 8 9 9 9 10 10 10 11 11 11 12 12 12 12 "
        "13 13 13 14 14 14 14 15 15 15 16 16 16 17 17 17 18 18 18 19 19 20 20 20 21 21 22 22 22 23 23 23 "
        "24 24 25 25 25 26 26 27 27 27 28 28 29 29 29 30 30 30 31 31 32 32 32 33 33 34 34 35 35 36 36 37 "
        "38 38 39 40 40 41 42 42 43 44 44 45 46 46 47 48 48 49 50 50 51 52 53 53 54 55 55 56 57 58 58 59 "
        "60 60 61 62 63 63 64 65 66 66 67 68 69 69 70 71 72 72 73 74 75 76 76 77 78 79 80 80 81 82 83 83 "
        "84 85 86 87 88 88 89 90 91 92 92 93 94 95 96 97 97 98 99 100 101 102 102 103 104 105 106 107 108 109 109 110 "
        "111 112 113 114 115 115 116 117 118 119 120 121 122 123 124 124 125 126 127 128 129 130 131 132 133 134 134 135 136 137 138 139",
    };
    const LMVV8DICTIONARY d = dictionary();
    const uint16_t* const curves[6] = {d.whitG, d.whitB, d.hispG, d.hispB, d.blckG, d.blckB};
    const char* const names[6] = {"whitG", "whitB", "hispG", "hispB", "blckG", "blckB"};
    for (int k = 0; k < 6; ++k) {
        std::istringstream in(loci[k]);
        int r = 0, v = 0;
        for (; in >> v; ++r) {
            // Stops before a list that is too long would index past the curve; a list that is too
            // short, or broken by a character that is no number, is caught by the count check
            // after the loop.
            ASSERT_LT(r, 256) << names[k];
            EXPECT_EQ(curves[k][r], v) << names[k] << " at red " << r;
        }
        EXPECT_EQ(r, 256) << names[k];
    }
}

TEST(V8Statistics, Thresholds)
{
    float zeros[256] = {};
    int upper = -1, lower = -1;
    s_hist_thrs_uppr_lowr_i(NFM_PERCENT, 0.01f, zeros, &upper, &lower);
    // With no counts the two thresholds come back crossed, upper 0 and lower 255, so a caller
    // cannot assume that lower <= upper.
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(lower, 255);
    // With all counts at one level both thresholds land on it, whether the total is 1 or 5000: the
    // limit is relative to the total and not a fixed number of pixels.
    for (float count : {1.0f, 5000.0f}) {
        float one[256] = {};
        one[77] = count;
        s_hist_thrs_uppr_lowr_i(NFM_PERCENT, 0.01f, one, &upper, &lower);
        EXPECT_EQ(upper, 77);
        EXPECT_EQ(lower, 77);
    }
    // A long thin tail: the running sum stops the walk before the bulk is reached.
    float tail[256] = {};
    for (int i = 0; i < 256; ++i)
        tail[i] = 1.0f;
    // The tails hold 128 counts below this level and 127 above it, out of 100,255. The strict
    // comparisons pass only if the walk from each end stops inside its own tail.
    tail[128] = 100000.0f;
    s_hist_thrs_uppr_lowr_i(NFM_PERCENT, 0.01f, tail, &upper, &lower);
    EXPECT_GT(upper, 128);
    EXPECT_LT(lower, 128);
}

TEST(V8Statistics, HistogramsAndFaceMeasures)
{
    Pixels8 img(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            img.set(x, y, 10 * (x + 1), 100, 200);
    LumivantImageData d = img.data();
    float h[256];
    s_make_rgb__hist_1a(&d, 0, 3, 0, 3, h);
    float total = 0;
    for (float v : h)
        total += v;
    EXPECT_EQ(total, 12.0f);  // the four corners, three samples each
    // Red is 10 in the left column and 30 in the right, so two sampled corners fall on each level.
    // With green's four counts at 100 and blue's four at 200 this accounts for the total of 12.
    EXPECT_EQ(h[10], 2.0f);
    EXPECT_EQ(h[30], 2.0f);
    s_make_red__hist_1a(&d, 0, 3, 0, 3, h);
    // The mean red is 20 whether the middle column is counted (10, 20, 30) or only the outer ones
    // (10 and 30), so this check does not depend on the sampling grid.
    EXPECT_EQ(f_calc_hist_cofm_i(h), 20);
    // No pixel has a red near 120, so the requested red comes back with green and blue at 0: a
    // caller can recognise a failed measurement by the zeros.
    const colr none = f_calc_meas_face_rgb__u(&d, 0, 3, 0, 3, 120, 5);
    EXPECT_EQ(none.r, 120);
    EXPECT_EQ(none.g, 0);
    EXPECT_EQ(none.b, 0);
    // Within 5 of red 22 lies only the middle column, whose red is 20, so green and blue are that
    // column's 100 and 200.
    const colr some = f_calc_meas_face_rgb__u(&d, 0, 3, 0, 3, 22, 5);
    EXPECT_EQ(some.g, 100);
    EXPECT_EQ(some.b, 200);

    const LMVV8DICTIONARY dict = dictionary();
    // Equal distances to all classes: class 2 wins.
    const uint16_t same[256] = {};
    EXPECT_EQ(f_find_race_s(colr{100, 5, 5}, same, same, same, same, same, same), 2);
    // This colour is exactly the entry of blckG and blckB at red 255, so its distance to that
    // locus is zero. Class numbers run against the argument order: blck, passed last, is class 0,
    // hisp is 1 and whit, passed first, is 2.
    EXPECT_EQ(f_find_race_s(colr{255, 158, 139}, dict.whitG, dict.whitB, dict.hispG, dict.hispB, dict.blckG,
                            dict.blckB),
              0);
    // The nearest point of a locus; equally near points give the lowest level.
    EXPECT_EQ(f_find_minm_errr_face_rgb__u(colr{5, 0, 0}, same, same).r, 5);
    uint16_t flat[256];
    for (uint16_t& v : flat)
        v = 0;
    // A red below the range ends at level 0 and not at a negative index: on an all-zero locus,
    // level r lies r + 10 away from red -10, which is smallest at 0.
    EXPECT_EQ(f_find_minm_errr_face_rgb__u(colr{-10, 0, 0}, flat, flat).r, 0);
}

TEST(V8DynamicRange, Curves)
{
    uint16_t c[256];
    s_find_phot_drng_curv_ia(200, c);
    // Entries are i * 255 / 200 cut down to whole levels: 3 * 1.275 = 3.825 gives 3 and 4 * 1.275
    // = 5.1 gives 5, so output level 4 is skipped.
    const uint16_t start[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], start[i]) << i;
    EXPECT_LT(c[199], 255);
    for (int i = 200; i < 256; ++i)
        EXPECT_EQ(c[i], 255) << i;
    s_find_phot_drng_curv_ia(255, c);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(c[i], i);
    // A white point of zero or less must still give a usable curve: black stays 0 and levels 1 and
    // 255 are both 255, just as a white point of 1 would give.
    for (int wp : {0, -5}) {
        s_find_phot_drng_curv_ia(wp, c);
        EXPECT_EQ(c[0], 0);
        EXPECT_EQ(c[1], 255);
        EXPECT_EQ(c[255], 255);
    }
    uint16_t face[256], photo[256];
    // The face's white point plus the margin, 120 + 25 = 145, wins over the image's own 100, and
    // the result is the plain photo curve for 145.
    s_find_face_drng_curv_ia(100, 120, 25, face);
    s_find_phot_drng_curv_ia(145, photo);
    EXPECT_EQ(0, memcmp(face, photo, sizeof face));
    // Here 250 + 25 = 275 goes past the top level and is held at 255, which leaves the identity
    // curve.
    s_find_face_drng_curv_ia(100, 250, 25, face);
    s_find_phot_drng_curv_ia(255, photo);
    EXPECT_EQ(0, memcmp(face, photo, sizeof face));
}

// With a face, each of the three skin classes corrects by its own margin and locus, so that the
// three results differ; a class outside 0..2 is taken as class 1.
TEST(V8DynamicRange, EachSkinClassCorrectsItsOwnWay)
{
    LMVV8DICTIONARY d = dictionary();
    // Builds a new picture each time because the correction works in place. Red is the largest
    // sample in every pixel, even at x = 0, y = 3 where it is 60 against 49, so the red-dominant
    // rule, the one that uses the skin locus, acts on the whole image.
    auto picture = [] {
        Pixels8 img(32, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 32; ++x)
                img.set(x, y, 60 + x * 6, 40 + x * 5 + y * 3, 30 + x * 4);
        return img;
    };
    // Runs the full entry point with only the skin class varying, and returns the corrected bytes.
    // The zeroed record gives defined values to the members that are not set here.
    auto correct = [&](int skinClass) {
        Pixels8 img = picture();
        LMVV8PARAM param;
        memset(&param, 0, sizeof param);
        param.faceFound = true;
        param.skinClass = skinClass;
        param.whitePoint = 150;
        param.faceWhitePoint = 160;
        param.faceColour = colr{190, 140, 120};
        LumivantImageData data = img.data();
        s_drng_main_1a(&data, &d, &param);
        return img.bytes;
    };
    const std::vector<uint8_t> c0 = correct(0), c1 = correct(1), c2 = correct(2);
    EXPECT_NE(c0, c1);
    EXPECT_NE(c1, c2);
    EXPECT_NE(c0, c2);
    // These values would index outside a table of three classes, so the class has to be checked
    // before it selects a margin or a locus.
    for (int outside : {-1, 3, 100, -100})
        EXPECT_EQ(correct(outside), c1) << outside;
    // Each class: the face curve with the first of its margins, the class's own locus.
    const struct {
        int margin;
        const uint16_t *G, *B;
        const std::vector<uint8_t>& got;
    } classes[] = {{25, d.blckG, d.blckB, c0}, {15, d.hispG, d.hispB, c1}, {5, d.whitG, d.whitB, c2}};
    // Rebuilds by hand what s_drng_main_1a does for each class. The face white point 160 plus the
    // margins 25, 15 and 5 gives 185, 175 and 165, all above the image's 150, so each class gets a
    // different curve. whitG is passed after the class's own locus for every class, not only for
    // class 2.
    for (int c = 0; c < 3; ++c) {
        uint16_t curve[256];
        s_find_face_drng_curv_ia(150, 160, classes[c].margin, curve);
        Pixels8 img = picture();
        LumivantImageData data = img.data();
        s_corr_imag_drng_ua(&data, &d, curve, classes[c].G, classes[c].B, d.whitG, colr{190, 140, 120});
        EXPECT_EQ(img.bytes, classes[c].got) << "class " << c;
    }
}

TEST(V8DynamicRange, Pixels)
{
    LMVV8DICTIONARY d = dictionary();
    LMVV8PARAM param;
    // Leaves faceFound false, so the white point alone chooses the curve, and 255 makes that curve
    // the identity.
    memset(&param, 0, sizeof param);
    param.whitePoint = 255;
    Pixels8 img(4, 1);
    img.set(0, 0, 50, 120, 80);  // not red-dominant: identity curve keeps it
    img.set(1, 0, 0, 0, 0);      // black stays black
    img.set(2, 0, 180, 0, 0);    // pure red: only scaled
    img.set(3, 0, 200, 150, 100);
    LumivantImageData data = img.data();
    s_drng_main_1a(&data, &d, &param);
    EXPECT_EQ(img.at(0, 0)[1], 120);
    EXPECT_EQ(img.at(1, 0)[0], 0);
    EXPECT_EQ(img.at(2, 0)[0], 180);
    EXPECT_EQ(img.at(2, 0)[1], 0);

    param.whitePoint = 200;
    Pixels8 red(1, 1);
    red.set(0, 0, 150, 0, 0);
    data = red.data();
    s_drng_main_1a(&data, &d, &param);
    uint16_t c[256];
    s_find_phot_drng_curv_ia(200, c);
    // The curve holds 191 at 150 (150 * 1.275 = 191.25). The expectation repeats the gain in the
    // same float operations because 150 * (191 / 150) may round to just below 191, and the cast
    // would then drop a level.
    EXPECT_EQ(red.at(0, 0)[0], (int)(150.0f * ((float)c[150] / 150.0f)));

    // Depths other than 0 and 1 are left alone.
    Pixels8 other(1, 1);
    other.set(0, 0, 100, 100, 100);
    // The record still carries the white point 200, so if this depth were processed the grey 100
    // would come out near 127.
    data = other.data(2);
    s_drng_main_1a(&data, &d, &param);
    EXPECT_EQ(other.at(0, 0)[0], 100);
}

// Wide rows go through the eight-pixel groups (in the AVX2 build); a one-pixel-wide image through
// the single-pixel rule. Both must give every colour the same result, red-dominant or not.
TEST(V8DynamicRange, GroupsMatchSinglePixels)
{
#ifdef LMV_TEST_AVX2_BUILD
    // Without this check the AVX2 build would stop on an illegal instruction on a processor that
    // lacks it, instead of reporting a skipped test.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
#endif
    LMVV8DICTIONARY d = dictionary();
    // A width of 27 is three groups of eight plus three single pixels, so the wide image also
    // covers the end of a row. The height is rounded up to 2428, which gives 65,556 pixels, enough
    // for i to run through all 65,536 (red, green) pairs.
    const int width = 27, height = 256 * 256 / width + 1, n = width * height;
    const colr colours[] = {colr{0, 0, 0}, colr{200, 150, 120}, colr{90, 80, 10}};
    for (int whitePoint : {255, 200, 131}) {
        uint16_t curve[256];
        s_find_phot_drng_curv_ia(whitePoint, curve);
        for (const colr& colour : colours) {
            Pixels8 wide(width, height), column(1, n);
            // A fixed seed per white point keeps the pixels the same from run to run; the unsigned
            // arithmetic wraps by definition. Blue is taken from bit 16 upwards because the low
            // bits of such a generator repeat after short periods.
            unsigned seed = 12345u + (unsigned)whitePoint;
            for (int i = 0; i < n; ++i) {
                // Every (red, green) pair with a varied blue, plus grey and black.
                seed = seed * 1103515245u + 12345u;
                const int r = i % 256, g = (i / 256) % 256, b = (int)((seed >> 16) % 256);
                const int rgb[3] = {r, i % 97 == 0 ? r : g, i % 89 == 0 ? 0 : b};
                wide.set(i % width, i / width, rgb[0], rgb[1], rgb[2]);
                column.set(0, i, rgb[0], rgb[1], rgb[2]);
            }
            LumivantImageData a = wide.data(), b = column.data();
            s_corr_imag_drng_8b___ua(&a, &d, curve, d.hispG, d.hispB, d.whitG, colour);
            s_corr_imag_drng_8b___ua(&b, &d, curve, d.hispG, d.hispB, d.whitG, colour);
            // Mismatches are counted and checked once, so that a broken group path gives one
            // message per curve and colour and not tens of thousands.
            int differing = 0;
            for (int i = 0; i < n; ++i)
                differing += memcmp(wide.at(i % width, i / width), column.at(0, i), 3) != 0;
            EXPECT_EQ(differing, 0) << "white point " << whitePoint << " colour " << colour.r;
        }
    }
}

TEST(V8Vibrancy, ShiftAndSubtraction)
{
    // The shift is at least 1, follows the black point up to 20, climbs from 20 to 30 between 20
    // and 60, is half the black point from there, and stops at 100. The climb is not a straight
    // line: 30 already gives 26.
    struct Case {
        int black, shift;
    } cases[] = {{0, 1}, {1, 1}, {7, 7}, {20, 20}, {21, 20}, {30, 26}, {59, 30}, {60, 30}, {150, 75}, {200, 100},
                 {255, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(s_vibr_shift(c.black), c.shift) << c.black;

    Pixels8 img(2, 1);
    img.set(0, 0, 255, 100, 99);
    img.set(1, 0, 101, 50, 0);
    LumivantImageData data = img.data();
    // Samples at or below the shift stop at 0: 100 becomes 0, and 99 also becomes 0 instead of
    // wrapping round to 255, while 101 leaves 1.
    s_corr_vibr_ua(&data, 100);
    EXPECT_EQ(img.at(0, 0)[0], 155);
    EXPECT_EQ(img.at(0, 0)[1], 0);
    EXPECT_EQ(img.at(0, 0)[2], 0);
    EXPECT_EQ(img.at(1, 0)[0], 1);

    std::vector<uint16_t> wide = {65535, 25600, 100, 0, 0, 0};
    LumivantImageData w{1, 3, 1, 1, 12, 6, reinterpret_cast<uint8_t*>(&wide[0]), reinterpret_cast<uint8_t*>(&wide[1]),
                        reinterpret_cast<uint8_t*>(&wide[2])};
    // The shift is given in 8-bit levels even for 16-bit samples, so 100 stands for 100 * 256 =
    // 25600. That takes 65535 to 39935 and 25600 to 0, and the sample of 100 is held at 0.
    s_corr_vibr_ua(&w, 100);
    EXPECT_EQ(wide[0], 65535 - 25600);
    EXPECT_EQ(wide[1], 0);
    EXPECT_EQ(wide[2], 0);
}

// Rows of packed pixels take the whole-run path: every sample shifted, row padding left alone,
// in either channel order.
TEST(V8Vibrancy, PackedRowsShiftEverySampleOnly)
{
    // A row has 111 sample bytes and 5 of padding. 111 is not a multiple of 8, 16 or 32, so a loop
    // over whole blocks must also deal with a remainder without running into the padding.
    const int width = 37, height = 3, stride = width * 3 + 5;
    for (bool bgr : {false, true})
        for (int shift : {0, 1, 57, 254}) {
            std::vector<uint8_t> bytes((size_t)stride * height), expected;
            // 97 is odd, so any 256 bytes in succession take every value once, and values just
            // above, at and below each shift occur.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = (uint8_t)((i * 97 + 13) % 256);
            expected = bytes;
            for (int y = 0; y < height; ++y)
                for (int i = 0; i < width * 3; ++i) {
                    // Only the first width * 3 bytes of a row are changed here; the padding in the
                    // expected copy keeps its first values, so the comparison also catches writes
                    // into it.
                    uint8_t& v = expected[(size_t)y * stride + i];
                    v = (uint8_t)(v > shift ? v - shift : 0);
                }
            uint8_t* base = bytes.data();
            // The channel order is expressed by the pointers alone: for blue first, red points at
            // the third byte and blue at the first, while step and stride stay the same.
            LumivantImageData data{0, 3, width, height, stride, 3, bgr ? base + 2 : base, base + 1,
                                   bgr ? base : base + 2};
            s_corr_vibr_ua(&data, shift);
            EXPECT_EQ(bytes, expected) << "shift " << shift << (bgr ? " bgr" : " rgb");
        }
}

// Owns a zeroed parameter record. The memory comes from calloc, so the deleter must be free and
// not delete, and the zeros are the state of a record that no precalculation has filled.
struct Param {
    std::unique_ptr<LVIMAGEPARAM, void (*)(void*)> p{static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM))),
                                                      free};
};

TEST(V8Adapters, ApplyUsesTheLoweredWhitePointOnlyLocally)
{
    Param rec;
    LVIMAGEPARAM* p = rec.p.get();
    s_init_dict(&p->v8Dictionary);
    p->blackPoint = 30;   // shift 26
    p->whitePoint = 226;  // 200 after the shift
    for (bool vibrancy : {true, false}) {
        Pixels8 img(1, 1);
        img.set(0, 0, 226, 226, 226);
        LumivantImageData data = img.data();
        s_appl_vibr_dynr_v7___adpt(&data, p, true, vibrancy);
        // 226 - 26 = 200 is the lowered white point, or 226 is the white point itself: either way
        // the grey gets the gain curve[m] / m there, which in single precision lands on 255 or
        // just below it.
        uint16_t top[256];
        // The level the grey reaches before the curve is applied, which is also the white point
        // that the curve must be built for.
        const int m = vibrancy ? 200 : 226;
        s_find_phot_drng_curv_ia(m, top);
        EXPECT_EQ(top[m], 255);
        EXPECT_EQ(img.at(0, 0)[1], (int)((float)m * ((float)top[m] / (float)m)));
        EXPECT_GE(img.at(0, 0)[1], 254);
        Pixels8 mid(1, 1);
        mid.set(0, 0, 100, 120, 90);
        data = mid.data();
        s_appl_vibr_dynr_v7___adpt(&data, p, true, vibrancy);
        uint16_t c[256];
        s_find_phot_drng_curv_ia(vibrancy ? 200 : 226, c);
        // Green, the largest sample, picks the gain. With vibrancy it is 120 - 26 = 94 and the
        // curve for 200 gives 119 (119.85 cut down); without it, 120 goes through the curve for
        // 226 and gives 135.
        const int g = vibrancy ? 94 : 120;
        EXPECT_EQ(mid.at(0, 0)[1], (int)((float)g * ((float)c[g] / (float)g))) << vibrancy;
    }
    // The record is applied several times in the loop, so the lowered value must not be written
    // back: a stored 200 would drop to 174 at the next call with vibrancy.
    EXPECT_EQ(p->whitePoint, 226);
    // Both switches off: nothing happens.
    Pixels8 img(1, 1);
    img.set(0, 0, 10, 20, 30);
    LumivantImageData data = img.data();
    s_appl_vibr_dynr_v7___adpt(&data, p, false, false);
    EXPECT_EQ(img.at(0, 0)[0], 10);
}

// A record the precalculation never saw (white point 0) would turn every pixel white.
TEST(V8Adapters, RecordWithoutPrecalculationIsLeftAlone)
{
    Param rec;
    Pixels8 img(1, 1);
    img.set(0, 0, 10, 20, 30);
    LumivantImageData data = img.data();
    // Both switches are on, so the unchanged pixel shows that neither step ran: a black point of 0
    // still means a shift of 1, which would have turned 10 into 9.
    s_appl_vibr_dynr_v7___adpt(&data, rec.p.get(), true, true);
    EXPECT_EQ(img.at(0, 0)[0], 10);
    EXPECT_EQ(img.at(0, 0)[2], 30);
}

TEST(V8Adapters, PrecalculationOfAPhotograph)
{
    const calctest::Rgb8 photo = calctest::photo("coffee.png");
    // Stops here if the photograph could not be loaded, before data() takes the address of the
    // first byte of an empty image.
    ASSERT_GT(photo.width, 0);
    Pixels8 img(photo.width, photo.height);
    // Assigning the vector may move its storage, so this has to come before data() takes its
    // pointers.
    img.bytes = photo.rgb;
    Param rec;
    LVIMAGEPARAM* p = rec.p.get();
    LumivantImageData data = img.data();
    s_pre__calc_vibr_dynr_v7___adpt(&data, nullptr, p);
    // The record started as zeros, so a filter length of 9 shows that the precalculation fills the
    // dictionary itself; no separate s_init_dict call is needed on this path.
    EXPECT_EQ(p->v8Dictionary.filterLength, 9);
    EXPECT_GE(p->blackPoint, 0);
    EXPECT_LT(p->blackPoint, 60);
    EXPECT_GT(p->whitePoint, 150);
    EXPECT_LE(p->whitePoint, 255);
    EXPECT_LT(p->blackPoint, p->whitePoint);
    // With no face image the face members come back as zeros. Skin class 0 is also a real class,
    // so it is faceFound that tells whether a face was measured.
    EXPECT_EQ(p->skinClass, 0);
    EXPECT_EQ(p->faceWhitePoint, 0);
    EXPECT_EQ(p->faceColour.r, 0);

    // Through the engine's analysis the record carries the same values.
    LMVENGINE* engine = LMV_CreateEngine();
    // The engine gets its own copy of the photograph through a writable pointer, so both
    // calculations start from the same pixels.
    std::vector<uint8_t> bytes = photo.rgb;
    LMVIMAGE image{photo.width, photo.height, photo.width * 3, LMV_PF_RGB8, bytes.data()};
    LMVPROFILE* profile = LMV_Calc(&image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(profile && profile->pCore);
    EXPECT_EQ(profile->pCore->v8Dictionary.filterLength, 9);
    EXPECT_EQ(profile->pCore->whitePoint, p->whitePoint);
    EXPECT_EQ(profile->pCore->blackPoint, p->blackPoint);
    // The checks read through pCore and so have to come before this release; the profile is given
    // back before the engine that made it.
    LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);
}

TEST(V8Adapters, FaceImageLimitsTheBlackPoint)
{
    Pixels8 img(8, 8), face(10, 10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.set(x, y, 60 + x * 20, 60 + y * 20, 60);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            face.set(x, y, 200, 140, 110);
    // The face image is one flat colour, so the measured face colour must equal it exactly, with
    // no averaging error to allow for.
    LMVV8DICTIONARY d = dictionary();
    LMVV8PARAM param;
    memset(&param, 0, sizeof param);
    LumivantImageData a = img.data(), f = face.data();
    s_pre__calc_vibr_dynr(&a, &f, &d, &param);
    EXPECT_TRUE(param.faceFound);
    EXPECT_EQ(param.faceColour.r, 200);
    EXPECT_EQ(param.faceColour.g, 140);
    EXPECT_EQ(param.faceColour.b, 110);
    // Repeats the choice of locus by class: 0 takes blck, 2 takes whit and anything else hisp.
    const colr nearest = f_find_minm_errr_face_rgb__u(param.faceColour,
                                                      param.skinClass == 0   ? d.blckG
                                                      : param.skinClass == 2 ? d.whitG
                                                                             : d.hispG,
                                                      param.skinClass == 0   ? d.blckB
                                                      : param.skinClass == 2 ? d.whitB
                                                                             : d.hispB);
    // The black point may be at most twice the distance by which the nearest locus red exceeds the
    // face's 200, and 0 if it does not exceed it. A nearest red of 205 would allow up to 10, while
    // one of 195 would allow none.
    EXPECT_LE(param.blackPoint, std::max(0, 2 * (nearest.r - 200)));
}

// ---- Exported routines no path calls -------------------------------------------------------

// Without a face image the precalculation finds no face, whatever the record held: the black and
// white points are the image's own, the same as a record that started clean.
TEST(V8Adapters, NoFaceImageMeansNoFaceFound)
{
    Pixels8 img(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.set(x, y, 40 + x * 25, 50 + y * 22, 70);
    LMVV8DICTIONARY d = dictionary();
    LMVV8PARAM clean;
    memset(&clean, 0, sizeof clean);
    LMVV8PARAM stale = clean;
    // The flag is the only difference between the two records. If it survived, the dynamic range
    // step would later build a face curve from a face that was not measured.
    stale.faceFound = true;
    LumivantImageData a = img.data();
    s_pre__calc_vibr_dynr(&a, nullptr, &d, &clean);
    LumivantImageData b = img.data();
    s_pre__calc_vibr_dynr(&b, nullptr, &d, &stale);
    EXPECT_FALSE(clean.faceFound);
    EXPECT_FALSE(stale.faceFound);
    EXPECT_EQ(stale.blackPoint, clean.blackPoint);
    EXPECT_EQ(stale.whitePoint, clean.whitePoint);
    // Keeps the equalities above from passing on two empty results such as 0 and 0.
    EXPECT_GT(clean.whitePoint, clean.blackPoint);
}

TEST(V8Records, CloneImageAndUyvy)
{
    Pixels8 img(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            img.set(x, y, x * 10, y * 20, 200);
    LumivantImageData src = img.data();
    // Copies the rectangle at column 1, row 1, five pixels wide and two high. Five pixels take 15
    // bytes, and the copy's rows are rounded up to 16, so its stride differs from that of a
    // tightly packed image.
    LumivantImageData* copy = CloneImage(&src, 1, 1, 5, 2);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->stride, 16);
    EXPECT_EQ(copy->step, 3);
    EXPECT_EQ(copy->blue + 2, copy->red);  // blue, green, red in memory
    EXPECT_EQ(copy->red[0], 10);
    EXPECT_EQ(copy->green[0], 20);
    // The last pixel of the copy's second row is source column 5, whose red is 50; it is reached
    // only if both the new stride and the step are used.
    EXPECT_EQ(copy->red[copy->stride + 4 * 3], 50);
    FreeImageData(copy);

    // Three pixels: the pair (1, 2) and the third paired with itself, 8 bytes.
    uint8_t row[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0xAA, 0xAA, 0xAA};
    // The conversion is done in place and shortens the row: 9 bytes of RGB become two groups of 4.
    // The 0xAA bytes after the pixels reveal a write beyond the row.
    SFB_RGB888toUYVY_422(row, 3, 1, 9, false);
    // The sum is negative, so the shift has to round down and not towards zero: (-9690 + 128) /
    // 256 is -37.35, which gives -38 and a U of 90.
    EXPECT_EQ(row[0], ((112 * 0 - 38 * 255 - 74 * 0 + 128) >> 8) + 128);  // U of red
    EXPECT_EQ(row[1], ((66 * 255 + 128) >> 8) + 16);                    // Y of red
    EXPECT_EQ(row[2], ((-94 * 255 + 128) >> 8) + 128);                  // V of green
    EXPECT_EQ(row[3], ((129 * 255 + 128) >> 8) + 16);                   // Y of green
    EXPECT_EQ(row[5], ((25 * 255 + 128) >> 8) + 16);                    // Y of blue
    EXPECT_EQ(row[7], row[5]);
    EXPECT_EQ(row[9], 0xAA);

    FreeImageParam(static_cast<LMVV8PARAM*>(nullptr));
}

// Every pair of pixels of every row becomes U of its first, Y of each and V of its second, the
// last pixel of an odd row paired with itself; four or three bytes to a pixel, either colour order.
TEST(V8Records, PackedYuvPairsEachPixelWithItsNeighbour)
{
    // For samples of 0..255, Y stays within 16..235, and U and V within 16..240, so the casts to
    // uint8_t in the checks below lose nothing.
    auto Y = [](int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; };
    auto U = [](int r, int g, int b) { return ((112 * b - 38 * r - 74 * g + 128) >> 8) + 128; };
    auto V = [](int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; };
    uint32_t seed = 3;
    for (int width : {1, 2, 5, 6})
        for (int step : {3, 4})
            for (bool bgr : {false, true}) {
                if (width == 1 && step == 3)
                    continue;  // its pair takes four bytes of a row of three
                SCOPED_TRACE(testing::Message() << width << " wide, " << step << " bytes, " << (bgr ? "bgr" : "rgb"));
                // Four bytes to a pixel where the row holds four (here with room to spare).
                const int height = 3, stride = step == 4 ? width * 4 + 2 : width * 3;
                std::vector<uint8_t> px(size_t(stride) * height);
                for (uint8_t& v : px)
                    v = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
                // The output overwrites the input, so the expected values have to be computed from
                // this earlier copy.
                const std::vector<uint8_t> in = px;
                // No step is passed: the routine has only the width and the stride from which to
                // tell three bytes per pixel from four. At width 5 the strides are 15 and 22.
                SFB_RGB888toUYVY_422(px.data(), width, height, stride, bgr);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; x += 2) {
                        const uint8_t* a = in.data() + size_t(y) * stride + size_t(x) * step;
                        const uint8_t* b = x + 1 < width ? a + step : a;
                        const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
                        // The output takes two bytes per pixel whatever the input step, so the
                        // pair that starts at the even column x lies at byte x * 2 of its row.
                        const uint8_t* out = px.data() + size_t(y) * stride + size_t(x) * 2;
                        EXPECT_EQ(out[0], uint8_t(U(a[ri], a[1], a[bi]))) << x << "," << y;
                        EXPECT_EQ(out[1], uint8_t(Y(a[ri], a[1], a[bi]))) << x << "," << y;
                        EXPECT_EQ(out[2], uint8_t(V(b[ri], b[1], b[bi]))) << x << "," << y;
                        EXPECT_EQ(out[3], uint8_t(Y(b[ri], b[1], b[bi]))) << x << "," << y;
                    }
            }
}

TEST(V8Records, CurveHelpers)
{
    float log[256];
    s_make_locl_cont_refr_curv_1a(log);
    EXPECT_EQ(log[0], 0.0f);
    // The last entry is the natural logarithm of 2.
    EXPECT_NEAR(log[255], 0.6931472f, 1e-6);
    const LMVV8DICTIONARY d = dictionary();
    uint16_t flat[256];
    for (uint16_t& v : flat)
        v = 100;
    // The filter is passed by its centre tap, and the routine reaches the taps on the left through
    // negative offsets; a pointer to the start of the array would use the wrong taps.
    s_symm_conv_curv_ia(flat, &d.hannFilter[100], 9);
    for (uint16_t v : flat)
        EXPECT_GE(v, 99);  // the ends repeat, so only rounding below 100 is possible
    float hist[256] = {};
    hist[0] = 2.0f;
    // With all the weight at level 0 the average is 1 and not 0, whatever the size of the count.
    EXPECT_EQ(CalcWeightedAvg(hist, 256), 1.0f);
}

}  // namespace

// 16-bit pixels along a smooth ramp of one hue: the dynamic range never turns a brighter sample
// darker by more than a sixteenth of an 8-bit level and moves no step by more than half a level,
// whether the brightest sample is red (the locus blend) or not; samples at whole 8-bit levels come
// out as the 8-bit rule gives them, x 256, but for the truncations the two depths make apart.
TEST(V8DynamicRange, SixteenBitRampsStaySmooth)
{
    LMVV8DICTIONARY d = dictionary();
    LMVV8PARAM param;
    memset(&param, 0, sizeof param);
    param.whitePoint = 243;  // a gain of 255/243: entries of the curve step by one or two levels
    // The three hues cover both branches: red is the largest sample for skin, blue for sky, and
    // grey has all three equal.
    struct Hue {
        const char* name;
        float r, g, b;
    } hues[] = {{"grey", 1.0f, 1.0f, 1.0f}, {"skin", 1.0f, 0.78f, 0.62f}, {"sky", 0.45f, 0.7f, 1.0f}};
    const int n = 4096;  // 0 to 63,000 in steps of about 15
    for (const Hue& h : hues) {
        SCOPED_TRACE(h.name);
        std::vector<uint16_t> px(size_t(n) * 3);
        for (int i = 0; i < n; ++i) {
            const float v = 63000.0f * float(i) / float(n - 1);
            px[size_t(i) * 3] = uint16_t(v * h.r);
            px[size_t(i) * 3 + 1] = uint16_t(v * h.g);
            px[size_t(i) * 3 + 2] = uint16_t(v * h.b);
        }
        std::vector<uint16_t> in = px;
        auto* bytes = reinterpret_cast<uint8_t*>(px.data());
        // Interleaved 16-bit samples are described in bytes: 6 to a pixel, with the channel
        // pointers 2 bytes apart.
        LumivantImageData data{1, 3, n, 1, n * 6, 6, bytes, bytes + 2, bytes + 4};
        s_drng_main_1a(&data, &d, &param);
        for (int c = 0; c < 3; ++c) {
            int largestFall = 0, largestStep = 0;
            for (int i = 1; i < n; ++i) {
                // The difference is taken in int so that a fall shows as a negative number and
                // does not wrap.
                const int step = int(px[size_t(i) * 3 + c]) - int(px[size_t(i - 1) * 3 + c]);
                largestFall = std::max(largestFall, -step);
                largestStep = std::max(largestStep, step);
            }
            EXPECT_LE(largestFall, 16) << "channel " << c;
            // The input rises by about 15 and the gain is about 1.05, so a smooth result moves by
            // roughly 16 a step. A curve looked up by whole 8-bit levels would jump by 256 or more
            // and fail.
            EXPECT_LE(largestStep, 128) << "channel " << c;
        }
    }

    // Whole 8-bit levels: the 16-bit rule is the 8-bit rule at 256 times the scale.
    Pixels8 eight(256, 1);
    std::vector<uint16_t> wide(256 * 3);
    for (int i = 0; i < 256; ++i) {
        // Blue is the largest sample below i = 85 and red above it, so the comparison of the two
        // depths covers both the plain gain and the locus blend.
        const int r = i, g = i * 3 / 4, b = (255 - i) / 2;
        eight.set(i, 0, r, g, b);
        wide[size_t(i) * 3] = uint16_t(r * 256);
        wide[size_t(i) * 3 + 1] = uint16_t(g * 256);
        wide[size_t(i) * 3 + 2] = uint16_t(b * 256);
    }
    LumivantImageData data8 = eight.data();
    s_drng_main_1a(&data8, &d, &param);
    auto* bytes = reinterpret_cast<uint8_t*>(wide.data());
    LumivantImageData data16{1, 3, 256, 1, 256 * 6, 6, bytes, bytes + 2, bytes + 4};
    s_drng_main_1a(&data16, &d, &param);
    // The tolerance of 1.5 levels allows for the fraction that the 8-bit path cuts off: grey 100
    // scales to 104.94, which 8 bits hold as 104 while 16 bits can keep the rest.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(wide[size_t(i) * 3 + c] / 256.0, eight.at(i, 0)[c], 1.5) << i << " " << c;
}
