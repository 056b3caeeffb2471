// File and folder utilities of the raw library.

#include "Utilities/FileUtilities.h"

#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <unistd.h>

#include <vector>

namespace {
QMutex s_renameLock;
}

// ---- replace dialog ----

void Ui::ReplaceFileDialog::setupUi(QDialog* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    label = new QLabel(dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
}

ReplaceFileDialog::ReplaceFileDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setModal(true);
    auto* buttons = static_cast<QHBoxLayout*>(layout()->itemAt(1)->layout());
    const struct {
        const char* text;
        CopyState state;
    } answers[] = {
        {QT_TR_NOOP("Replace"), CopyYes},
        {QT_TR_NOOP("Skip"), CopyNo},
        {QT_TR_NOOP("Replace All"), CopyYesToAll},
        {QT_TR_NOOP("Skip All"), CopyNoToAll},
        {QT_TR_NOOP("Cancel"), CopyCancel},
    };
    for (const auto& a : answers) {
        auto* button = new QPushButton(QObject::tr(a.text), this);
        button->setObjectName(QString::number(a.state));
        const CopyState state = a.state;
        QObject::connect(button, &QPushButton::clicked, this, [this, state] { choose(state); });
        buttons->addWidget(button);
    }
}

void ReplaceFileDialog::choose(CopyState state)
{
    m_state = state;
    state == CopyCancel ? reject() : accept();
}

// ---- names ----

namespace {
// Something is at the path: a link that leads nowhere takes its name too, and a write there
// would go through it.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A link made again with its own text, so that one into its own folder leads into the copy's
// and a folder copy never follows it.
bool copyLink(const QString& link, const QString& destination)
{
    const QByteArray from = QFile::encodeName(link);
    std::vector<char> text(256);
    for (;;) {
        const ssize_t n = ::readlink(from.constData(), text.data(), text.size());
        if (n < 0)
            return false;
        if (size_t(n) < text.size()) {
            text[size_t(n)] = 0;
            break;
        }
        text.resize(text.size() * 2);
    }
    return ::symlink(text.data(), QFile::encodeName(destination).constData()) == 0;
}
} // namespace

QString uniqueName(QString path)
{
    if (!taken(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    QString base = dot < 0 ? name : name.left(dot);
    QString folder = info.absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (suffix.compare(QLatin1String("xmp"), Qt::CaseInsensitive) == 0) {
        const int rawDot = base.lastIndexOf(QLatin1Char('.'));
        if (rawDot >= 0) {
            const QString raw = base.mid(rawDot + 1);
            if (FileUtilitiesServices::supportedUpperCaseExtension(QLatin1Char('.') + raw.toUpper())) {
                suffix = raw + QLatin1Char('.') + suffix;
                base = base.left(rawDot);
            }
        }
    }
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1%2_%3.%4").arg(folder, base, QString::number(n), suffix);
        if (!taken(candidate))
            return candidate;
    }
}

bool checkDestination(QString& path, CopyMode mode, CopyState& state, QWidget* parent)
{
    if (state == CopyCancel)
        return false;
    if (mode == CopyAsk) {
        if (state != CopyYesToAll && state != CopyNoToAll) {
            if (!QFileInfo::exists(path)) {
                state = CopyYes;
            } else {
                ReplaceFileDialog dialog(parent);
                dialog.label->setText(QObject::tr("The folder already contains a file named:\n %1").arg(path));
                dialog.exec();
                state = dialog.state();
            }
        }
    } else if (mode == CopyRename) {
        path = uniqueName(path);
        state = CopyYes;
        return true;
    }
    return state == CopyYes || state == CopyYesToAll;
}

bool dorrin::copyAndRename(QString source, QString wanted, QString& result)
{
    if (!QFileInfo::exists(source))
        return false;
    const QFileInfo target(wanted);
    const QDir folder = target.absoluteDir();
    QString tmp;
    bool copied = false;
    for (int attempt = 0; attempt < 10 && !copied; ++attempt) {
        tmp = folder.absoluteFilePath(QUuid::createUuid().toString());
        copied = QFile::copy(source, tmp);
    }
    if (!copied)
        return false;
    QString name = target.fileName();
    // A name the file system refuses would be refused again under every counter: give up after
    // a bounded number of tries and take the temporary copy away.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QMutexLocker hold(&s_renameLock);
        if (!taken(folder.absoluteFilePath(name)) && QFile::rename(tmp, folder.absoluteFilePath(name))) {
            result = folder.absoluteFilePath(name);
            return true;
        }
        if (!taken(folder.absoluteFilePath(name)))
            break;
        name = QFileInfo(uniqueName(folder.absoluteFilePath(name))).fileName();
    }
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(tmp);
    return false;
}

// ---- folders ----

