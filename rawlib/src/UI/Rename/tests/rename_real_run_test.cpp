// Real renames through the rename dialog: 40 JPEGs with sidecars imported by copy into a
// catalogue on disk, files already under some of the new names, the dialog accepted and the
// rename command run as the thumbnail view runs it; collisions, undo and redo, the sequence
// counter across a restart of the renamer, and a failed move answered Abort.
#include "Commands/Commander.h"
#include "Rename/Rename.h"
#include "UI/Rename/RenameDialog.h"
#include "Rename/RenameFormats.h"
#include "Commands/RenameVersionCommand.h"

#include "../../../Commands/tests/VersionCommandFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
const int kCount = 40;

QString photoName(int n) { return QStringLiteral("DSC_%1.jpg").arg(n, 4, 10, QLatin1Char('0')); }

// Runs `act` on the next modal dialog as soon as it shows, however long it takes to show.
void onModal(std::function<void(QDialog*)> act)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start(10);
}

class RealRenames : public VersionCommands
{
protected:
    void SetUp() override
    {
        // The photographs wait in the import folder before the fixture's import copies them in.
        const QString in = dir.path() + QStringLiteral("/in");
        ASSERT_TRUE(QDir().mkpath(in));
        for (int n = 1; n <= kCount; ++n) {
            const QString name = photoName(n);
            ASSERT_TRUE(importfixture::writeJpeg(in + QLatin1Char('/') + name, "Acme Co.", "X-100", 1,
                                                 "2022:01:02 03:04:05", 100 + n));
            ASSERT_TRUE(importfixture::writeSidecar(in + QLatin1Char('/') + QFileInfo(name).completeBaseName() +
                                                        QStringLiteral(".xmp"),
                                                    n % 5, {QStringLiteral("k%1").arg(n)}));
        }
        VersionCommands::SetUp();
        savedHome = globals->userHome;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        QDir().mkpath(QString(globals->userHome));
        delete globals->rename;
        globals->rename = new Rename;
        delete globals->renameFormats;
        globals->renameFormats = new RenameFormats;
        globals->settings.remove(QStringLiteral("/Dialogs/Rename"));
        RenameVersionCommand::s_replayPauseMs = 0;
        // Files in the way of two of the new names: an image and an orphan sidecar.
        folder = library + QStringLiteral("/in/");
        writeBlocker(QStringLiteral("Trip_003.jpg"));
        writeBlocker(QStringLiteral("Trip_010.xmp"));
        for (int n = 1; n <= kCount; ++n)
            photos << item(photoName(n));
    }
    void TearDown() override
    {
        RenameVersionCommand::s_askRenameProblem = nullptr;
        RenameVersionCommand::s_renameFile = nullptr;
        RenameVersionCommand::s_replayPauseMs = 1000;
        delete globals->renameFormats;
        globals->renameFormats = nullptr;
        delete globals->rename;
        globals->rename = nullptr;
        globals->userHome = savedHome;
        VersionCommands::TearDown();
    }

    void writeBlocker(const QString& name)
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("in the way: " + name.toUtf8());
    }

    // What the thumbnail view does for its rename action: the dialog, then on OK the command
    // from its controls, pushed. The dialog is filled in and accepted as a user would.
    bool renameThroughDialog(const QList<SelectionRecord>& records, const QString& tmpl, int start, const QString& job)
    {
        SelectionList& selection = select(records);
        RenameDialog dialog(selection, nullptr, nullptr, false, Qt::WindowFlags());
        onModal([&](QDialog*) {
            dialog.m_JobNameCombo->setEditText(job);
            dialog.renameStringEdit->setText(tmpl);
            dialog.seqSpinBox->setValue(start);
            dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
        });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        auto* cmd = new RenameVersionCommand(selection, BString(dialog.renameStringEdit->text()),
                                             dialog.childVersionsCheck->isChecked(), dialog.seqSpinBox->value(),
                                             dialog.m_JobNameCombo->currentText());
        cmd->setText(QCoreApplication::translate("ThumbView", "Rename version"));
        cmd->finalize();
        return Commander::instance()->push(cmd);
    }

    QString masterFile(const SelectionRecord& r)
    {
        return one("select f.filename from Version v join MasterFile f on f.id = v.masterID where v.id = ?",
                   {qlonglong(r.id.id)})
            .toString();
    }

    static QMultiMap<QByteArray, int> digests(const QMap<QString, QByteArray>& files)
    {
        QMultiMap<QByteArray, int> out;
        for (const QByteArray& d : files)
            out.insert(d, 0);
        return out;
    }

    // Every photograph's master row names a file on disk that holds its own pixels, with its own
    // sidecar under the same stem; nothing under an old name stays behind for a renamed one.
    void expectSetsWhole(const QMap<QString, QByteArray>& original)
    {
        const QMap<QString, QByteArray> now = libraryFiles();
        for (int n = 1; n <= kCount; ++n) {
            const QString file = masterFile(photos[n - 1]);
            const QString stem = QFileInfo(file).completeBaseName();
            const QString oldStem = QFileInfo(photoName(n)).completeBaseName();
            EXPECT_EQ(now.value(QStringLiteral("in/") + file), original.value(QStringLiteral("in/") + photoName(n)))
                << qPrintable(file);
            EXPECT_EQ(now.value(QStringLiteral("in/") + stem + QStringLiteral(".xmp")),
                      original.value(QStringLiteral("in/") + oldStem + QStringLiteral(".xmp")))
                << qPrintable(stem);
            if (stem != oldStem) {
                EXPECT_FALSE(now.contains(QStringLiteral("in/") + photoName(n)));
                EXPECT_FALSE(now.contains(QStringLiteral("in/") + oldStem + QStringLiteral(".xmp")));
            }
        }
    }

    BString savedHome;
    QString folder;
    QList<SelectionRecord> photos;
};
} // namespace

