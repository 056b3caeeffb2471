#include "Commands/CopyMoveDBCommand.h"

#include "Globals/Globals.h"
#include "Asset/ImportFilePlacement.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace {
int askWithBox(const QString& from, const QString& to)
{
    const QString text = QObject::tr("Cannot Rename or Move the following file:\n") + QObject::tr("From: ") + from +
                         QStringLiteral("\n") + QObject::tr("  To: ") + to + QStringLiteral("\n") +
                         QObject::tr("\n** Cancelling or ignoring this error might result in the loss of master files. **");
    return QMessageBox::critical(globals ? globals->dialogParent() : nullptr,
                                 QObject::tr("Unable to move or rename file."), text,
                                 QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry);
}

// The target of a listed file under counter n: its name with the master's base name replaced by
// that of the wanted path (the same in a plain move; a replay names the file it had before), up
// to the first dot, "(n)" for n > 0, then the rest of its name.
QString targetFor(const QString& folder, const QString& name, int n, const QString& fromBase, const QString& toBase)
{
    QString renamed = name;
    if (fromBase != toBase && name.startsWith(fromBase, Qt::CaseInsensitive))
        renamed = toBase + name.mid(fromBase.size());
    const int dot = renamed.indexOf(QLatin1Char('.'));
    QString target = folder + QLatin1Char('/') + (dot < 0 ? renamed : renamed.left(dot));
    if (n > 0)
        target += QStringLiteral("(%1)").arg(n);
    if (dot >= 0)
        target += renamed.mid(dot);
    return target;
}

// The files of the master's folder that share its base name, sorted ignoring case. Names are
// compared literally: brackets, stars and question marks in a name are its own.
QStringList similarNames(const QFileInfo& master)
{
    const QString base = master.completeBaseName();
    const QString fileName = master.fileName();
    const QString prefix = base + QLatin1Char('.');
    QStringList names;
    for (const QString& name : QDir(master.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0 || name.startsWith(prefix, Qt::CaseInsensitive))
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// Whether no target under counter n exists (a file's own place counts as taken).
bool targetsFree(const QStringList& names, const QString& folder, int n, const QString& fromBase,
                 const QString& toBase)
{
    for (const QString& name : names) {
        if (QFileInfo::exists(targetFor(folder, name, n, fromBase, toBase)))
            return false;
    }
    return true;
}
} // namespace

int CopyMoveDBCommand::s_retryPauseMs = 1000;
std::function<int(const QString&, const QString&)> CopyMoveDBCommand::s_askUser = askWithBox;

bool CopyMoveDBCommand::SimilarFilesFit(const BString& from, const BString& to)
{
    const QFileInfo master(from.toQString());
    if (!master.isFile())
        return false;
    const QFileInfo wanted(to.toQString());
    return targetsFree(similarNames(master), wanted.absolutePath(), 0, master.completeBaseName(),
                       wanted.completeBaseName());
}

int CopyMoveDBCommand::CopySimilarFiles(BString& from, BString& to)
{
    const QFileInfo master(from.toQString());
    const QString sourceFolder = master.absolutePath();
    const QString base = master.completeBaseName();
    const QFileInfo wanted(to.toQString());
    const QString targetFolder = wanted.absolutePath();
    const QString toBase = wanted.completeBaseName();

    const QStringList names = similarNames(master);
    qDebug("%s %s", qUtf8Printable(sourceFolder), qUtf8Printable(base));
    if (names.isEmpty())
        return 0;

    int n = 0;
    while (!targetsFree(names, targetFolder, n, base, toBase))
        ++n;

    int answer = 0;
    const QString masterPath = master.absoluteFilePath();
    for (const QString& name : qAsConst(names)) {
        const QString source = sourceFolder + QLatin1Char('/') + name;
        const QString target = targetFor(targetFolder, name, n, base, toBase);
        const bool isMaster = QFileInfo(source).absoluteFilePath() == masterPath;
        bool moved = false;
        for (;;) {
            QString error;
            for (int attempt = 0; attempt < kAttempts && !moved; ++attempt) {
                moved = ImportFilePlacement::moveVerified(source, target, error);
                if (!moved)
                    QThread::msleep(ulong(s_retryPauseMs));
            }
            if (moved)
                break;
            qDebug() << "Cannot move" << source << "to" << target << error;
            const int reply = s_askUser(QFileInfo(source).absoluteFilePath(), target);
            if (reply == QMessageBox::Abort || reply == QMessageBox::Ignore) {
                if (isMaster && reply == QMessageBox::Abort)
                    answer = QMessageBox::Abort;
                break;
            }
        }
        if (isMaster && moved)
            to = BString(target);
    }
    return answer;
}
