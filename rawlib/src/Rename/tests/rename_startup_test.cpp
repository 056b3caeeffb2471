// The library's start-up makes the renaming engine (reading the counters) and the rename formats
// store (reading the language's templates); deleting the globals writes the counters back.
#include "Globals/Globals.h"
#include "Rename/Rename.h"
#include "Rename/RenameFormats.h"

#include "../../Globals/tests/XdgSandbox.h"

#include <QFile>
#include <QSet>

namespace {
// ASSERT macros need a void function, and a failing one leaves this helper only; the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}
} // namespace

TEST(RenameStartUp, LateInitLoadsAndDestructionSaves)
{
    const QString user = sandboxPath("user");
    // The file leaves out cseq and rseq, so the engine has to supply them at 1.
    writeFile(user + QStringLiteral("/sequences.txt"), "seq|||5\njob:Studio|||3\n");
    writeFile(user + QStringLiteral("/locale/en/rename.txt"), "Numbered|||[oname]_[4seq]\n");

    globals = new Globals;
    globals->systemHome = sandboxPath("system");
    globals->settings.setValue(globals->userFolderKey, user);
    globals->setDBHome(sandboxPath("catalogue"));
    // The paths are set up before lateInit because the engine and the store look for their files
    // under userHome while they are being made.
    globals->setupPaths(false);
    globals->lateInit();
    ASSERT_NE(globals->rename, nullptr);
    ASSERT_NE(globals->renameFormats, nullptr);
    EXPECT_EQ(globals->renameFormats->format(QStringLiteral("Numbered")), QStringLiteral("[oname]_[4seq]"));

    Rename* r = globals->rename;
    EXPECT_EQ(r->m_hash.value(QStringLiteral("seq")), 5);
    EXPECT_EQ(r->m_hash.value(QStringLiteral("cseq")), 1);
    QString tmpl = QStringLiteral("[4seq]-[jobseq]");
    r->sessionStart(false, false);
    // The job name is shared state under the engine's lock, so it is set after sessionStart.
    r->m_jobName = QStringLiteral("Studio");
    // The width fills 5 to "0005"; [jobseq] has no width and shows the 3 of "job:Studio" as it is.
    EXPECT_EQ(r->tokenize(AssetPtr<ImageMasterAsset>(), nullptr, false, nullptr, 0, nullptr, &tmpl, nullptr),
              QStringLiteral("0005-3"));
    r->sessionEnd();

    // Sessions do not write the file; the globals' end does.
    QFile before(user + QStringLiteral("/sequences.txt"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), QByteArray("seq|||5\njob:Studio|||3\n"));
    before.close();

    delete globals;
    globals = nullptr;
    QFile after(user + QStringLiteral("/sequences.txt"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    QSet<QString> lines;
    for (const QString& l : QString::fromUtf8(after.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines.insert(l);
    // The two counters read in the session went up by one, 5 to 6 and 3 to 4, while the unread
    // ones are written at 1. A set is compared because the hash has no fixed order.
    EXPECT_EQ(lines, QSet<QString>({QStringLiteral("seq|||6"), QStringLiteral("job:Studio|||4"),
                                    QStringLiteral("cseq|||1"), QStringLiteral("rseq|||1")}));
}

LMV_XDG_SANDBOX_MAIN
