// Desktop services of the library on a freedesktop system: trash, data folders, printers,
// outside applications and small user-interface helpers.

#include "Utilities/SystemUtilities.h"

#include "Utilities/UtilitiesServices.h"
#include "Launch.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QtPrintSupport/QPrinterInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Works out which trash folder serves a file by comparing device numbers, moves files there and
// back, and starts outside programs from argument text or path lists. The trash queries rest on
// trashRoot(), whose empty result means that no trash serves the path; moveToTrash() and
// removeFromTrash() are linked by lists that share indices. The remaining functions stand alone:
// data folders, printer and key queries, and pixel work on icons and images.
const QString kOrganisation = QStringLiteral("Orvalis");

// Fails for a path that does not exist, and then leaves device unset. Links are followed, so the
// answer is the device of the link's target.
bool deviceOf(const QString& path, dev_t& device)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

// The mount point of a path: the highest folder on the same device.
QString topDirectory(const QString& path, dev_t device)
{
    QString dir = QFileInfo(path).absoluteFilePath();
    for (;;) {
        // The root folder is its own parent, which ends the climb. With a volume mounted at
        // /media/card, /media/card/a/b.jpg climbs to /media/card and stops, as /media is on
        // another device.
        const QString parent = QFileInfo(dir).absolutePath();
        dev_t d;
        if (parent == dir || !deviceOf(parent, d) || d != device)
            return dir;
        dir = parent;
    }
}

QString homeTrash()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A relative data folder is not valid (it would put the trash in the working folder): the
    // default under the home folder stands in.
    if (!data.isEmpty() && QDir::isRelativePath(data))
        data = QDir::homePath() + QLatin1String("/.local/share");
    return data.isEmpty() ? QString() : data + QLatin1String("/Trash");
}

// The trash (with its files/ and info/ folders) that serves a path, empty when none does.
QString trashRoot(const QString& path)
{
    // The path must exist, since its device decides between the home trash and one on its own
    // volume.
    dev_t device;
    if (path.isEmpty() || !deviceOf(path, device))
        return QString();
    const QString home = homeTrash();
    if (!home.isEmpty()) {
        // The home trash may not exist yet: its nearest existing folder tells its volume.
        QString existing = home;
        // Stops at the root at the latest, where the parent equals the folder itself.
        while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
            existing = QFileInfo(existing).absolutePath();
        dev_t homeDevice;
        if (deviceOf(existing, homeDevice) && homeDevice == device)
            return home;
    }
    const QString top = topDirectory(path, device);
    const QString uid = QString::number(::getuid());
    // For user id 1000 this is .Trash/1000 below the mount point when a .Trash folder is there,
    // otherwise .Trash-1000. Only the path is built; no folder is created.
    const QString shared = top + QLatin1String("/.Trash/") + uid;
    if (QFileInfo(top + QLatin1String("/.Trash")).isDir())
        return shared;
    return top + QLatin1String("/.Trash-") + uid;
}
} // namespace

QString dorrin::trashLocation(QString path)
{
    const QString root = trashRoot(path);
    return root.isEmpty() ? QString() : root + QLatin1String("/files");
}

// Proposes a free name without reserving it; moveToTrash() does not use it but takes the name that
// QFile reports.
QString dorrin::trashPath(QString path)
{
    const QString trash = trashLocation(path);
    if (trash.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    QString candidate = trash + QLatin1Char('/') + name;
    // Splitting at the first dot keeps compound suffixes whole: when a.tar.gz is taken, a.1.tar.gz
    // and then a.2.tar.gz are tried.
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    for (int n = 1; QFileInfo::exists(candidate); ++n) {
        candidate = trash + QLatin1Char('/') + base + QLatin1Char('.') + QString::number(n);
        if (!suffix.isEmpty())
            candidate += QLatin1Char('.') + suffix;
    }
    return candidate;
}

// A failure does not stop the loop. It adds an empty text, so trashed keeps one item per path in
// the same order, as removeFromTrash() expects.
bool dorrin::moveToTrash(const QStringList& paths, QStringList& trashed)
{
    trashed.clear();
    bool all = true;
    for (const QString& path : paths) {
        QString inTrash;
        if (!canMoveToTrash(path) || !QFile::moveToTrash(path, &inTrash)) {
            trashed << QString();
            all = false;
            continue;
        }
        trashed << inTrash;
    }
    return all;
}

bool dorrin::removeFromTrash(const QStringList& formerPaths, const QStringList& trashedPaths)
{
    // Lists of different length cannot be paired, so nothing is moved.
    if (formerPaths.size() != trashedPaths.size())
        return false;
    bool all = true;
    for (int i = 0; i < formerPaths.size(); ++i) {
        const QString& trashed = trashedPaths.at(i);
        // QFile::rename() does not overwrite: if a file already has the former name, it stays and
        // the trashed one remains in the trash.
        if (trashed.isEmpty() || !QFile::rename(trashed, formerPaths.at(i))) {
            all = false;
            continue;
        }
        // The trash's record of the file goes with it.
        const QFileInfo info(trashed);
        // For Trash/files/a.jpg the cleaned path is Trash/info/a.jpg.trashinfo.
        const QString record = info.absolutePath() + QLatin1String("/../info/") + info.fileName()
                               + QLatin1String(".trashinfo");
        // The file is back; a record left in the trash's list names nothing there.
        (void)QFile::remove(QDir::cleanPath(record));
    }
    return all;
}

// Also false for a path that does not exist, because its device cannot be read.
bool dorrin::canMoveToTrash(QString path)
{
    return !path.isEmpty() && !trashLocation(path).isEmpty();
}

bool dorrin::deleteImmediately(const QStringList& paths)
{
    // Later paths are still tried after a failure, and an empty list counts as success.
    bool all = true;
    for (const QString& path : paths) {
        if (!QFile::remove(path))
            all = false;
    }
    return all;
}

bool dorrin::printerExists(QString name)
{
    if (name.isEmpty())
        return false;
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters()) {
        if (printer.printerName() == name)
            return true;
    }
    return false;
}

