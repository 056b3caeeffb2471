// Starting outside programs: each argument reaches the program as one argument, in the file
// system's encoding, with nothing read by a shell; a program that cannot start is reported.
#include "Launch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool exists(const QByteArray& path) { return ::access(path.constData(), F_OK) == 0; }

// Whether a child of this process is still there (running, or ended and not yet collected).
bool aChildIsThere()
{
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == ::getpid())
            return true;
    }
    return false;
}

// Until `path` exists, or the started program has ended and been collected without making it.
bool waitFor(const QByteArray& path)
{
    while (!exists(path) && aChildIsThere())
        QThread::msleep(5);
    return exists(path);
}

TEST(Launch, EachArgumentArrivesWholeWithNoShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // Blanks, quotes, a command substitution, a separator and letters beyond ASCII (the file
    // system's encoding).
    const QByteArray names[] = {"two words", "it's \"quoted\"", "$(touch injected)", "a;touch injected",
                                "caf\xc3\xa9 \xe2\x9c\x93"};
    QStringList arguments;
    for (const QByteArray& name : names)
        arguments << QFile::decodeName(folder + '/' + name);
    const int before = FileServices::detachedStarts();
    ASSERT_TRUE(FileServices::startDetached(QStringLiteral("touch"), arguments)) << "found in PATH";
    EXPECT_EQ(FileServices::detachedStarts(), before + 1) << "a start is counted as it returns";
    for (const QByteArray& name : names)
        EXPECT_TRUE(waitFor(folder + '/' + name)) << name.constData();
    EXPECT_FALSE(exists(folder + "/injected")) << "no shell read the arguments";
    EXPECT_FALSE(exists(folder + "/two")) << "a blank splits nothing";
}

TEST(Launch, AProgramThatCannotStartIsReported)
{
    QTemporaryDir dir;
    const int before = FileServices::detachedStarts();
    EXPECT_FALSE(FileServices::startDetached(dir.path() + QStringLiteral("/missing"), {}));
    EXPECT_FALSE(FileServices::startDetached(QString(), {QStringLiteral("x")}));
    QFile plain(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(FileServices::startDetached(plain.fileName(), {})) << "not executable";
    EXPECT_EQ(FileServices::detachedStarts(), before) << "a start that failed is not counted";
}

} // namespace
