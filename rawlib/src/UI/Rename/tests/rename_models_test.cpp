// The rename preferences models: templates and counters on private copies, written back on apply;
// the counters file goes through a temporary file, so a failed write keeps every counter.
#include "UI/Rename/AddRenameFormat.h"
#include "Globals/Globals.h"
#include "Rename/Rename.h"
#include "UI/Rename/RenameFormatModel.h"
#include "Rename/RenameFormats.h"
#include "UI/Rename/SequencesModel.h"
#include "UI/Rename/SpinBoxDelegate.h"
#include "Rename/TextFileCommit.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The models give the root index Qt::ItemIsEnabled, as the preferences pages expect; the model
// tester's one objection to that is let through, every other objection fails the test.
QStringList& testerComplaints()
{
    static QStringList list;
    return list;
}

void collectComplaints(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && text.startsWith(QLatin1String("FAIL!")) &&
        !text.contains(QLatin1String("flags == Qt::ItemIsDropEnabled || flags == 0")))
        testerComplaints() << text;
}

struct Tester
{
    explicit Tester(QAbstractItemModel* model)
        : previous(qInstallMessageHandler(collectComplaints))
        , tester(model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }
    ~Tester()
    {
        qInstallMessageHandler(previous);
        EXPECT_TRUE(testerComplaints().isEmpty()) << testerComplaints().join(QLatin1Char('\n')).toStdString();
        testerComplaints().clear();
    }
    QtMessageHandler previous;
    QAbstractItemModelTester tester;
};

class RenameModels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        globals->userHome = BString(home.path());
        QDir().mkpath(QFileInfo(RenameFormats::filePath()).absolutePath());
        QFile f(RenameFormats::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Dated|||[yyyy][mm][dd]_[name]\nJob|||[jobname]_[3jobseq]\nPlain|||[name]\n");
        f.close();
        delete globals->renameFormats;
        globals->renameFormats = new RenameFormats;
        delete globals->rename;
        globals->rename = new Rename;
    }
    void TearDown() override
    {
        TextFileCommit::failBeforeCommit = nullptr;
        delete globals->rename;
        globals->rename = nullptr;
        delete globals->renameFormats;
        globals->renameFormats = nullptr;
    }
    QString sequences() const { return home.path() + QStringLiteral("/sequences.txt"); }

    QTemporaryDir home;
};

QStringList names(const RenameFormatModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, 0)).toString() + QLatin1Char('=') + m.data(m.index(r, 1)).toString();
    return out;
}

QStringList rows(const SequencesModel& m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, 0)).toString() + QLatin1Char('=') + m.data(m.index(r, 1)).toString();
    return out;
}
} // namespace

TEST_F(RenameModels, TemplateTableEditsThePrivateStoreOnly)
{
    RenameFormatModel model;
    Tester tester(&model);
    EXPECT_EQ(names(model), (QStringList{"Dated=[yyyy][mm][dd]_[name]", "Job=[jobname]_[3jobseq]", "Plain=[name]"}));
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Format Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Format"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsEnabled);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::EditRole).toString(), QStringLiteral("[jobname]_[3jobseq]"));
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ToolTipRole).isValid());

    // Refused: a null value, another role, an invalid index.
    EXPECT_FALSE(model.setData(model.index(0, 1), QVariant()));
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_FALSE(model.setData(QModelIndex(), QStringLiteral("x")));

    // A new template text; a rename that moves the row to its sorted place with its text.
    EXPECT_TRUE(model.setData(model.index(2, 1), QStringLiteral("[vname]")));
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("Zeta")));
    EXPECT_EQ(names(model), (QStringList{"Job=[jobname]_[3jobseq]", "Plain=[vname]", "Zeta=[yyyy][mm][dd]_[name]"}));
    // A blank name removes the template.
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("   ")));
    EXPECT_EQ(names(model), (QStringList{"Plain=[vname]", "Zeta=[yyyy][mm][dd]_[name]"}));

    // The library-wide store and the file still hold the old templates.
    EXPECT_EQ(globals->renameFormats->format(QStringLiteral("Dated")), QStringLiteral("[yyyy][mm][dd]_[name]"));
    EXPECT_TRUE(readAll(RenameFormats::filePath()).contains("Dated|||"));

    model.saveChanges();
    EXPECT_EQ(readAll(RenameFormats::filePath()), QByteArray("Plain|||[vname]\nZeta|||[yyyy][mm][dd]_[name]\n"));
    EXPECT_EQ(globals->renameFormats->format(QStringLiteral("Zeta")), QStringLiteral("[yyyy][mm][dd]_[name]"));
    EXPECT_TRUE(globals->renameFormats->format(QStringLiteral("Dated")).isEmpty());
}

