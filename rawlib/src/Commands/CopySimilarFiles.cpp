#include "CopyMoveDBCommand.h"

#include "Globals.h"
#include "ImportFilePlacement.h"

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

// The target of a listed file under counter n: its name up to the first dot, "(n)" for n > 0,
// then the rest of its name.
QString targetFor(const QString& folder, const QString& name, int n)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    QString target = folder + QLatin1Char('/') + (dot < 0 ? name : name.left(dot));
    if (n > 0)
        target += QStringLiteral("(%1)").arg(n);
    if (dot >= 0)
        target += name.mid(dot);
    return target;
}
} // namespace

int CopyMoveDBCommand::s_retryPauseMs = 1000;
std::function<int(const QString&, const QString&)> CopyMoveDBCommand::s_askUser = askWithBox;

int CopyMoveDBCommand::CopySimilarFiles(BString& from, BString& to)
{
    const QFileInfo master(from.toQString());
    const QString sourceFolder = master.absolutePath();
    const QString base = master.completeBaseName();
    const QString fileName = master.fileName();
    const QString targetFolder = QFileInfo(to.toQString()).absolutePath();

    // Names are compared literally: brackets, stars and question marks in a name are its own.
    const QString prefix = base + QLatin1Char('.');
    QStringList names;
    for (const QString& name : QDir(sourceFolder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.compare(fileName, Qt::CaseInsensitive) == 0 || name.startsWith(prefix, Qt::CaseInsensitive))
            names.append(name);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    qDebug("%s %s", qUtf8Printable(sourceFolder), qUtf8Printable(base));
    if (names.isEmpty())
        return 0;

    int n = 0;
    for (;; ++n) {
        bool free = true;
        for (const QString& name : qAsConst(names)) {
            if (QFileInfo::exists(targetFor(targetFolder, name, n))) {
                free = false;
                break;
            }
        }
        if (free)
            break;
    }

    int answer = 0;
    const QString masterPath = master.absoluteFilePath();
    for (const QString& name : qAsConst(names)) {
        const QString source = sourceFolder + QLatin1Char('/') + name;
        const QString target = targetFor(targetFolder, name, n);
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