TEST_F(RealRenames, SequenceNamesCollisionsUndoRedoAndTheCounterAcrossARestart)
{
    const auto filesBefore = libraryFiles();
    const QStringList stateBefore = state();

    ASSERT_TRUE(renameThroughDialog(photos, QStringLiteral("[jobname]_[3rseq][oext]"), 1, QStringLiteral("Trip")));
    for (int n = 1; n <= kCount; ++n) {
        const QString expected = n == 3 || n == 10 ? QStringLiteral("Trip_%1_1.jpg").arg(n, 3, 10, QLatin1Char('0'))
                                                   : QStringLiteral("Trip_%1.jpg").arg(n, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(masterFile(photos[n - 1]), expected) << n;
    }
    const auto filesAfter = libraryFiles();
    EXPECT_EQ(digests(filesAfter), digests(filesBefore)) << "no file overwritten, none lost";
    EXPECT_EQ(filesAfter.value(QStringLiteral("in/Trip_003.jpg")), filesBefore.value(QStringLiteral("in/Trip_003.jpg")));
    EXPECT_EQ(filesAfter.value(QStringLiteral("in/Trip_010.xmp")), filesBefore.value(QStringLiteral("in/Trip_010.xmp")));
    expectSetsWhole(filesBefore);
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("rseq")), kCount + 1) << "one past the last number";
    EXPECT_EQ(Commander::instance()->undoText(), QStringLiteral("Rename version"));

    Commander::instance()->undo();
    EXPECT_EQ(libraryFiles(), filesBefore);
    EXPECT_EQ(state(), stateBefore);
    Commander::instance()->redo();
    EXPECT_EQ(libraryFiles(), filesAfter);
    expectSetsWhole(filesBefore);

    // The counter is written when the renamer goes and read when the next one comes.
    delete globals->rename;
    globals->rename = new Rename;
    EXPECT_EQ(globals->rename->m_hash.value(QStringLiteral("rseq")), kCount + 1);

    // Two versions under one name: the second takes "_1".
    ASSERT_TRUE(renameThroughDialog({photos[0], photos[1]}, QStringLiteral("Harbour"), 1, QString()));
    EXPECT_EQ(masterFile(photos[0]), QStringLiteral("Harbour.jpg")) << "[oext] was completed for the masters";
    EXPECT_EQ(masterFile(photos[1]), QStringLiteral("Harbour_1.jpg"));
    EXPECT_EQ(digests(libraryFiles()), digests(filesBefore));
    expectSetsWhole(filesBefore);
}

TEST_F(RealRenames, AFailureAtTheTenthFileAnsweredAbortLeavesEverySetWhole)
{
    const auto filesBefore = libraryFiles();
    const QStringList stateBefore = state();
    int moves = 0;
    QString failed;
    RenameVersionCommand::s_renameFile = [&](const QString& from, const QString& to) {
        if (++moves == 10 || from == failed) {
            failed = from;
            return false;
        }
        return QFile::rename(from, to);
    };
    int asked = 0;
    RenameVersionCommand::s_askRenameProblem = [&](const QString&, const QString&) {
        ++asked;
        return int(RenameVersionCommand::Abort);
    };
    renameThroughDialog(photos, QStringLiteral("Final_[3rseq][oext]"), 1, QString());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(failed.isEmpty());
    EXPECT_EQ(digests(libraryFiles()), digests(filesBefore));
    expectSetsWhole(filesBefore);
    EXPECT_EQ(libraryFiles(), filesBefore) << "Abort takes every set back";
    EXPECT_EQ(state(), stateBefore) << "the catalogue matches";
}

LMV_XDG_SANDBOX_MAIN