TEST_F(RenameModels, AddingAndRemovingTemplates)
{
    RenameFormatModel model;
    Tester tester(&model);
    EXPECT_FALSE(model.addRenameFormat(QStringLiteral("   "), QStringLiteral("[name]")));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.addRenameFormat(QStringLiteral(" Birthday "), QStringLiteral(" [name]_[seq] ")));
    EXPECT_EQ(names(model), (QStringList{"Birthday=[name]_[seq]", "Dated=[yyyy][mm][dd]_[name]",
                                         "Job=[jobname]_[3jobseq]", "Plain=[name]"}));
    // The same name again replaces its template.
    EXPECT_TRUE(model.addRenameFormat(QStringLiteral("Plain"), QStringLiteral("[oname]")));
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("[oname]"));

    EXPECT_TRUE(model.removeRows(1, 2));
    EXPECT_EQ(names(model), (QStringList{"Birthday=[name]_[seq]", "Plain=[oname]"}));
    EXPECT_FALSE(model.removeRows(1, 5));
    EXPECT_EQ(model.rowCount(), 2);
    // A removal that starts before the first row, names no row, runs one past the last or asks
    // below a row is refused and removes nothing; exactly to the last row is taken.
    struct Case {
        const char* name;
        int row, count;
        bool below;
    };
    const Case refused[] = {{"before the first", -1, 1, false}, {"no rows", 0, 0, false}, {"fewer than none", 0, -1, false},
                            {"one past the last", 1, 2, false}, {"below a row", 0, 1, true}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(model.removeRows(c.row, c.count, c.below ? model.index(0, 0) : QModelIndex()));
        EXPECT_EQ(names(model), (QStringList{"Birthday=[name]_[seq]", "Plain=[oname]"}));
    }
    EXPECT_TRUE(model.removeRows(1, 1));
    EXPECT_EQ(names(model), QStringList{"Birthday=[name]_[seq]"});
}

TEST_F(RenameModels, AddDialogForm)
{
    AddRenameFormat dialog(nullptr, "add", false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Renaming Format"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("add"));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_TRUE(dialog.windowFlags() & Qt::Dialog);
    EXPECT_EQ(dialog.formatName_label->text(), QStringLiteral("Format Name"));
    EXPECT_EQ(dialog.format_label->text(), QStringLiteral("Format"));
    EXPECT_NE(dialog.findChild<QLineEdit*>(QStringLiteral("formatName_edit")), nullptr);
    Ui::AddRenameFormat* form = &dialog;
    EXPECT_EQ(form->format_edit, dialog.findChild<QLineEdit*>(QStringLiteral("format_edit")));
    AddRenameFormat modal(nullptr, nullptr, true);
    EXPECT_TRUE(modal.isModal());
    QTimer::singleShot(0, &dialog, [&] { dialog.buttonBox->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    QTimer::singleShot(0, &dialog, [&] { dialog.buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

TEST_F(RenameModels, CounterTableListsTheRenamersCounters)
{
    Rename& r = *globals->rename;
    r.m_hash = {{"seq", 12}, {"cseq", 4}, {"rseq", 9}, {"job:Wedding", 7}, {"job:Old", 0},
                {"queue:Print", -2}, {"plain", 3}};
    SequencesModel model;
    Tester tester(&model);
    EXPECT_EQ(rows(model), (QStringList{"Wedding=7", "plain=3", "seq=12"}));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Sequence Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Next Value"));
    EXPECT_FALSE(model.headerData(1, Qt::Vertical).isValid());
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toInt(), 7);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);

    // "seq" is accepted but kept; column 0 and null values are refused.
    EXPECT_TRUE(model.setData(model.index(2, 1), 99));
    EXPECT_EQ(model.m_sequences.value("seq"), 12);
    EXPECT_FALSE(model.setData(model.index(0, 0), 5));
    EXPECT_FALSE(model.setData(model.index(0, 1), QVariant()));
    EXPECT_TRUE(model.setData(model.index(0, 1), 0));
    EXPECT_TRUE(model.removeRows(1, 1));
    EXPECT_EQ(rows(model), (QStringList{"Wedding=0", "seq=12"}));

    // Nothing reaches the renamer until the page is applied.
    EXPECT_EQ(r.m_hash.value("plain"), 3);
    r.sessionStart(false, false);
    model.saveChanges();
    r.sessionEnd();
    EXPECT_EQ(readAll(sequences()), QByteArray("job:Wedding|||0\nseq|||12\n"));
    EXPECT_EQ(r.m_hash.value("job:Wedding", -1), 0);
    EXPECT_FALSE(r.m_hash.contains("plain"));
    EXPECT_EQ(r.m_hash.value("cseq"), 1);
    EXPECT_EQ(r.m_hash.value("rseq"), 1);
    // The renamer's own writer drops the counter at 0.
    EXPECT_TRUE(r.saveHash());
    EXPECT_FALSE(readAll(sequences()).contains("Wedding"));
}

TEST_F(RenameModels, MissingSeqIsListedAtOne)
{
    globals->rename->m_hash = {{"job:A", 2}};
    SequencesModel model;
    EXPECT_EQ(rows(model), (QStringList{"A=2", "seq=1"}));
}

TEST_F(RenameModels, FailedCounterWriteKeepsTheOldFile)
{
    QFile f(sequences());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("seq|||40\njob:Wedding|||8\n");
    f.close();
    globals->rename->loadHash();
    SequencesModel model;
    ASSERT_TRUE(model.setData(model.index(0, 1), 100));
    TextFileCommit::failBeforeCommit = [](const QString&) { return true; };
    globals->rename->sessionStart(false, false);
    model.saveChanges();
    globals->rename->sessionEnd();
    // Said where the counters were saved, not passed over.
    QStringList said;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == QLatin1String("notStoredNotice")) {
            said << box->text();
            box->deleteLater();
        }
    EXPECT_EQ(said.size(), 1) << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.value(0).contains(QLatin1String("rename sequences"))) << said.value(0).toStdString();
    EXPECT_TRUE(said.value(0).contains(sequences())) << "which file: " << said.value(0).toStdString();
    EXPECT_TRUE(said.value(0).contains(QLatin1String("stopped before it was committed"))) << "why: "
                                                                                          << said.value(0).toStdString();
    // The renamer's own save answers the same.
    EXPECT_FALSE(globals->rename->saveHash());
    EXPECT_EQ(readAll(sequences()), QByteArray("seq|||40\njob:Wedding|||8\n"));
    EXPECT_EQ(globals->rename->m_hash.value("job:Wedding"), 8);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"sequences.txt"});
    TextFileCommit::failBeforeCommit = nullptr;
    EXPECT_TRUE(model.saveHash());
    EXPECT_EQ(readAll(sequences()), QByteArray("job:Wedding|||100\nseq|||40\n"));
}