bool dorrin::copyFiles(QString source, QString target)
{
    const QDir from(source);
    if (!from.exists() || !QDir(target).exists())
        return false;
    bool ok = true;
    const QFileInfoList entries =
        from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString destination = target + QLatin1Char('/') + entry.fileName();
        if (taken(destination))
            continue;
        // A link to a folder is not a sub-folder: one leading to itself or above would copy
        // without end.
        if (entry.isSymLink()) {
            if (!copyLink(entry.absoluteFilePath(), destination)) {
                qDebug().noquote() << "The link could not be copied:" << entry.absoluteFilePath();
                ok = false;
            }
        } else if (entry.isDir()) {
            ok = QDir().mkdir(destination) && copyFiles(entry.absoluteFilePath(), destination) && ok;
        } else if (!QFile::copy(entry.absoluteFilePath(), destination)) {
            qDebug().noquote() << "The file could not be copied:" << entry.absoluteFilePath();
            ok = false;
        }
    }
    return ok;
}

namespace {
bool removeTree(const QString& folder, bool log)
{
    if (log)
        qDebug() << "removing old cache folder" << folder;
    bool ok = true;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link; what it points to is never followed.
        if (entry.isDir() && !entry.isSymLink())
            ok = removeTree(entry.absoluteFilePath(), log) && ok;
        else
            ok = QFile::remove(entry.absoluteFilePath()) && ok;
    }
    return QDir().rmdir(folder) && ok;
}
} // namespace

bool dorrin::rmdir(const QString& folder)
{
    return removeTree(folder, false);
}

bool rmdirRecursive(QString folder, bool result)
{
    return removeTree(folder, true) && result;
}

bool mkdirRecursive(QString path)
{
    const QStringList parts = QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString partial = QStringLiteral("/");
    for (const QString& part : parts) {
        partial += part;
        if (!QFileInfo(partial).isDir()) {
            if (!QDir().mkdir(partial) && !QFileInfo(partial).isDir())
                return false;
        }
        partial += QLatin1Char('/');
    }
    return true;
}

bool checkAndCreate(QString path)
{
    if (QFileInfo(path).isDir())
        return true;
    return mkdirRecursive(path);
}

bool DBcheckAndCreate(QString path, uint64_t catalogue)
{
    return DBmkdirRecursive(path, false, catalogue);
}

bool DBmkdirRecursive(QString path, bool, uint64_t catalogue)
{
    const QStringList parts = QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString home = FileUtilitiesServices::catalogueFolder(catalogue);
    const QStringList homeParts =
        home.isEmpty() ? QStringList() : QFileInfo(home).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString partial = QStringLiteral("/");
    QString parent = QStringLiteral("/");
    int i = 0;
    for (; i < parts.size() && i < homeParts.size() && parts.at(i) == homeParts.at(i); ++i) {
        partial += parts.at(i);
        parent = partial;
        partial += QLatin1Char('/');
    }
    for (; i < parts.size(); ++i) {
        partial += parts.at(i);
        qDebug() << "Partial Path: " << partial;
        if (!FileUtilitiesServices::registerFolder(catalogue, parent, partial))
            return false;
        if (!QFileInfo(partial).isDir() && !QDir().mkdir(partial))
            return false;
        parent = partial;
        partial += QLatin1Char('/');
    }
    return true;
}

bool dorrin::checkFile(const QString& path, const QDir& folder, bool relative)
{
    QFileInfo info(path);
    if (relative && info.isRelative())
        info = QFileInfo(folder.absoluteFilePath(path));
    return info.exists() && info.isFile();
}

bool dorrin::checkFolder(const QString& path, const QDir& folder, bool relative)
{
    QFileInfo info(path);
    if (relative && info.isRelative())
        info = QFileInfo(folder.absoluteFilePath(path));
    return info.exists() && info.isDir();
}

int extensionCategory(const QFileInfo& info)
{
    if (info.isDir())
        return 0;
    const QString suffix = info.suffix().toUpper();
    if (suffix == QLatin1String("XMP") || suffix == QLatin1String("DOR"))
        return 0;
    if (suffix == QLatin1String("KVZPLUG"))
        return 1;
    if (suffix == QLatin1String("KVZCAM"))
        return 2;
    if (suffix == QLatin1String("WORK"))
        return 3;
    return FileUtilitiesServices::supportedUpperCaseExtension(QLatin1Char('.') + suffix) ? 4 : 0;
}

QString makeTmpDBPath(QString path)
{
    if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1Char('/')))
        return path;
    return QLatin1Char('/') + path;
}

bool recycleFile(const QString& path)
{
    return QFile::remove(path);
}

FILE* unifopen(BString path)
{
    return std::fopen(path.local8Bit(), "rb");
}

void printQString(const QString* text)
{
    std::printf("%s\n", text ? text->toLocal8Bit().constData() : "");
}
