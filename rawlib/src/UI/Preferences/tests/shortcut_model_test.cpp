// The shortcut model: a flat table checked by Qt's model tester (alone and through a sort
// proxy), its columns and roles, registering actions, copying without touching actions, the
// conflict lookup over live actions, and the "hotkeys.xml" file written and read back.
#include "ShortcutFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <signal.h>
#include <sys/resource.h>

namespace {

using Model = ShortcutFixture;

QString shown(ShortcutSettingsModel& m, int row, int column, int role = Qt::DisplayRole)
{
    const QVariant v = m.data(m.index(row, column), role);
    if (v.userType() == qMetaTypeId<QKeySequence>())
        return v.value<QKeySequence>().toString(QKeySequence::PortableText);
    return v.toString();
}

int rowOf(ShortcutSettingsModel& m, const QString& name)
{
    return m.rowList().indexOf(name);
}

TEST_F(Model, FlatTableUnderTheModelTester)
{
    ShortcutSettingsModel& m = window->current;
    QAbstractItemModelTester alone(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&m);
    proxy.sort(0);
    QAbstractItemModelTester sorted(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.columnCount(), 3);
    const QModelIndex row0 = m.index(0, 0);
    EXPECT_EQ(m.rowCount(row0), 0);
    EXPECT_FALSE(m.hasChildren(row0));
    EXPECT_TRUE(m.hasChildren());
    EXPECT_FALSE(m.index(0, 0, row0).isValid());
    EXPECT_FALSE(m.index(-1, 0).isValid());
    EXPECT_FALSE(m.index(0, -1).isValid());
    EXPECT_FALSE(m.index(5, 0).isValid());
    EXPECT_TRUE(m.index(4, 3).isValid()); // the display name column, read by copyFrom
    EXPECT_FALSE(m.parent(row0).isValid());

    // Changes the tester follows: registering, editing, copying, reading a file.
    QAction extra("Rotate Left", &window->widget);
    m.addAction(&extra, "Rotate Left", "Rotate &Left");
    EXPECT_EQ(m.rowCount(), 6);
    EXPECT_EQ(proxy.rowCount(), 6);
    EXPECT_TRUE(m.setData(m.index(rowOf(m, "Rotate Left"), 1), "Ctrl+L"));
    m.copyFrom(&window->defaults);
    EXPECT_EQ(proxy.rowCount(), 5);
    ASSERT_TRUE(m.writeKeys(BString(hotkeys())));
    m.readKeys(BString(hotkeys()));
    EXPECT_EQ(proxy.data(proxy.index(0, 0)).toString(), "&Redo"); // sorted by the shown text
    EXPECT_EQ(proxy.data(proxy.index(2, 0)).toString(), "Copy & Paste Settings");
}

TEST_F(Model, ColumnsAndRoles)
{
    ShortcutSettingsModel& m = window->defaults;
    // Rows in registration order.
    EXPECT_EQ(m.rowList(), QStringList({"Undo", "Redo", "Copy Settings", "Zoom to Fit", "Toggle Soft Proofing"}));
    EXPECT_EQ(shown(m, 0, 0), "&Undo");                  // a mnemonic stays
    EXPECT_EQ(shown(m, 2, 0), "Copy & Paste Settings");  // "&&" is shown as "&"
    EXPECT_EQ(shown(m, 3, 0), "Zoom to Fit");            // no display name: the name
    EXPECT_EQ(shown(m, 0, 0, Qt::UserRole), "Undo");
    EXPECT_EQ(shown(m, 2, 3, Qt::UserRole), "Copy && Paste Settings");
    EXPECT_EQ(shown(m, 1, 1), "Ctrl+Shift+Z");
    EXPECT_EQ(m.data(m.index(1, 1)).userType(), qMetaTypeId<QKeySequence>());
    EXPECT_EQ(shown(m, 4, 1), "( none )");
    EXPECT_TRUE(m.data(m.index(4, 1), Qt::UserRole).value<QKeySequence>().isEmpty());
    EXPECT_EQ(m.data(m.index(4, 1), Qt::UserRole).userType(), qMetaTypeId<QKeySequence>());
    EXPECT_EQ(m.data(m.index(0, 2), Qt::UserRole).toULongLong(), quint64(quintptr(actions["Undo"])));
    EXPECT_FALSE(m.data(m.index(0, 2)).isValid());
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m.data(QModelIndex()).isValid());

    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Action");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Shortcut");
    EXPECT_FALSE(m.headerData(2, Qt::Horizontal).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    EXPECT_EQ(m.flags(m.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    EXPECT_EQ(m.flags(m.index(0, 0)), Qt::ItemIsEnabled);
    EXPECT_EQ(m.flags(m.index(0, 2)), Qt::ItemIsEnabled);
}

TEST_F(Model, AddingAnActionTwiceFollowsTheSecond)
{
    ShortcutSettingsModel& m = window->defaults;
    m.addAction(nullptr, "Nothing", "");
    EXPECT_EQ(m.rowCount(), 5);
    QAction second("Undo again", &window->widget);
    second.setShortcut(QKeySequence("Alt+U"));
    m.addAction(&second, "Undo", "Undo again");
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.getAction("Undo"), &second);
    EXPECT_EQ(second.shortcut().toString(), "Ctrl+Z"); // takes the entry's key
    EXPECT_EQ(live("Undo"), "Ctrl+Z");                  // the first keeps its own
    EXPECT_EQ(m.setKeyforAction("Undo", QKeySequence("Ctrl+U")), 0);
    EXPECT_EQ(second.shortcut().toString(), "Ctrl+U");
    EXPECT_EQ(live("Undo"), "Ctrl+Z"); // no longer followed
    EXPECT_EQ(m.getAction("Missing"), nullptr);
}

TEST_F(Model, CopyingLeavesActionsAloneWhileSettingKeysChangesThem)
{
    ShortcutSettingsModel page;
    QSignalSpy resets(&page, &QAbstractItemModel::modelReset);
    page.copyFrom(&window->current);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(page.isChanged());
    EXPECT_EQ(page.rowList(), window->current.rowList());
    EXPECT_EQ(page.getAction("Redo"), actions["Redo"]);
    EXPECT_EQ(shown(page, 2, 0), "Copy & Paste Settings");
    EXPECT_EQ(page.entries().value("Redo").row(), 1);

    // Keys copied from a source that differs from the live actions do not reach the actions.
    window->defaults.setKeyforAction("Undo", QKeySequence("Ctrl+Z"));
    actions["Undo"]->setShortcut(QKeySequence("F9"));
    page.copyFrom(&window->defaults);
    EXPECT_EQ(shown(page, 0, 1), "Ctrl+Z");
    EXPECT_EQ(live("Undo"), "F9");

    QSignalSpy changes(&page, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(page.setKeyforAction("Undo", QKeySequence("Ctrl+Y")), 0);
    EXPECT_EQ(live("Undo"), "Ctrl+Y");
    EXPECT_EQ(changes.count(), 0); // no notice, no changed flag
    page.setChanged(false);
    EXPECT_EQ(page.setKeyforAction("Missing", QKeySequence("Ctrl+Y")), -1);
    EXPECT_FALSE(page.isChanged());
}

TEST_F(Model, KeyInUseNeedsALiveActionAndAnEntry)
{
    ShortcutSettingsModel& m = window->current;
    QKeySequence none;
    EXPECT_EQ(m.keyInUse(none), QString());
    QKeySequence undo("Ctrl+Z");
    EXPECT_EQ(m.keyInUse(undo), "Undo");
    // An action outside the model carries F2: no entry holds it, so it counts as free.
    QAction stranger("Stranger", &window->widget);
    stranger.setShortcut(QKeySequence("F2"));
    QKeySequence f2("F2");
    EXPECT_EQ(m.keyInUse(f2), QString());
    // An entry holds F3 while no live action carries it.
    ShortcutSettingsModel other;
    QAction loose("Loose"); // not a child of the window
    loose.setShortcut(QKeySequence("F3"));
    other.addAction(&loose, "Loose", "");
    QKeySequence f3("F3");
    EXPECT_EQ(other.keyInUse(f3), QString());
    // Entries are walked in name order.
    QAction twin("Twin", &window->widget);
    twin.setShortcut(QKeySequence("F4"));
    other.addAction(&twin, "B twin", "");
    QAction twin2("Twin 2", &window->widget);
    twin2.setShortcut(QKeySequence("F4"));
    other.addAction(&twin2, "A twin", "");
    QKeySequence f4("F4");
    EXPECT_EQ(other.keyInUse(f4), "A twin");
    windowDouble() = nullptr; // no main window: nothing is in use
    EXPECT_EQ(m.keyInUse(undo), QString());
}

TEST_F(Model, HotkeysFileRoundTrip)
{
    ShortcutSettingsModel& m = window->current;
    m.setKeyforAction("Redo", QKeySequence("Ctrl+Shift+H"));
    m.setChanged(true);
    ASSERT_TRUE(m.writeKeys());
    EXPECT_FALSE(m.isChanged());
    const QByteArray bytes = read(hotkeys());
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Hotkeys>\n    <Action "));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(bytes));
    EXPECT_EQ(doc.documentElement().tagName(), "Hotkeys");
    const QDomNodeList list = doc.elementsByTagName("Action");
    QStringList names, keys;
    for (int i = 0; i < list.size(); ++i) {
        names << list.at(i).toElement().attribute("name");
        keys << list.at(i).toElement().attribute("keysequence");
    }
    EXPECT_EQ(names, QStringList({"Copy Settings", "Redo", "Toggle Soft Proofing", "Undo", "Zoom to Fit"}));
    EXPECT_EQ(keys, QStringList({"Ctrl+C", "Ctrl+Shift+H", "", "Ctrl+Z", "Ctrl+0"}));

    // The next start: a copy of the defaults reads the file and the actions follow.
    for (QAction* a : actions)
        a->setShortcut(QKeySequence());
    ShortcutSettingsModel next;
    next.copyFrom(&window->defaults);
    next.readKeys();
    EXPECT_FALSE(next.isChanged());
    EXPECT_EQ(live("Redo"), "Ctrl+Shift+H");
    EXPECT_EQ(live("Undo"), "Ctrl+Z");
    EXPECT_EQ(live("Toggle Soft Proofing"), "");
    EXPECT_EQ(shown(next, 1, 1), "Ctrl+Shift+H");
}

TEST_F(Model, ReadingFileCases)
{
    ShortcutSettingsModel& m = window->current;
    const QString path = dir.path() + "/keys.xml";
    struct Case {
        const char* xml;
        QStringList expected; // Undo, Redo, Zoom to Fit
        int first, last;      // rows announced, -1: none
    } cases[] = {
        // a name listed twice ends with the later key; any root, any depth
        {"<Keys><Action name=\"Undo\" keysequence=\"F1\"/><g><Action name=\"Undo\" keysequence=\"F6\"/></g></Keys>",
         {"F6", "Ctrl+Shift+Z", "Ctrl+0"}, 0, 0},
        // an element without "keysequence" clears the shortcut
        {"<Hotkeys><Action name=\"Redo\"/><Action name=\"Zoom to Fit\" keysequence=\"Ctrl+9\"/></Hotkeys>",
         {"Ctrl+Z", "", "Ctrl+9"}, 1, 3},
        // matching nothing
        {"<Hotkeys><Action name=\"Elsewhere\" keysequence=\"F1\"/></Hotkeys>", {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+0"}, -1, -1},
    };
    for (const Case& c : cases) {
        m.copyFrom(&window->defaults);
        for (const QString& name : actions.keys())
            m.setKeyforAction(name, window->defaults.entries().value(name).keySeq());
        m.setChanged(false);
        write(path, c.xml);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        m.readKeys(BString(path));
        EXPECT_TRUE(m.isChanged()) << c.xml;
        EXPECT_EQ(QStringList({live("Undo"), live("Redo"), live("Zoom to Fit")}), c.expected) << c.xml;
        if (c.first < 0) {
            EXPECT_EQ(changes.count(), 0) << c.xml;
        } else {
            ASSERT_EQ(changes.count(), 1) << c.xml;
            EXPECT_EQ(changes.at(0).at(0).toModelIndex(), m.index(c.first, 0));
            EXPECT_EQ(changes.at(0).at(1).toModelIndex(), m.index(c.last, 2));
        }
    }

    // A missing file and one that does not parse change nothing and set no flag.
    m.setChanged(false);
    m.readKeys(BString(dir.path() + "/missing.xml"));
    write(path, "<Hotkeys><Action name=\"Undo\" keysequence=\"F7\">");
    m.readKeys(BString(path));
    EXPECT_FALSE(m.isChanged());
    EXPECT_EQ(live("Undo"), "Ctrl+Z");
}

QStringList& warnings()
{
    static QStringList list;
    return list;
}

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings() << message;
}

// A file built to exhaust the reader (nested without end, or endless elements) is refused before
// it is parsed: a warning names it and no shortcut changes.
TEST_F(Model, AFileNestedTooDeeplyIsRefusedAndChangesNothing)
{
    ShortcutSettingsModel& m = window->current;
    const QString path = dir.path() + "/hotkeys-big.xml";
    const QByteArray first = "<Hotkeys><Action name=\"Undo\" keysequence=\"F9\"/>";
    const QByteArray deep = first + QByteArray("<g>").repeated(30000) + QByteArray("</g>").repeated(30000) + "</Hotkeys>";
    const QByteArray many = first + QByteArray("<Action name=\"x\"/>").repeated(100001) + "</Hotkeys>";
    for (const QByteArray* bytes : {&deep, &many}) {
        write(path, *bytes);
        m.setChanged(false);
        warnings().clear();
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        const QtMessageHandler previous = qInstallMessageHandler(&keepWarnings);
        m.readKeys(BString(path));
        qInstallMessageHandler(previous);
        EXPECT_EQ(live("Undo"), "Ctrl+Z");
        EXPECT_FALSE(m.isChanged());
        EXPECT_EQ(changes.count(), 0);
        ASSERT_EQ(warnings().size(), 1);
        EXPECT_TRUE(warnings().at(0).contains(path)) << warnings().at(0).toStdString();
    }
    // Within the bounds the same kind of file is read.
    write(path, first + QByteArray("<g>").repeated(60) + QByteArray("</g>").repeated(60) + "</Hotkeys>");
    m.readKeys(BString(path));
    EXPECT_EQ(live("Undo"), "F9");
}

TEST_F(Model, AModelWithoutEntriesLeavesTheFile)
{
    write(hotkeys(), "<Hotkeys><Action name=\"Undo\" keysequence=\"F8\"/></Hotkeys>");
    ShortcutSettingsModel empty;
    empty.setChanged(true);
    EXPECT_FALSE(empty.writeKeys());
    EXPECT_FALSE(empty.isChanged());
    EXPECT_EQ(read(hotkeys()), "<Hotkeys><Action name=\"Undo\" keysequence=\"F8\"/></Hotkeys>");
}

// A write that fails part-way (the file size limit) keeps the user's shortcuts and leaves no
// temporary file behind.
TEST_F(Model, AFailedWriteKeepsTheOldFile)
{
    const QByteArray old = "<Hotkeys><Action name=\"Undo\" keysequence=\"F8\"/></Hotkeys>";
    write(hotkeys(), old);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = window->current.writeKeys();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(read(hotkeys()), old);
    EXPECT_EQ(QDir(globals->userHome.toQString()).entryList(QDir::Files), QStringList({"hotkeys.xml"}));
}

TEST_F(Model, EditingAShortcutCell)
{
    ShortcutSettingsModel& m = window->current;
    QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
    const QModelIndex zoom = m.index(rowOf(m, "Zoom to Fit"), 1);
    EXPECT_TRUE(m.setData(zoom, "Ctrl+9"));
    EXPECT_EQ(live("Zoom to Fit"), "Ctrl+9");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex(), zoom);
    EXPECT_TRUE(m.setData(zoom, QVariant::fromValue(QKeySequence("F12"))));
    EXPECT_EQ(live("Zoom to Fit"), "F12");
    m.clearKey(zoom);
    EXPECT_EQ(live("Zoom to Fit"), "");
    EXPECT_EQ(shown(m, zoom.row(), 1), "( none )");
    // Other roles, columns and indexes are refused.
    EXPECT_FALSE(m.setData(zoom, "F5", Qt::DisplayRole));
    EXPECT_FALSE(m.setData(m.index(zoom.row(), 0), "F5"));
    EXPECT_FALSE(m.setData(QModelIndex(), "F5"));
    EXPECT_EQ(live("Zoom to Fit"), "");
    EXPECT_FALSE(m.isChanged());
}

} // namespace

LMV_XDG_SANDBOX_MAIN