TEST_F(RenameModels, SpinBoxDelegateTakesTypedValues)
{
    globals->rename->m_hash = {{"job:A", 2}, {"seq", 5}};
    SequencesModel model;
    SpinBoxDelegate delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = QRect(3, 4, 50, 20);
    QWidget* editor = delegate.createEditor(&parent, option, model.index(0, 1));
    auto* box = qobject_cast<QSpinBox*>(editor);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &parent);
    EXPECT_EQ(box->minimum(), 0);
    EXPECT_EQ(box->maximum(), 10000000);
    delegate.setEditorData(box, model.index(0, 1));
    EXPECT_EQ(box->value(), 2);
    delegate.updateEditorGeometry(box, option, model.index(0, 1));
    EXPECT_EQ(box->geometry(), QRect(3, 4, 50, 20));
    // Typed but not confirmed.
    box->findChild<QLineEdit*>()->setText(QStringLiteral("345"));
    delegate.setModelData(box, &model, model.index(0, 1));
    EXPECT_EQ(model.m_sequences.value("job:A"), 345);
    box->findChild<QLineEdit*>()->setText(QStringLiteral("10000001"));
    delegate.setModelData(box, &model, model.index(0, 1));
    EXPECT_LE(model.m_sequences.value("job:A"), 10000000);
}

LMV_XDG_SANDBOX_MAIN

// Every edit of the template table stays in the page's own store until the page is applied: the
// file keeps its bytes, then gets exactly the edited table. Renaming onto a stored name takes that
// name over, a row fewer.
TEST_F(RenameModels, EachTemplateEditReachesTheFileOnlyWhenApplied)
{
    const struct {
        const char* what;
        int row, column;
        const char* value;
        QStringList rows;
        QByteArray written;
    } cases[] = {
        {"a new template text", 2, 1, "[vname]", {"Dated=[yyyy][mm][dd]_[name]", "Job=[jobname]_[3jobseq]", "Plain=[vname]"},
         "Dated|||[yyyy][mm][dd]_[name]\nJob|||[jobname]_[3jobseq]\nPlain|||[vname]\n"},
        {"a new name", 0, 0, "Zeta", {"Job=[jobname]_[3jobseq]", "Plain=[name]", "Zeta=[yyyy][mm][dd]_[name]"},
         "Job|||[jobname]_[3jobseq]\nPlain|||[name]\nZeta|||[yyyy][mm][dd]_[name]\n"},
        {"a stored name", 0, 0, "Job", {"Job=[yyyy][mm][dd]_[name]", "Plain=[name]"},
         "Job|||[yyyy][mm][dd]_[name]\nPlain|||[name]\n"},
        {"a blank name", 1, 0, "  ", {"Dated=[yyyy][mm][dd]_[name]", "Plain=[name]"},
         "Dated|||[yyyy][mm][dd]_[name]\nPlain|||[name]\n"},
    };
    const QByteArray before = readAll(RenameFormats::filePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stored templates as the fixture leaves them, in the file and in the library's store.
        QFile f(RenameFormats::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(before), before.size());
        f.close();
        delete globals->renameFormats;
        globals->renameFormats = new RenameFormats;
        RenameFormatModel model;
        Tester tester(&model);
        EXPECT_TRUE(model.setData(model.index(c.row, c.column), QString::fromLatin1(c.value)));
        EXPECT_EQ(names(model), c.rows);
        EXPECT_EQ(readAll(RenameFormats::filePath()), before);
        EXPECT_EQ(globals->renameFormats->format(QStringLiteral("Job")), QStringLiteral("[jobname]_[3jobseq]"));
        model.saveChanges();
        EXPECT_EQ(readAll(RenameFormats::filePath()), c.written);
    }
}
