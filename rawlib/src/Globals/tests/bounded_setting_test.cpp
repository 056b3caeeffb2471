// The one reader of settings values: each kind over what a file edited by hand may hold (-1, 0, a
// huge number, NaN, infinity, a word, an empty value, nothing at all), each answer inside its range
// or the default, a line in the debug log for each value it held, and a trace of every read.
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// What a file may hold under a key, as the text of its line.
const char* const kStored[] = {"-1", "0", "99999999999", "1e300", "-1e300", "nan", "inf", "text", "", "3", "2.5",
                               " 7 ", "true"};

struct Store {
    QTemporaryDir dir;
    QString path;
    int files = 0;
    // A store whose file holds `key=text` exactly as written by hand (a new file each time: the
    // process keeps what it read of a file whose time and size have not changed).
    std::unique_ptr<QSettings> holding(const QString& text)
    {
        path = dir.filePath(QStringLiteral("store%1.ini").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\nkey=" + text.toUtf8() + "\n");
        f.close();
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
};

QStringList s_lines;
void keep(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    s_lines << QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
}

struct Captured {
    Captured()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(keep);
        QLoggingCategory::setFilterRules(QStringLiteral("lmv.settings.reads.debug=true"));
    }
    ~Captured()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QtMessageHandler m_previous;
};

}  // namespace

