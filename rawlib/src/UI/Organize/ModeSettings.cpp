/*
 * Converts the per-mode window records between memory and the settings store, one string list per
 * mode. Loading walks a table of kModeCount records and takes each from its stored list, or from
 * built-in defaults scaled to the main window when the list does not qualify. Saving writes the
 * same entries back by position, so the order in the two functions must change together. The
 * overloads without arguments run the same code on the globals' table.
 */
#include "UI/Organize/ModeSettings.h"

#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QScreen>
#include <QMainWindow>
#include <QStringList>

#include <limits>

namespace {

// Mode 3 gives "/UberWindow/layout3"; loading and saving both build their key here.
QString keyOf(int mode)
{
    return QStringLiteral("/UberWindow/layout") + QString::number(mode);
}

// Tries the main window's central widget first, then the primary screen's available area, and ends
// at 0 x 0, from which the scaled defaults also come out as 0.
QSize baseSize()
{
    QWidget* main = globals ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
    if (auto* window = qobject_cast<QMainWindow*>(main))
        if (QWidget* central = window->centralWidget())
            return central->size();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().size() : QSize(0, 0);
}

// Entry `index` of a stored layout, held to [low, high]; 0 when the list lacks it.
int number(const QStringList& list, int index, int low, int high)
{
    return index < list.size()
               ? lmv::bounded::whole(list.at(index), QStringLiteral("layout entry %1").arg(index), 0, low, high)
               : 0;
}

// A list cut or padded to two values: the reader takes exactly two of each.
QList<int> twoOf(const QList<int>& sizes)
{
    // mid() copes with a shorter list, so {100} becomes {100, 0} and an empty list {0, 0}; sizes
    // past the second are dropped.
    QList<int> two = sizes.mid(0, 2);
    while (two.size() < 2)
        two << 0;
    return two;
}

} // namespace

void ModeSettings::loadDefaultConfig(int m)
{
    const QSize base = baseSize();
    // Multiplies before dividing, as 75 / 100 alone is 0 in integers: a width of 1366 gives 102450
    // / 100 = 1024.
    const int c = base.width() * 75 / 100;
    mode = m;
    windowSize = QSize(base.width() * 75 / 100, base.height() * 80 / 100);
    struct Row { int layout, spare; QList<int> outer, inner; int p0, p1; bool h0, h1; };
    Row row;
    switch (m) {
    case 0: row = {1, 1, {100, 100}, {100, 100}, 0, 0, true, false}; break;
    case 1: row = {3, 3, {100, c}, {c, 150}, 0, 1, false, false}; break;
    case 2: row = {3, 0, {100, 620}, {380, 100}, 0, 1, false, false}; break;
    case 3: row = {1, 1, {100, 100}, {100, 100}, 1, 0, true, false}; break;
    case 4: row = {2, 1, {100, 100}, {100, 100}, 0, 0, true, false}; break;
    case 5: row = {0, 1, {100, c}, {150, c}, 0, 1, false, false}; break;
    case 6: row = {3, 1, {100, 620}, {380, 100}, 0, 1, false, false}; break;
    case 7: row = {1, 1, {100, 100}, {400, 100}, 1, 0, true, false}; break;
    default: row = {2, 1, {100, 100}, {100, 100, 100, 100, 100}, 0, 0, true, false}; break;
    }
    layout = row.layout;
    spare = row.spare;
    outerSizes = row.outer;
    innerSizes = row.inner;
    priority[0] = row.p0;
    priority[1] = row.p1;
    hidden[0] = row.h0;
    hidden[1] = row.h1;
}

void ModeSettings::loadAllModes(ModeSettings* table)
{
    if (!table || !globals)
        return;
    for (int i = 0; i < kModeCount; ++i) {
        ModeSettings& r = table[i];
        const QStringList list = lmv::readList(globals->settings, keyOf(i));
        // Entry 0 must read as 1, and a missing or non-numeric one reads as 0. Twelve entries
        // reach up to the first inner size; saving writes thirteen: the marker, eight values and
        // two pairs.
        if (list.value(0).toInt() != 1 || list.size() < 12) {
            r.loadDefaultConfig(i);
            continue;
        }
        r.mode = i;
        // Layouts 0 to 3, the panels' priorities 0 and 1, flags, sizes in pixels.
        const int most = lmv::largestWindow().width();
        r.layout = number(list, 1, 0, 3);
        // A spare entry nothing reads: kept as a whole number.
        r.spare = number(list, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        r.windowSize = QSize(number(list, 3, 0, most), number(list, 4, 0, most));
        r.priority[0] = number(list, 5, 0, 1);
        r.hidden[0] = number(list, 6, 0, 1) != 0;
        r.priority[1] = number(list, 7, 0, 1);
        r.hidden[1] = number(list, 8, 0, 1) != 0;
        r.outerSizes = {number(list, 9, 0, most), number(list, 10, 0, most)};
        // The loop below appends, so a second load into the same table would otherwise pile up
        // sizes.
        r.innerSizes.clear();
        // Entry 12 is optional: a list of twelve leaves one inner size.
        for (int k = 11; k < list.size() && k < 13 && !list.at(k).isNull(); ++k)
            r.innerSizes << number(list, k, 0, most);
    }
}

void ModeSettings::saveAllModes(const ModeSettings* table)
{
    if (!table || !globals)
        return;
    for (int i = 0; i < kModeCount; ++i) {
        const ModeSettings& r = table[i];
        QStringList list{QStringLiteral("1")};
        for (int v : {r.layout, r.spare, r.windowSize.width(), r.windowSize.height(), r.priority[0],
                      int(r.hidden[0]), r.priority[1], int(r.hidden[1])})
            list << QString::number(v);
        for (int v : twoOf(r.outerSizes))
            list << QString::number(v);
        for (int v : twoOf(r.innerSizes))
            list << QString::number(v);
        // The key comes from the record's own mode, not its position, so two records with the same
        // mode would overwrite each other. Loading sets mode to the index on both of its paths.
        globals->settings.setValue(keyOf(r.mode), list);
    }
}

// Without globals a null table is passed on, and the overload returns at once.
void ModeSettings::loadAllModes() { loadAllModes(globals ? globals->modes : nullptr); }
void ModeSettings::saveAllModes() { saveAllModes(globals ? globals->modes : nullptr); }
