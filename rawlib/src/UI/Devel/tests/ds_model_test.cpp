// The raw statistics table: the statistics of a sample set, the measured window, which samples
// each row takes, and the model's interface.
#include "UI/Devel/DSModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
std::vector<unsigned short> rowOf(const DSModel& m, int row)
{
    return {m.value(row, DSModel::Min), m.value(row, DSModel::Max), m.value(row, DSModel::Med),
            m.value(row, DSModel::Avg)};
}
using V = std::vector<unsigned short>;
} // namespace

TEST(DSModelStatistics, MinMaxUpperMedianAndTruncatedAverageShiftedToTheDepth)
{
    struct Case {
        QVector<unsigned short> samples;
        int bits;
        V expected;
    } cases[] = {
        {{40, 10, 30, 20}, 14, {10, 40, 30, 25}},
        {{40, 10, 30, 20}, 12, {2, 10, 7, 6}},
        {{10, 20, 30, 43}, 14, {10, 43, 30, 25}},       // 25.75 stored as 25
        {{7}, 14, {7, 7, 7, 7}},
        {{5, 1, 3}, 14, {1, 5, 3, 3}},                   // odd count: the middle one
        {{65535, 65535, 1}, 14, {1, 65535, 65535, 43690}}, // 64-bit sum
        {{40, 10, 30, 20}, 16, {10, 40, 30, 25}},        // above 14 bits: no shift
        {{}, 14, {0, 0, 0, 0}},                          // no sample: zeros
    };
    for (const Case& c : cases) {
        DSModel m;
        m.setBitDepth(c.bits);
        m.calculate(QVector<unsigned short>{9, 9, 9, 9}, 2); // another row stays as it is
        m.calculate(c.samples, 0);
        EXPECT_EQ(rowOf(m, 0), c.expected) << c.bits << " bits, " << c.samples.size() << " samples";
        const unsigned short nine = (unsigned short)(c.bits < 14 ? 9 >> (14 - c.bits) : 9);
        EXPECT_EQ(rowOf(m, 2), V({nine, nine, nine, nine}));
    }
}

TEST(DSModelWindow, ProcessCenterTakesTheMiddleSixteenth)
{
    const DSModel::Window all = DSModel::window(6000, 4000, false);
    EXPECT_EQ(all.left, 0);
    EXPECT_EQ(all.top, 0);
    EXPECT_EQ(all.width, 6000);
    EXPECT_EQ(all.height, 4000);
    const DSModel::Window c = DSModel::window(6000, 4000, true);
    EXPECT_EQ(c.left, 1500);
    EXPECT_EQ(c.top, 1500);
    EXPECT_EQ(c.left + c.width - 1, 2999);
    EXPECT_EQ(c.top + c.height - 1, 2499);
    // The two lowest bits cleared, the top row taken from the width.
    const DSModel::Window odd = DSModel::window(1030, 200, true);
    EXPECT_EQ(odd.left, 256);
    EXPECT_EQ(odd.top, 256);
    EXPECT_EQ(odd.width, 260);
    EXPECT_EQ(odd.height, 52);
}

TEST(DSModelGather, EachRowTakesItsCellPosition)
{
    // 4 x 4 samples whose value tells the position: 10 * row + column.
    const int W = 4, H = 4;
    std::vector<unsigned short> raw;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            raw.push_back((unsigned short)(10 * y + x));
    const DSModel::Window w = DSModel::window(W, H, false);
    // Red at the top left: the green beside it is column 1 of row 0.
    auto sets = DSModel::gather(raw.data(), qint64(raw.size()), W, w, 1, 0);
    EXPECT_EQ(sets[DSModel::R1], QVector<unsigned short>({0, 2, 20, 22}));
    EXPECT_EQ(sets[DSModel::G1], QVector<unsigned short>({1, 3, 21, 23}));
    EXPECT_EQ(sets[DSModel::G2], QVector<unsigned short>({10, 12, 30, 32}));
    EXPECT_EQ(sets[DSModel::B1], QVector<unsigned short>({11, 13, 31, 33}));
    EXPECT_EQ(sets[DSModel::GStar], QVector<unsigned short>({1, 3, 10, 12, 21, 23, 30, 32}));
    EXPECT_EQ(sets[DSModel::ALL].size(), 16);
    // Green first (gx 0, gy 0): red one column to the right.
    sets = DSModel::gather(raw.data(), qint64(raw.size()), W, w, 0, 0);
    EXPECT_EQ(sets[DSModel::R1], QVector<unsigned short>({1, 3, 21, 23}));
    EXPECT_EQ(sets[DSModel::B1], QVector<unsigned short>({10, 12, 30, 32}));
    // Red on the second row (gx 1, gy 1).
    sets = DSModel::gather(raw.data(), qint64(raw.size()), W, w, 1, 1);
    EXPECT_EQ(sets[DSModel::R1], QVector<unsigned short>({10, 12, 30, 32}));
    EXPECT_EQ(sets[DSModel::B1], QVector<unsigned short>({1, 3, 21, 23}));
    // A 1 x 1 frame: the rows off the frame gather nothing.
    const unsigned short one = 77;
    sets = DSModel::gather(&one, 1, 1, DSModel::window(1, 1, false), 1, 0);
    EXPECT_EQ(sets[DSModel::R1], QVector<unsigned short>({77}));
    EXPECT_TRUE(sets[DSModel::G1].isEmpty());
    EXPECT_TRUE(sets[DSModel::B1].isEmpty());
    // Beyond the last sample reads the last one.
    sets = DSModel::gather(raw.data(), 5, W, w, 1, 0);
    EXPECT_EQ(sets[DSModel::B1], QVector<unsigned short>({10, 10, 10, 10})); // element 4
}

TEST(DSModelInterface, LabelsRolesAndNothingToMeasure)
{
    DSModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.rowCount(), 6);
    EXPECT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.bitDepth(), 12);
    const char* columns[] = {"Min", "Max", "Med", "Avg"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(columns[c]));
    const char* rows[] = {"R1", "G1", "G2", "B1", "G*", "ALL"};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(m.headerData(r, Qt::Vertical).toString(), QString::fromLatin1(rows[r]));
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    m.setBitDepth(14);
    m.calculate(QVector<unsigned short>{10, 20, 30, 40}, 3);
    EXPECT_EQ(m.data(m.index(3, 2)).toInt(), 30);
    EXPECT_EQ(m.data(m.index(3, 2)).type(), QVariant::Int);
    EXPECT_FALSE(m.data(m.index(3, 2), Qt::EditRole).isValid());
    // Calculate before any version measures nothing.
    EXPECT_FALSE(m.calculate(true, DbID(), nullptr, 0));
    EXPECT_EQ(m.data(m.index(3, 2)).toInt(), 30);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