// Splits at spaces outside double quotes and drops the quotes; there is no escape character. The
// text -o "my file" "" gives three arguments: -o, my file and an empty one. An unclosed quote runs
// to the end of the text.
QStringList dorrin::splitArguments(const QString& text)
{
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Tells an argument that is empty but quoted from the gap between two spaces.
    bool have = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            have = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (have)
                arguments << current;
            current.clear();
            have = false;
        } else {
            current.append(c);
            have = true;
        }
    }
    if (have)
        arguments << current;
    return arguments;
}

namespace {
// Starts the application on its arguments without a shell; the caller is not held until the
// application ends.
bool launch(const QString& application, const QStringList& arguments)
{
    return FileServices::startDetached(application, arguments);
}
} // namespace

// The third parameter is ignored.
bool dorrin::launchProcess(const QString& application, const QString& argumentText, const QString&)
{
    const QStringList arguments = splitArguments(argumentText);
    qDebug() << "launchProcess: " << application << arguments;
    return launch(application, arguments);
}

bool dorrin::launchProcessWithPathArgs(const QString& application, QStringList paths)
{
    // The quotes serve the log line only. Each path is passed as its own list item, so spaces in
    // it need no quoting.
    QString line = QStringLiteral("launching:") + QLatin1Char(' ') + application;
    for (QString& path : paths) {
        path = QDir::toNativeSeparators(path);
        line += QLatin1String(" \"") + path + QLatin1Char('"');
    }
    qDebug().noquote() << line;
    return launch(application, paths);
}

QString macApplicationSupportPath(int domain)
{
    if (domain == UserDomain) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return data.isEmpty() ? QString() : data + QLatin1Char('/') + kOrganisation;
    }
    // Qt lists the user's writable folder first and the system folders after it, so fewer than two
    // entries means no system folder. The last entry has the lowest priority.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (all.size() < 2)
        return QString();
    return all.last() + QLatin1Char('/') + kOrganisation;
}

QString macUserApplicationSupportPath()
{
    return macApplicationSupportPath(UserDomain);
}

QString macSystemApplicationSupportPath()
{
    return macApplicationSupportPath(LocalDomain);
}

// Always declines and leaves both texts unchanged.
bool openExternal(QString&, QString&)
{
    return false;
}

void mySetPriority(int) {}

bool shiftKeyPressed()
{
    // Asks the window system for the keys held now, not the state at the last event Qt handled.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool altKeyPressed()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
}

bool controlKeyPressed()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}

double painterZoom(QPainter& painter)
{
    // The mapped length of a vertical unit line is the vertical scale: scaling by (3, 2) gives 2.
    // Translation and rotation do not change it.
    const QLineF mapped = painter.worldTransform().map(QLineF(0, 0, 0, 1));
    return mapped.length();
}

void fixIconSet(QIcon& icon)
{
    // ARGB32 has 32-bit pixels with colour not multiplied by alpha, which the QRgb access below
    // relies on.
    QImage image = icon.pixmap(22, 22, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 1, so grey stays within 0..255; pure green gives int(180.285)
            // = 180.
            const int grey = int(float(qRed(p) * 0.222 + qGreen(p) * 0.707 + qBlue(p) * 0.071));
            line[x] = qRgba(grey, grey, grey, qAlpha(p));
        }
    }
    const QPixmap grey = QPixmap::fromImage(image);
    icon.addPixmap(grey, QIcon::Normal, QIcon::Off);
    icon.addPixmap(grey, QIcon::Active, QIcon::Off);
}

// Marks clipped pixels in place. With levels 5 and 250, white becomes (0, 0, 128), (2, 3, 1)
// becomes (128, 0, 0), and (255, 100, 2) becomes (0, 100, 255). A value equal to a level is not
// marked.
void warnImage(QImage& image, int shadowLevel, int highlightLevel)
{
    // The loop reads each pixel as a 32-bit QRgb, so other depths must be converted first.
    if (image.depth() != 32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r0 = qRed(line[x]), g0 = qGreen(line[x]), b0 = qBlue(line[x]);
            int r = r0, g = g0, b = b0;
            if (r0 > highlightLevel && g0 > highlightLevel && b0 > highlightLevel) {
                r = 0, g = 0, b = 128;
            } else {
                if (r0 > highlightLevel) r = 0;
                if (g0 > highlightLevel) g = 0;
                if (b0 > highlightLevel) b = 0;
            }
            // Both tests read the original values r0, g0 and b0, so a channel set to 0 by the
            // highlight test is not then taken for a shadow.
            if (r0 < shadowLevel && g0 < shadowLevel && b0 < shadowLevel) {
                r = 128, g = 0, b = 0;
            } else {
                if (r0 < shadowLevel) r = 255;
                if (g0 < shadowLevel) g = 255;
                if (b0 < shadowLevel) b = 255;
            }
            line[x] = qRgba(r, g, b, qAlpha(line[x]));
        }
    }
}

// Reads both levels afresh on each call.
void warnImage(QImage& image)
{
    warnImage(image, UtilitiesServices::shadowWarnLevel(), UtilitiesServices::highlightWarnLevel());
}