TEST(BoundedSetting, EveryKindStaysInItsRangeWhateverTheFileHolds)
{
    Store store;
    for (const char* text : kStored) {
        SCOPED_TRACE(text);
        auto s = store.holding(QString::fromUtf8(text));
        const int w = lmv::readWhole(*s, "key", 4, 1, 10);
        EXPECT_GE(w, 1);
        EXPECT_LE(w, 10);
        const qlonglong w64 = lmv::readWhole64(*s, "key", 5, 0, 0xFFFFFFFFLL);
        EXPECT_GE(w64, 0);
        EXPECT_LE(w64, 0xFFFFFFFFLL);
        const double r = lmv::readReal(*s, "key", 50.0, 0.0, 100.0);
        EXPECT_FALSE(std::isnan(r));
        EXPECT_GE(r, 0.0);
        EXPECT_LE(r, 100.0);
        const double d = lmv::readReal(*s, "key", 0.01, 1e-4, 1.0, lmv::Outside::Default);
        EXPECT_TRUE(d == 0.01 || (d >= 1e-4 && d <= 1.0)) << d;
        const int e = lmv::readEnum(*s, "key", 2, 1, 2, 0);
        EXPECT_TRUE(e == 0 || e == 1 || e == 2) << e;
        const QString c = lmv::readChoice(*s, "key", "Small", {"Small", "Large"});
        EXPECT_TRUE(c == "Small" || c == "Large");
        const QSize z = lmv::readSize(*s, "key", QSize(300, 300), QSize(150, 150), QSize(450, 450));
        EXPECT_EQ(z, QSize(300, 300));
        EXPECT_EQ(lmv::readPoint(*s, "key", QPoint(-100, -100)), QPoint(-100, -100));
        EXPECT_EQ(lmv::readRect(*s, "key", QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
        EXPECT_TRUE(lmv::readColour(*s, "key", Qt::red).isValid());
    }
}

TEST(BoundedSetting, NumbersGoToTheNearerEndAndWhatIsNoNumberToTheDefault)
{
    Store store;
    const struct {
        const char* text;
        int whole;      // of [1, 10], default 4
        double real;    // of [0, 100], default 50
        bool flag;      // default true
    } cases[] = {
        {"-1", 1, 0.0, true},   {"0", 1, 0.0, false},     {"99999999999", 10, 100.0, true},
        {"1e300", 10, 100.0, true}, {"-1e300", 1, 0.0, true}, {"inf", 10, 100.0, true},
        {"nan", 4, 50.0, true},  {"text", 4, 50.0, true},  {"", 4, 50.0, true},
        {"3", 3, 3.0, true},     {"2.5", 3, 2.5, true},    {" 7 ", 7, 7.0, true},
        {"false", 4, 50.0, false}, {"TRUE", 4, 50.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = store.holding(QString::fromUtf8(c.text));
        EXPECT_EQ(lmv::readWhole(*s, "key", 4, 1, 10), c.whole);
        EXPECT_DOUBLE_EQ(lmv::readReal(*s, "key", 50.0, 0.0, 100.0), c.real);
        EXPECT_EQ(lmv::readFlag(*s, "key", true), c.flag);
    }
    // A key that is not there gives the default, even outside the range (a caller's "unset").
    auto s = store.holding("1");
    EXPECT_EQ(lmv::readWhole(*s, "other", -7, 0, 5), -7);
    EXPECT_EQ(lmv::readText(*s, "other", "none"), QStringLiteral("none"));
    // A whole number keeps every digit; an enumeration's number outside its list is no choice.
    s = store.holding("4278190080");
    EXPECT_EQ(lmv::readWhole64(*s, "key", 0, 0, 0xFFFFFFFFLL), 4278190080LL);
    s = store.holding("7");
    EXPECT_EQ(lmv::readEnum(*s, "key", 2, 1, 2), 2);
    EXPECT_EQ(lmv::readEnum(*s, "key", 1, 0, 13, 0), 7);
    s = store.holding("2.5");
    EXPECT_EQ(lmv::readEnum(*s, "key", 1, 0, 13, 0), 0);
}

TEST(BoundedSetting, StoredSizesPointsAndRectanglesAreHeldInside)
{
    QTemporaryDir dir;
    QSettings s(dir.filePath("store.ini"), QSettings::IniFormat);
    s.setValue("size", QSize(100000, -5));
    s.setValue("point", QPoint(-1000000, 20));
    s.setValue("rect", QRect(-1000000, 5, 999999, -3));
    s.setValue("colour", QStringLiteral("#102030"));
    s.setValue("list", QStringLiteral("one"));
    EXPECT_EQ(lmv::readSize(s, "size", QSize(300, 300), QSize(150, 150), QSize(450, 450)), QSize(450, 150));
    EXPECT_EQ(lmv::readPoint(s, "point", QPoint()), QPoint(-32768, 20));
    const QRect r = lmv::readRect(s, "rect");
    EXPECT_EQ(r.topLeft(), QPoint(-32768, 5));
    EXPECT_EQ(r.size(), QSize(lmv::screenArea().width(), 0));
    EXPECT_EQ(lmv::readColour(s, "colour", Qt::red), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(lmv::readList(s, "list"), QStringList{"one"});
}

TEST(BoundedSetting, AHeldValueSaysSoAndEveryReadLeavesATrace)
{
    Store store;
    auto s = store.holding("-1");
    Captured log;
    EXPECT_EQ(lmv::readWhole(*s, "key", 4, 1, 10), 1);
    s->beginGroup("General");
    s->endGroup();
    ASSERT_EQ(s_lines.size(), 2) << s_lines.join('\n').toStdString();
    EXPECT_TRUE(s_lines.at(0).startsWith("lmv.settings setting key: the stored value \"-1\" is read as 1"))
        << s_lines.at(0).toStdString();
    const QStringList trace = s_lines.at(1).section(' ', 1).split('\t');
    ASSERT_EQ(trace.size(), 7) << s_lines.at(1).toStdString();
    EXPECT_EQ(trace.at(0), "settings-read");
    EXPECT_EQ(trace.at(1), store.path);
    EXPECT_EQ(trace.at(2), "key");
    EXPECT_EQ(trace.mid(3), QStringList({"whole", "1", "10", "1"}));

    // Inside a group the trace names the key as the file holds it; a value in range says nothing.
    s_lines.clear();
    s = store.holding("3");
    s->beginGroup("/Preferences/General");
    lmv::readWhole(*s, "clicktoolsize", 0, 0, 5);
    s->endGroup();
    ASSERT_EQ(s_lines.size(), 1) << s_lines.join('\n').toStdString();
    EXPECT_EQ(s_lines.at(0).split('\t').value(2), "Preferences/General/clicktoolsize");
}

TEST(BoundedSetting, SecondsBecomeATimersMilliseconds)
{
    const struct {
        double seconds;
        int ms;
    } cases[] = {{2.5, 2500}, {0.0009, 10}, {0, 10}, {-1, 10}, {NAN, 10}, {1e300, 30000}, {INFINITY, 30000},
                 {31, 30000}};
    for (const auto& c : cases)
        EXPECT_EQ(lmv::milliseconds(c.seconds, 10, 30000), c.ms) << c.seconds;
    EXPECT_EQ(lmv::milliseconds(3e6, 0, std::numeric_limits<int>::max()), std::numeric_limits<int>::max());
}

// Each enumeration a setting holds, as the programs read it (low, high, the default and what a
// number outside gives): every value written by the program, its last above all, comes back
// after a restart (a fresh store on the same file). The browser's vertical strip is its
// enumeration's last value, and came back as the horizontal one.
TEST(BoundedSetting, EveryValueOfAnEnumerationSurvivesARestart)
{
    const struct {
        const char* reader;
        int def, low, high, outside;
    } enumerations[] = {
        {"ThumbView /Browser/ThumbViewMode (Grid, HorizontalStrip, VerticalStrip)", 1, 0, 2, 1},
        {"ExternalEditorSettings fileFormat", 2, 1, 2, 2},
        {"ExternalEditorSettings colorSpace", 1, 0, 13, 0},
        {"CloneRegion compositionMode (Clone, Heal, Blemish)", 0, 0, 2, 0},
        {"MainWindow ViewMode", 0, 0, 2, -1},
        {"MainWindow AlwaysOpenRawEditor", 2, 0, 2, 2},
        {"JobDialog outputMode", 1, 0, 2, -1},
        {"JobDialog backupMode", 1, 0, 3, -1},
        {"SaveFileDialog iOverwriteMode", 0, 0, 2, -1},
        {"SaveFileDialog iPresetFileNameOption", 0, 0, 2, 0},
        {"SaveFileDialog iSaveLocationOption", 0, 0, 1, 0},
        {"Product language", 0, 0, 2, 0},
        {"a combo box of four entries (count() - 1)", 0, 0, 3, -1},
        {"a combo box of one entry", 0, 0, 0, -1},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("restart.ini"));
    for (const auto& e : enumerations) {
        for (int value = e.low; value <= e.high; ++value) {
            SCOPED_TRACE(std::string(e.reader) + " = " + std::to_string(value));
            QFile::remove(path);
            {
                QSettings written(path, QSettings::IniFormat);
                written.setValue(QStringLiteral("Browser/mode"), value);
                written.sync();
            }
            const QSettings restarted(path, QSettings::IniFormat);
            EXPECT_EQ(lmv::readEnum(restarted, QStringLiteral("Browser/mode"), e.def, e.low, e.high, e.outside), value);
            EXPECT_EQ(lmv::readEnum(restarted, QStringLiteral("Browser/mode"), e.def, e.low, e.high), value);
        }
    }
}
