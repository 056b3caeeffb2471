// lmv-import: a folder import through the image master and version assets.
//   lmv-import generate <folder>            writes small JPEG, TIFF and DNG photographs
//   lmv-import import <catalogue> <folder>  imports new files, deports and re-imports changed ones
//   lmv-import job <catalogue> <folder>     the same import through the library's folder import
//                                           job, which copies the files into <catalogue>/library;
//                                           a job that an earlier run left unfinished is resumed
//                                           first, as the program does when it starts
//   lmv-import check <catalogue> <folder>   runs SQLite's integrity check on each catalogue file,
//                                           reopens the catalogue and reads EXIF, thumbnails,
//                                           keywords and the metadata index back and renders
//                                           each version at mip 2
//   lmv-import -h | --help                  prints this and does nothing else
// Each file is imported in one transaction: a run killed or failing midway leaves every file
// either whole in the catalogue or not in it, and the same import can simply run again. The lock
// of a run that was killed is taken over. A file whose name cannot be carried exactly (not valid
// UTF-8) is reported and left out, and so is a file that cannot be read as a photograph (cut
// short, damaged): it is named with the reason and gets no master.
// Every file of the folder is counted once, as imported, unchanged, not readable or skipped, and
// each one not imported is named with the reason (a FIFO or device among them is skipped unread),
// by its path below the folder given, in both modes and whether that is given relative or not; so
// is each entry the walk cannot open, enter, list to its end or stat, with the system's reason,
// counted as not readable. A folder that is missing, not a folder, unreadable or not enterable is
// refused before a catalogue is made, and so is a path given that is not valid UTF-8.
// The folder is walked once: a job is given its photographs by that walk and walks nothing itself,
// and of what it was given counts as unchanged only what it found in the catalogue. A catalogue
// held by another program is refused with which program holds it. Jobs at once on one catalogue,
// a new one too, each import and count their own photographs.
// Exit status 0 on success (and for --help), 2 on a usage error, 1 for bad input (a file that
// was not imported, a folder that cannot be read, a catalogue that cannot be opened or made) or
// a failed catalogue write (that file's rows are rolled back). Every failure is one line on the
// standard error.
// The DNG generator comes before any Qt header, which would take "emit" for a keyword.
#include "lmv/ClaimFile.h"
#include "lmv/FileSizeSignal.h"
#include "lmv/HeldOpen.h"
#include "lmv/PrintableText.h"
#include "../../rawlib/testsupport/DngFixture.h"
#include "lmv/RegularQFile.h"
#include "lmv/Words.h"

#include "Catalogue/AssetDB.h"
#include "Asset/AssetManager.h"
#include "Utilities/BError.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader/CameraReader.h"
#include "Asset/ContainerAsset.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Asset/DeportMaster.h"
#include "Asset/ExifAsset.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportMasterTable.h"
#include "Asset/AssetRequestor.h"
#include "cameras/DngReader.h"
#include "cameras/ImageDataCheck.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportAssetScanner.h"
#include "Asset/ImportVersionSettings.h"
#include "Globals/LibraryShutdown.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/OriginalThumbAsset.h"
#include "Asset/PathAsset.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TmTask.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>

namespace {
// Set while a step whose failure this program says in its own line runs.
std::atomic<bool> s_quietCriticals{false};
// The task pools' owner: freed after the library's shutdown has stopped the workers that use it.
std::unique_ptr<ResourceManager> s_resources;

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

int fail(const QString& message, int code);

int generate(const QString& folder)
{
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(folder);
    const struct {
        const char* name;
        int w, h;
    } files[] = {{"photo00.jpg", 64, 48}, {"photo01.tif", 48, 64}, {"photo02.jpg", 80, 60}};
    for (const auto& f : files) {
        QImage image(f.w, f.h, QImage::Format_RGB32);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                image.setPixel(x, y, qRgb(x * 255 / f.w, y * 255 / f.h, 128));
        const QString path = folder + QLatin1Char('/') + QLatin1String(f.name);
        if (!image.save(path)) {
            return fail(QStringLiteral("could not write %1").arg(path), 1);
        }
    }
    DngFixture::Options dng;
    dng.photo = QImage(64, 48, QImage::Format_RGB888);
    dng.photo.fill(qRgb(120, 140, 90));
    dng.model = QStringLiteral("M (Typ 240)"); // a model the built-in DNG table knows
    DngFixture::Result written;
    if (!DngFixture::write(folder + QStringLiteral("/photo03.dng"), dng, written)) {
        return fail(QStringLiteral("could not write %1/photo03.dng").arg(folder), 1);
    }
    return 0;
}

const char* const kUsage = "usage: lmv-import generate <folder> | import|job|check <catalogue> <folder>\n";

// One line, whatever the names in it hold.
int fail(const QString& message, int code)
{
    std::fprintf(stderr, "lmv-import: %s\n", lmv::printableText(message.toLocal8Bit()).constData());
    return code;
}

// An exclusive lock on a folder, held while the object lives; waited for, never timed out.
class FolderLock
{
public:
    explicit FolderLock(const QString& folder)
    {
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            (void)::close(m_fd);  // a lock or a folder handle: nothing was written through it
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// Runs that make one catalogue at once would each make it, under uuids of their own, in the same
// files. The making is one run's at a time: a lock on the folder that holds the catalogue's folder
// (the library locks the catalogue's own folder while it opens it) is held while a run looks for the
// uuid and makes the catalogue, and a run that waited for it finds the uuid made.
std::unique_ptr<FolderLock> makingLock(const QString& folder)
{
    const QString above = QFileInfo(folder).absolutePath();
    if (above == QFileInfo(folder).absoluteFilePath())
        return nullptr;
    return std::unique_ptr<FolderLock>(new FolderLock(above));
}

// The runs of one job home share its job rows. The library's opening of a catalogue deletes the
// rows of every job that it does not find filed, from a listing taken before the delete: a job
// filed by another run in between loses its rows while it imports them, and its photographs are
// then neither counted nor named. Opening the catalogue and filing a job are therefore one run's
// at a time, under a lock on the job home (the user folder kept in the catalogue's folder).
std::unique_ptr<FolderLock> jobRowsLock(const QString& catalogue)
{
    const QString home = catalogue + QStringLiteral("/home");
    if (!globals || QString(globals->userHome) != home)
        return nullptr;
    // A folder that cannot be made is not locked; the root database's making in it says why.
    (void)QDir().mkpath(home);
    return std::unique_ptr<FolderLock>(new FolderLock(home));
}

QUuid catalogueUuid(const QString& idPath)
{
    QFile idFile(idPath);
    return idFile.open(QIODevice::ReadOnly) ? QUuid(QString::fromLatin1(idFile.readAll().trimmed())) : QUuid();
}

// The catalogue keeps its uuid beside it, so a later run opens the same catalogue. The uuid is
// written, through a temporary file, only once the catalogue is complete: a run killed while it
// made the catalogue leaves no uuid, and the next run makes it again.
DbIndex openCatalogue(const QString& folder, bool create)
{
    const QString idPath = folder + QStringLiteral("/lmv-import.uuid");
    QUuid guid = catalogueUuid(idPath);
    std::unique_ptr<FolderLock> making;
    if (guid.isNull() && create) {
        making = makingLock(folder);
        guid = catalogueUuid(idPath);
    }
    const bool exists = !guid.isNull();
    if (!exists && !create) {
        // Said with why: a catalogue without its uuid was never completed (the run that made it
        // was stopped), and one whose uuid cannot be read cannot be told from none.
        QFile again(idPath);
        if (again.exists())
            AssetDB::noteOpenRefusal(QStringLiteral("its file 'lmv-import.uuid' cannot be read: %1")
                                         .arg(again.open(QIODevice::ReadOnly) ? QStringLiteral("it holds no uuid")
                                                                              : again.errorString()));
        else if (QFileInfo::exists(folder + QStringLiteral("/base")))
            AssetDB::noteOpenRefusal(QStringLiteral("it was never completed (the run that made it was stopped); an "
                                                    "import makes it again"));
        else
            AssetDB::noteOpenRefusal(QFileInfo::exists(folder) ? QStringLiteral("there is no catalogue in it")
                                                                : QStringLiteral("it does not exist"));
        return 0;
    }
    if (!exists) {
        guid = QUuid::createUuid();
        // A folder that cannot be made fails the write into it, which says so.
        (void)QDir().mkpath(folder);
    }
    // Taken after the making lock, in every run that takes both.
    const std::unique_ptr<FolderLock> rows = jobRowsLock(folder);
    DbManager* manager = DbManager::instance();
    const DbIndex db = manager->open(BString("import"), BString("import"), guid, BString(folder), true, false, !exists);
    if (db == 0)
        return 0;
    if (!exists) {
        QFile temp;
        QString tempPath, target = idPath;
        const QByteArray text = guid.toString().toLatin1();
        bool written = SafeFileCommit::openTemporary(idPath, temp, tempPath) && temp.write(text) == text.size() &&
                       temp.flush();
        temp.close();
        written = written && SafeFileCommit::commit(tempPath, target, true, text.size());
        if (!written) {
            // Without its uuid no later run finds this catalogue: it goes, and its lock with it.
            SafeFileCommit::discard(tempPath);
            for (const char* name : {"base", "meta", "thumbs", "settings"})
                for (const char* suffix : {"", "-journal"})
                    // Clean-up of a temporary or of a failed step: the answer already given stands.
                    (void)QFile::remove(folder + QLatin1Char('/') + QLatin1String(name) + QLatin1String(suffix));
            (void)QDir(folder).rmdir(QStringLiteral("assets"));
            return 0;
        }
    }
    manager->mount(db);
    return db;
}

// SQLite's super-journal of a transaction over several files of the catalogue ("base-mj" and
// hexadecimal digits): a run killed while it committed leaves one that nothing removes. While a
// commit runs, its super-journal is held open by the committing process or named by the journals
// of the files it commits (until it is deleted, which is the commit itself); one that is neither
// belongs to no live run and no transaction that could still be rolled back, and goes at once.
// A run killed after it wrote the super-journal's name into one file's journal, but before it
// marked that journal valid, leaves a journal that is never played back and yet names the
// super-journal: SQLite keeps the super-journal while that journal is there, and so does this
// sweep. The next write of that file deletes the journal, after the sweep at the start of a run,
// so the run sweeps once more when its catalogues are closed.
void removeStaleSuperJournals(const QStringList& folders)
{
    static const QRegularExpression superJournal(QStringLiteral("^.+-mj[0-9A-F]{8,9}$"));
    QList<QByteArray> journals;
    QStringList candidates;
    std::set<lmv::FileId> files;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
            if (name.endsWith(QLatin1String("-journal"))) {
                QFile journal(dir.filePath(name));
                // A journal too large to read whole may name one: they all stay.
                if (!journal.open(QIODevice::ReadOnly) || journal.size() > 256 * 1024 * 1024)
                    return;
                journals << journal.readAll();
            } else if (superJournal.match(name).hasMatch()) {
                struct stat st;
                if (::lstat(QFile::encodeName(dir.filePath(name)).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                    candidates << dir.filePath(name);
                    files.insert(lmv::fileIdOf(st));
                }
            }
        }
    }
    if (candidates.isEmpty())
        return;
    const std::set<lmv::FileId> held = lmv::heldOpen(files);
    for (const QString& path : candidates) {
        const QByteArray named = QFile::encodeName(QFileInfo(path).fileName());
        bool referenced = false;
        for (const QByteArray& journal : journals)
            referenced = referenced || journal.contains(named);
        struct stat st;
        if (!referenced && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && !held.count(lmv::fileIdOf(st)))
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)QFile::remove(path);
    }
}

// The folder's path asset; `stored` takes the path as the catalogue stores it (a folder under
// the catalogue's own is kept relative to it, as the library folder of a job import is).
AssetPtr<PathAsset> folderAsset(const QString& folder, DbIndex db, bool stored = false)
{
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    if (!paths)
        return AssetPtr<PathAsset>();
    BString path(QDir(folder).absolutePath());
    if (stored)
        path = DbManager::instance()->compressFilesystemPath(db, path);
    AssetPtr<PathAsset> asset(AssetRef(paths->findAsset(path, db)));
    if (!asset.isNull()) {
        AutoUser user;
        user.record(asset.get());
        asset->waitBlock(user);
    }
    return asset;
}

// A name for messages: the bytes that are not printable ASCII as \xHH. With `keepText`, text of
// other scripts stays as it is and only what is no printable text (control bytes, what a damaged
// maker name gives) is escaped.
QString printable(const QByteArray& raw, bool keepText = false)
{
    QString text;
    if (keepText)
        return QString::fromUtf8(lmv::printableText(raw));
    for (const char c : raw)
        text += (c >= 0x20 && c < 0x7f) ? QString(QLatin1Char(c))
                                       : QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    return text;
}

// Why a file that no reader takes is left out, when it is a photograph of a kind that is not
// read (a camera's raw file, a PNG or BMP, what a phone writes) or a file without an extension
// (what a camera card may hold); empty for any other file (a sidecar, a note), which a folder
// import passes over without a word.
QString unreadKind(const QString& path)
{
    static const QStringList cameraKinds = QStringLiteral(
        "3fr fff erf kdc dcs dcr x3f mef mos iiq srf sr2 rwz rwl cap eip k25 kc2 mdc bay cs1 ari nrw crw mrw "
        "raw orf rw2 pef srw raf arw nef cr2 cr3 dng gpr 3pr r3d j6i qtk "
        "png bmp gif webp heic heif avif jxl jp2").split(QLatin1Char(' '));
    const QFileInfo f(path);
    if (CameraReaderFactory::supportedExtension(BString(f.absoluteFilePath())))
        return QString();
    if (f.suffix().isEmpty())
        return QStringLiteral("a file without an extension is not read (the extension says what kind of file it is)");
    if (cameraKinds.contains(f.suffix().toLower()))
        return QStringLiteral("files of this kind (.%1) are not read").arg(f.suffix());
    return QString();
}

// What kind of file a non-regular entry is, for the line that names it; empty for a regular file
// or a folder.
QString specialKind(const struct stat& st)
{
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device");
    return QString();
}

// One entry of the folder a run is given, as the run accounts for it. Every line that names one
// names it by its path below that folder (the bare name for a file of the folder itself).
struct Entry {
    // Unwalkable: an entry the walk cannot open or look at (a folder it cannot read or enter, an
    // entry it cannot stat, a link it cannot follow, a listing that broke off); what it holds
    // is unknown: it is named and makes the run fail; the job counts one named as a photograph as
    // a photograph not imported, any other (a folder) as an entry not read, never as a photograph.
    enum Kind { Photograph, NameNotCarried, UnreadKind, NotRegular, Unreadable, Unwalkable };
    Kind kind;
    QByteArray path; // below the folder, as the bytes on disk
    QString why;     // what the line that names it says
    bool photograph; // of a kind a reader takes, whatever the rest of its name
};

// The entries of `root` (and of the folders below it, with `recurse`) that a run imports or names,
// sorted by path, each once: a FIFO, socket or device whatever its name; a regular file whose
// path is no valid UTF-8 (it would open another file or none); a photograph; a kind a camera
// writes that is not read; and every entry the walk cannot open, enter, list to its end or stat,
// whatever its name, since it may be or hold a photograph. Hidden entries, and other files
// (sidecars, notes), are passed over, and so is a link to nothing.
// A photograph its user cannot open is Unreadable only with `probe`: an import says why itself.
void walk(const QByteArray& root, bool recurse, bool probe, QList<Entry>& entries)
{
    // An entry by its path below the folder given; the folder given by its own path (what keeps it
    // from being read at all is said before a catalogue is made, by unreadableSource).
    auto below = [&root](const QByteArray& path) { return path == root ? root : path.mid(root.size() + 1); };
    auto unwalkable = [&](const QByteArray& path, const QString& why) {
        const bool photograph = CameraReaderFactory::supportedExtension(BString(QFile::decodeName(path)));
        entries << Entry{Entry::Unwalkable, below(path), why, photograph};
    };
    auto visit = [&](const QByteArray& full, const struct stat& st) {
        const QByteArray rel = below(full);
        const QString kind = specialKind(st);
        if (!kind.isEmpty()) {
            entries << Entry{Entry::NotRegular, rel, QStringLiteral("it is %1, not a regular file").arg(kind), false};
            return;
        }
        if (!S_ISREG(st.st_mode))
            return;
        const QString path = QFile::decodeName(full);
        const bool photograph = CameraReaderFactory::supportedExtension(BString(path));
        if (QFile::encodeName(path) != full) {
            entries << Entry{Entry::NameNotCarried, rel,
                             QStringLiteral("the name is not valid UTF-8 and cannot be kept exactly"), photograph};
            return;
        }
        if (photograph) {
            const int fd = probe ? ::open(full.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -2;
            if (fd == -1) {
                entries << Entry{Entry::Unreadable, rel,
                                 QStringLiteral("it cannot be read: ") + AssetDB::fileErrorText(errno), true};
                return;
            }
            if (fd >= 0)
                (void)::close(fd);  // opened for reading only: closing it loses nothing
            entries << Entry{Entry::Photograph, rel, QString(), true};
            return;
        }
        const QString why = unreadKind(path);
        if (!why.isEmpty())
            entries << Entry{Entry::UnreadKind, rel, why, false};
    };
    ImportAssetScanner::walkEntries(root, recurse, visit, unwalkable);
}

QList<Entry> walk(const QString& folder, bool recurse, bool probe)
{
    QList<Entry> entries;
    walk(QFile::encodeName(QDir(folder).absolutePath()), recurse, probe, entries);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

// The photographs of a folder walk, by their names below the folder.
QStringList photographs(const QList<Entry>& entries)
{
    QStringList names;
    for (const Entry& e : entries)
        if (e.kind == Entry::Photograph)
            names << QFile::decodeName(e.path);
    return names;
}

// A reader's reason names the file by its quoted name ("'bad.jpg' is not a JPEG file"), where the
// line names it already: the reason says "it" instead.
QString saidOnce(const QString& name, const QString& why)
{
    return lmv::reasonWithoutPath(QFileInfo(name).fileName(), why);
}

// The same for a line of the job ("path: reason"), whose path may hold ": " itself.
QString jobLineSaidOnce(const QString& line)
{
    for (int at = line.indexOf(QLatin1String(": '")); at > 0; at = line.indexOf(QLatin1String(": '"), at + 1)) {
        const QString name = line.left(at);
        const QString quoted = QLatin1Char('\'') + QFileInfo(name).fileName() + QLatin1Char('\'');
        if (line.midRef(at + 2).startsWith(quoted))
            return name + QLatin1String(": ") + saidOnce(name, line.mid(at + 2));
    }
    return line;
}

// Names each entry of `kind` with why it is not imported; their count.
int report(const QList<Entry>& entries, Entry::Kind kind)
{
    int count = 0;
    for (const Entry& e : entries) {
        if (e.kind != kind)
            continue;
        std::fprintf(stderr, "lmv-import: %s: %s; %snot imported\n", printable(e.path, true).toUtf8().constData(),
                     printable(e.why.toUtf8(), true).toUtf8().constData(), kind == Entry::NotRegular ? "skipped, " : "");
        ++count;
    }
    return count;
}

// How a line of the job names a file: by its path below the folder the run was given, as every
// other line does; one outside it (a resumed job's of another folder) by its full path.
QString belowFolder(const QString& line, const QString& root)
{
    const QString prefix = QDir(root).absolutePath() + QLatin1Char('/');
    return line.startsWith(prefix) ? line.mid(prefix.size()) : line;
}

// Masters the catalogue holds; -1 when they cannot be counted.
// The highest master id of the catalogue (0 when it has none), -1 when it cannot be read: a master
// made later has a higher one.
qint64 topMasterId(DbIndex db)
{
    BSqlQuery q(db, false);
    q.prepare(QStringLiteral("select coalesce(max(id), 0) from MasterFile"));
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// Why the files of `folder` cannot be imported (it is missing, not a folder, or cannot be read or
// entered); empty when they can.
QString unreadableSource(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("it does not exist") : AssetDB::fileErrorText(errno);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("it is not a folder");
    DIR* d = ::opendir(name.constData());
    if (!d)
        return QStringLiteral("it cannot be read: ") + AssetDB::fileErrorText(errno);
    ::closedir(d);
    // Listed but not entered, it would give names and nothing of what they are.
    if (::stat((name + "/.").constData(), &st) != 0)
        return QStringLiteral("it cannot be entered: ") + AssetDB::fileErrorText(errno);
    return QString();
}

// What is wrong with the SQLite database at `path`; empty when it reads whole or is not there
// yet (an empty file is a database not yet written). A journal a killed run left is rolled back
// here as the library's own opening would; a database that is busy or cannot be read for another
// reason is not called damaged (the library says what it meets).
QString databaseDamage(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return QString();
    if (!lmv::openRegular(file))
        return QString();
    if (file.read(16) != QByteArray("SQLite format 3", 16))
        return QStringLiteral("it is not a database file");
    file.close();
    // SQLITE_CORRUPT and SQLITE_NOTADB: the file's own pages are wrong.
    auto damaged = [](const QSqlError& e) {
        return e.nativeErrorCode() == QLatin1String("11") || e.nativeErrorCode() == QLatin1String("26");
    };
    QString damage;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lmv-import-check"));
        db.setDatabaseName(path);
        if (!db.open()) {
            if (damaged(db.lastError()))
                damage = db.lastError().databaseText();
        } else {
            QSqlQuery check(db);
            if (!check.exec(QStringLiteral("pragma quick_check"))) {
                if (damaged(check.lastError()))
                    damage = check.lastError().databaseText();
            } else if (check.next() && check.value(0).toString() != QLatin1String("ok")) {
                damage = check.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lmv-import-check"));
    return damage.isEmpty() ? damage : damage.left(1).toLower() + damage.mid(1);
}

// Why a file gives no image: its reader family's own reason where it has one.
QString unreadable(const QString& path)
{
    const QString why = ImageDataCheck::refusal(path);
    if (!why.isEmpty())
        return why;
    return QStringLiteral("the image data cannot be read (a damaged or cut-off file?)");
}

AssetPtr<ImageMasterAsset> masterOf(const QString& name, const AssetPtr<PathAsset>& folder)
{
    AssetPtr<ImageMasterAsset> master(AssetManager::instance()->getAsset(BString(name), "Master", folder->dbId()));
    if (master.isNull() || master->runInline() != 0)
        return AssetPtr<ImageMasterAsset>();
    return master;
}

bool storeSettings(Settings& settings, const DbID& id, DbIndex db)
{
    QMultiMap<int, NewSettingsItem> rows;
    settings.toSettingsItems(rows, id, true, nullptr);
    return AssetManager::instance()->newSettingsTable.addOrUpdate(rows, db, false, false);
}

// Renders the first tile of the version's stack at mip 2, as far as the pipeline goes; without a
// tile, or with one that ended on an error (tileFailed), says why.
QString render(const AssetPtr<VersionAsset>& version, const QString& path, bool* tileFailed)
{
    try {
        AssetPtr<TileStack> stack = version->tileStack(2);
        if (stack.isNull())
            return QStringLiteral("no stack");
        const QSize size = stack->size();
        AssetPtr<StackTile> tile = size.isEmpty() ? AssetPtr<StackTile>() : stack->tileAt(0, 0);
        if (tile.isNull()) {
            AssetPtr<ImageMasterAsset> master = version->imageMaster();
            const QString why = size.isEmpty() && !master.isNull() && master->mipSize(0).isEmpty()
                                    ? QStringLiteral("the catalogue holds no size for the photograph")
                                    : unreadable(path);
            return QStringLiteral("%1x%2, no tile: %3")
                .arg(QString::number(size.width()), QString::number(size.height()), why);
        }
        AutoUser user;
        user.record(tile.get());
        const int code = tile->waitBlock(user);
        const QString rendered = QStringLiteral("%1x%2, tile %3")
            .arg(QString::number(size.width()), QString::number(size.height()), QString::number(code));
        // A tile that ended on an error is a photograph the catalogue cannot show: say why.
        if (code == 0)
            return rendered;
        *tileFailed = true;
        return rendered + QStringLiteral(": ") + unreadable(path);
    } catch (...) {
        return QStringLiteral("render stopped");
    }
}

// A worker of the library is held for good (the disk error): the shutdown does not wait for it.
bool s_workerHeld = false;

// What the job named as not imported ("path: reason").
QStringList s_namedByJob;

// The folders whose left super-journals an importing run sweeps, at its start and at its end.
QStringList s_sweptFolders;

enum class Outcome { Imported, Deported, Unchanged, Skipped, Refused, WriteFailed };

// One SQL transaction over the import of one file. The connection is not kept between its
// statements: the library's workers that load what the import waits for (the new version's
// settings, say) run their statements inside the same transaction, so they see its rows and
// their own writes stand or fall with it. A kill leaves the transaction's journal, which the next
// open rolls back.
class FileTransaction
{
public:
    explicit FileTransaction(DbIndex db) : m_connection(DbManager::instance()->connection(db))
    {
        m_open = held([this] { return m_connection->transaction(false); });
    }
    ~FileTransaction()
    {
        if (m_open)
            held([this] { return m_connection->rollback(); });
    }
    FileTransaction(const FileTransaction&) = delete;
    FileTransaction& operator=(const FileTransaction&) = delete;

    bool commit()
    {
        if (!m_open)
            return false;
        m_open = false;
        return held([this] { return m_connection->commit(); });
    }

private:
    // One step with the connection held; false when it could not be had.
    template <class Step> bool held(Step step)
    {
        if (!m_connection || !m_connection->aquire(true))
            return false;
        const bool ok = step();
        m_connection->release();
        return ok;
    }

    DbConnection* m_connection;
    bool m_open = false;
};

// A file left out keeps what was written for it, as a file that could not be read always did;
// only a failed write rolls its file back.
Outcome done(FileTransaction& level, Outcome outcome) { return level.commit() ? outcome : Outcome::WriteFailed; }

// One file in one transaction: its master, EXIF, thumbnail, version, settings and metadata index
// are all written, or none of them.
Outcome importOne(DbIndex db, const QString& folderPath, const QString& name, const AssetPtr<PathAsset>& folder)
{
    AssetManager* assets = AssetManager::instance();
    FileTransaction level(db);
    // A file the catalogue makes no master or version for is named, and counted as skipped; when
    // that came of a write that failed, the failed write is what is said.
    auto skip = [&](const char* why) {
        const Outcome outcome = done(level, Outcome::Skipped);
        if (outcome == Outcome::Skipped)
            std::fprintf(stderr, "lmv-import: %s: %s; skipped, not imported\n",
                         lmv::printableText(QFile::encodeName(name)).constData(), why);
        return outcome;
    };
    AssetPtr<ImageMasterAsset> master = masterOf(name, folder);
    if (master.isNull())
        return skip("no master could be made for it");
    bool deported = false;
    if (!master->row().isNew) {
        if (!master->isStale(true))
            return done(level, Outcome::Unchanged);
        deportMaster(master);
        deported = true;
        master = masterOf(name, folder);
        if (master.isNull())
            return skip("no master could be made for it");
    }
    const QString path = folderPath + QLatin1Char('/') + name;
    // A file that cannot be read gets no master: its rows are rolled back.
    auto refuse = [&](const QString& why) {
        std::fprintf(stderr, "lmv-import: %s: %s; not imported\n", lmv::printableText(QFile::encodeName(name)).constData(),
                     printable(saidOnce(name, why).toUtf8(), true).toUtf8().constData());
        // What the library's workers still write for the file (they take the connection between
        // the import's statements) lands inside the transaction, so the rollback takes it too.
        QElapsedTimer waited;
        waited.start();
        while (TmTask::activeCount() != 0 && waited.elapsed() < 10000)
            QThread::msleep(2);
        return Outcome::Refused;
    };
    // The image data its reader needs lies within the file, or the file gets no master.
    const QString damaged = ImageDataCheck::refusal(path);
    if (!damaged.isEmpty())
        return refuse(damaged);
    AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
    reader->runInline();
    if (!reader->valid())
        return refuse(QStringLiteral("no reader takes the file"));
    // The reader knows the image's size once it has set up from the EXIF, as the folder import
    // job reads them.
    AssetPtr<ExifAsset> exif = master->exifAsset();
    const bool haveExif = exif->runInline();
    master->updateProperties();
    // Damaged EXIF data are said as such: read as none, they would lose the photograph's turn.
    if (!exif->damage().isEmpty())
        return refuse(exif->damage());
    if (!haveExif || master->mipSize(0).isEmpty())
        return refuse(unreadable(path));
    // A valid photograph of a size the catalogue does not take, refused as the job refuses it.
    const QString size =
        ImageDataCheck::sizeRefusal(QFileInfo(path).fileName(), master->mipSize(0).width(), master->mipSize(0).height());
    if (!size.isEmpty())
        return refuse(size);
    AssetPtr<OriginalThumbAsset> thumb = master->originalThumbAsset();
    thumb->runInline();

    Settings settings(true);
    QString sortDate;
    if (SettingsLayer* main = settings.layerByID(0)) {
        // The photograph's own metadata first, as the folder import job keeps it: its capture date
        // becomes the version's date (the file's date when it has none), which the catalogue sorts
        // by and the metadata index files it under.
        if (exif->exifList)
            main->options->copyMetaData(exif->exifList);
        if (!main->options->contains(OptionId::kDate, 0))
            main->options->setString(OptionId::kDate, 0, ImportVersionSettings::fileDate(QFileInfo(path)), false);
        bool found = false;
        sortDate = QString(main->options->getString(OptionId::kDate, 0, found));
        main->options->setString(QStringLiteral("keywordlist"), 0,
                                 QStringLiteral("lmv-import,%1").arg(QFileInfo(name).suffix().toLower()));
        main->options->setInt(QStringLiteral("rating"), 0, 3);
        // Shown upright, as the folder import job's versions are.
        main->options->setInt(QStringLiteral("autorotate"), 0, ImportVersionSettings::autorotateFromExif(exif->exifList));
        // The camera's as-shot white (the one a raw's development takes), as the job records it.
        if (CameraReader* camera = reader->cameraReader()) {
            QMutexLocker lock(&reader->readerLock);
            for (const char* option : {"kelvin", "okelvin", "ckelvin", "lkelvin"})
                main->options->setInt(QString::fromLatin1(option), 0, camera->temp());
            for (const char* option : {"tint", "otint", "ctint", "ltint"})
                main->options->setInt(QString::fromLatin1(option), 0, camera->tint());
        }
    }
    const DbID settingsId = assets->idTable.addID(IDTable::Settings, db, 0);
    if (sortDate.isEmpty())
        sortDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const DbID version =
        master->addVersion(settingsId, settingsId, QFileInfo(folderPath + "/" + name), settings, sortDate);
    if (!version.isValid() || !storeSettings(settings, settingsId, db) || !storeSettings(settings, version, db))
        return skip("no version could be made for it");
    // The catalogue holds the version: a sidecar not written is said (by the writer) and kept due.
    if (!master->write(BaseAssetPtr()))
        std::fprintf(stderr, "lmv-import: the XMP sidecar of %s could not be written\n",
                     QFile::encodeName(folderPath + "/" + name).constData());
    // A file that embeds no thumbnail has it developed from its version, as the program's grid
    // asks for it.
    if (!thumb->valid()) {
        AutoUser user;
        user.record(thumb.get());
        thumb->waitBlock(user);
    }
    QHash<QString, MetaVersionList> index;
    exif->appendEXIF(index);
    AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(version)));
    if (!v.isNull())
        v->appendMetadata(index);
    if (!FolderImportAsset::writeIndex(index, db) || !level.commit())
        return Outcome::WriteFailed;
    out() << printable(QFile::encodeName(name), true) << ": master " << master->dbId().id << ", version " << version.id << ", " << master->getCamera()
          << ", " << master->mipSize(0).width() << "x" << master->mipSize(0).height()
          << ", EXIF" << (thumb->valid() ? ", thumbnail" : ", no thumbnail") << "\n";
    return deported ? Outcome::Deported : Outcome::Imported;
}

int import(DbIndex db, const QString& folderPath)
{
    // The library's own line on a folder it could not enter would be a second one, without why.
    s_quietCriticals = true;
    AssetPtr<PathAsset> folder = folderAsset(folderPath, db);
    s_quietCriticals = false;
    if (folder.isNull() || !folder->valid())
        return fail(QStringLiteral("the folder could not be entered in the catalogue") +
                        (Database::lastWriteFailure() != 0 ? QStringLiteral(": ") + Database::lastWriteFailureText()
                                                           : QString()),
                    1);
    int imported = 0, deported = 0, unchanged = 0, skipped = 0, refusedFiles = 0;
    const QList<Entry> entries = walk(folderPath, false, false);
    for (const QString& name : photographs(entries)) {
        switch (importOne(db, folderPath, name, folder)) {
        case Outcome::Deported:
            ++deported;
            ++imported;
            break;
        case Outcome::Imported:
            ++imported;
            break;
        case Outcome::Unchanged:
            ++unchanged;
            break;
        case Outcome::Skipped:
            ++skipped;
            break;
        case Outcome::Refused:
            ++refusedFiles;
            break;
        case Outcome::WriteFailed:
            out().flush();
            return fail(QStringLiteral("%1: the catalogue could not be written: %2; that file's rows were rolled "
                                       "back, the files before it are kept")
                            .arg(name, Database::lastWriteFailureText()),
                        1);
        }
    }
    const int refused = report(entries, Entry::NameNotCarried);
    const int unread = report(entries, Entry::UnreadKind);
    skipped += report(entries, Entry::NotRegular);
    refusedFiles += report(entries, Entry::Unwalkable);
    out() << "imported " << imported << (imported == 1 ? " file: " : " files: ") << deported << " re-imported, " << unchanged << " unchanged, "
          << skipped << " skipped";
    if (unread)
        out() << ", " << unread << " of a kind that is not read";
    if (refused)
        out() << ", " << refused << " not imported for their names";
    if (refusedFiles)
        out() << ", " << refusedFiles << " not readable";
    out() << "\n";
    // Every file left out was named: the run says so in its status too.
    return refusedFiles || skipped || unread || refused ? 1 : 0;
}

// Runs one import job to its end and removes its rows, as the program's import manager does; a
// job stopped by a catalogue write keeps them, for the next run to resume it. The files it left
// out are named on the standard error and counted in `notImported`; the files its folder walk
// left out for their names are named by the run's own walk of the folder. Each is named below
// `folder`.
// With `unsaid`, the lines go there instead, unsaid. With `made`, the files the job made masters of
// with an id above `above` go into it, by their paths: another run's masters, made at the same
// time, are not the job's; one a resumed job made the next job of the folder finds again, and a
// file that the resumed job and the next one both made a master of is one photograph.
// With `found`, the files whose master the catalogue held before (an id not above `above`) go
// into it the same way: those are the ones it found unchanged.
int runJob(const QUuid& uid, const QString& folder, int* notImported = nullptr, QStringList* unsaid = nullptr,
           QSet<QString>* made = nullptr, qint64 above = 0, QSet<QString>* found = nullptr)
{
    AssetManager* assets = AssetManager::instance();
    AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
    AssetRequestor requestor;
    requestor.setBasePriority(1000);
    requestor.addAsset(job, 0);
    requestor.startAsset(job);
    // The job's notices (the folder's new children, its progress) reach this thread's events. A
    // commit that fails on the job's worker is the library's disk error: it holds that worker for
    // good and ends the application's event loops, this wait's too. The failed file's
    // transaction was rolled back, and the job keeps its rows for the next run.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job->valid())
            loop.exit(0);
    });
    poll.start(2);
    if (!job->valid() && loop.exec() != 0 && !job->valid()) {
        // The held worker keeps the job: it is neither removed nor released.
        new AssetPtr<FolderImportAsset>(job);
        s_workerHeld = true;
        return FolderImportAsset::CatalogueNotWritten;
    }
    requestor.removeAsset(job);
    const int error = job->waitList()->error();
    const QStringList left = job->notImported();
    if (unsaid)
        *unsaid += left;
    else
        s_namedByJob += left;
    for (const QString& file : unsaid ? QStringList() : left)
        std::fprintf(stderr, "lmv-import: %s; not imported\n",
                     printable(QFile::encodeName(jobLineSaidOnce(belowFolder(file, folder))), true).toUtf8().constData());
    if (notImported)
        *notImported += left.size();
    if (error == FolderImportAsset::CatalogueNotWritten)
        return error;
    for (const ImportMasterTable::ImportMaster& row : assets->importMasterTable.getMasters(uid, ImportMasterTable::Done, 0)) {
        if (made && qint64(row.id) > above)
            made->insert(QString(row.path));
        else if (found && row.id != 0 && qint64(row.id) <= above)
            found->insert(QString(row.path));
    }
    // Rows that stay are cleaned by the next run, which finds their job finished or gone.
    if (!assets->importMasterTable.removeMasters(uid) || !assets->importJobTable.removeJob(assets->importJobTable.job(uid)))
        qDebug() << "The finished import's rows stay until the next run:" << uid;
    return error;
}

// The job leaves a photograph that embeds no thumbnail without one, for the program's grid to
// develop when it shows it; an import leaves each with its thumbnail, so each master of the
// library that has none gets it developed from its version here, one transaction a file. False
// when a catalogue write failed (that file's rows were rolled back).
bool developThumbnails(DbIndex db, const QString& libraryPath)
{
    for (const Entry& e : walk(libraryPath, true, false)) {
        if (e.kind != Entry::Photograph)
            continue;
        const QFileInfo file(libraryPath + QLatin1Char('/') + QFile::decodeName(e.path));
        FileTransaction level(db);
        AssetPtr<PathAsset> folder = folderAsset(file.absolutePath(), db, true);
        if (folder.isNull() || !folder->valid())
            continue;
        // A file the catalogue does not hold gets no master here: its new row is rolled back.
        AssetPtr<ImageMasterAsset> master = masterOf(file.fileName(), folder);
        if (master.isNull() || master->row().isNew || master->thumbID().isValid())
            continue;
        AssetPtr<OriginalThumbAsset> thumb = master->originalThumbAsset();
        thumb->runInline();
        if (!thumb->valid()) {
            AutoUser user;
            user.record(thumb.get());
            thumb->waitBlock(user);
        }
        if (!level.commit())
            return false;
    }
    return true;
}

// A run's claim on one import job, held for as long as the run works on it. Two runs may import
// into one catalogue at once, and each lists the other's job among the jobs left unfinished: only
// a job whose run is gone (killed, its claim's process no longer running) is resumed. A new claim
// appears under its name already locked (lmv/ClaimFile.h): a run sweeping the claims that killed
// runs left never takes, and removes, one that another run is still making.
class JobClaim
{
public:
    JobClaim(const QString& catalogue, const QUuid& uid)
        : m_path(QFile::encodeName(catalogue + QStringLiteral("/import-") + uid.toString(QUuid::WithoutBraces) +
                                   QStringLiteral(".lock"))
                     .toStdString())
    {
    }
    JobClaim(const JobClaim&) = delete;
    JobClaim& operator=(const JobClaim&) = delete;
    // The file goes while it is still locked, so that no run takes a claim on a file that is gone.
    ~JobClaim() { lmv::releaseClaim(m_fd, m_path, true); }
    // The kernel lets go of a killed run's lock: a claim is free exactly when no live run holds it.
    // With `make`, a claim that is not there is made; without, only one a run left is taken.
    bool take(bool make = true)
    {
        if (m_fd < 0)
            m_fd = lmv::takeClaim(m_path, make);
        return m_fd >= 0;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// The line of a job that ended with `error`, after `what` when given.
int jobFailed(const QString& what, int error)
{
    QString reason = FolderImportAsset::errorText(error);
    reason = reason.left(1).toLower() + reason.mid(1);
    return fail(what.isEmpty() ? reason : QStringLiteral("%1: %2").arg(what, reason), 1);
}

int importJob(DbIndex db, const QString& catalogue, const QString& folderPath)
{
    AssetManager* assets = AssetManager::instance();
    const QUuid guid = DbManager::instance()->spec(db).guid;
    // What a killed run left: its job goes on from its rows.
    int resumed = 0;
    // The masters it makes of this folder are this run's imports. What it leaves out of this folder
    // the new job meets again and names (or imports, when it can now): its own lines would name
    // those files twice, or wrongly, and are said only when it fails. One of another folder is
    // said as it goes, by full paths, and its masters are no photographs of this folder.
    const qint64 topBefore = topMasterId(db);
    QSet<QString> imported;
    for (const ImportJobTable::ImportJob& left : assets->importJobTable.jobs(-1)) {
        if (left.db != guid)
            continue;
        // Another run's job, still running; or one that ended between the listing and the claim.
        JobClaim claim(catalogue, left.uid);
        if (!claim.take() || assets->importJobTable.job(left.uid).uid.isNull())
            continue;
        ImportSettings was;
        was.fromString(QString(left.data));
        const bool here = QDir(was.importPath).absolutePath() == QDir(folderPath).absolutePath();
        QStringList unsaid;
        const int error = runJob(left.uid, folderPath, nullptr, here ? &unsaid : nullptr, here ? &imported : nullptr,
                                 topBefore);
        if (error) {
            for (const QString& file : unsaid)
                std::fprintf(stderr, "lmv-import: %s; not imported\n",
                             printable(QFile::encodeName(jobLineSaidOnce(belowFolder(file, folderPath))), true)
                                 .toUtf8()
                                 .constData());
            return jobFailed(QStringLiteral("the unfinished import could not be completed"), error);
        }
        ++resumed;
    }
    // The claims of killed runs that never filed their job: taken, and so removed. A live run's
    // claim is not taken.
    for (const QString& name : QDir(catalogue).entryList({QStringLiteral("import-*.lock")}, QDir::Files | QDir::Hidden)) {
        const QUuid uid(name.mid(7, name.size() - 12));
        if (!uid.isNull() && assets->importJobTable.job(uid).uid.isNull())
            JobClaim(catalogue, uid).take(false);
    }
    AutoUser held;
    // The library's own line on a folder it could not make would be a second one.
    s_quietCriticals = true;
    const QString libraryPath = catalogue + QStringLiteral("/library");
    // A level whose commit failed holds its worker, and the catalogue's connection with it, for
    // good: the folder's look-up would wait for that connection for ever.
    AssetPtr<ContainerAsset> library;
    // Recorded relative to the catalogue: a job resumed after the catalogue moved copies into it.
    const QString libraryRecord = FolderImportAsset::storedFolder(db, libraryPath);
    if (FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), libraryRecord, true, db, false) &&
        Database::lastWriteFailure() == 0)
        library = FolderImportAsset::madeFolderContainer(libraryRecord, db, false, held);
    else if (Database::lastWriteFailure() != 0)
        s_workerHeld = true;
    s_quietCriticals = false;
    if (library.isNull())
        return fail(QStringLiteral("the library folder could not be made in the catalogue") +
                        (Database::lastWriteFailure() != 0 ? QStringLiteral(": ") + Database::lastWriteFailureText()
                                                           : QString()),
                    1);
    ImportSettings settings;
    settings.importPath = QDir(folderPath).absolutePath();
    settings.moveCopy = 1;
    settings.recurse = true;
    {
        QMutexLocker lock(library->dataLock());
        settings.libraryID = library->item.id.id;
    }
    settings.libraryUuid = guid.toString();
    settings.queueType = 3;
    settings.keywordList = QStringLiteral("lmv-import");
    ImportJobTable::ImportJob job;
    job.db = guid;
    job.data = BString(settings.toString());
    // Claimed before it is filed, so that no other run takes it for one left unfinished.
    const QUuid wanted = QUuid::createUuid();
    JobClaim claim(catalogue, wanted);
    if (!claim.take())
        return fail(QStringLiteral("the import job could not be claimed in %1").arg(catalogue), 1);
    // The one walk of the folder: the job is given its photographs from it and walks nothing
    // itself, so a folder that closes or fails after it loses no photograph in silence, and an
    // entry it named as not imported is not imported after all.
    const QList<Entry> entries = walk(settings.importPath, settings.recurse, true);
    // Filed whole while no other run opens the catalogue, whose opening would sweep its rows.
    std::unique_ptr<FolderLock> filing = jobRowsLock(catalogue);
    const QUuid uid = assets->importJobTable.createJob(job, wanted).uid;
    if (uid.isNull())
        return fail(QStringLiteral("the import job could not be filed"), 1);
    QList<ImportMasterTable::ImportMaster> rows;
    for (const Entry& e : entries) {
        if (e.kind != Entry::Photograph)
            continue;
        ImportMasterTable::ImportMaster row;
        row.jobUid = uid;
        row.path = BString(settings.importPath + QLatin1Char('/') + QFile::decodeName(e.path));
        rows << row;
    }
    // Marked scanned with its files, so the job starts no walk of its own; a run killed before
    // that leaves a job that is scanned again when resumed, which adds no file twice.
    if (!assets->importMasterTable.addMasters(rows) ||
        !assets->importJobTable.updateJobState(assets->importJobTable.job(uid), 1)) {
        if (!assets->importMasterTable.removeMasters(uid) ||
            !assets->importJobTable.removeJob(assets->importJobTable.job(uid)))
            qDebug() << "The import job that could not be given its files stays for the next run:" << uid;
        return fail(QStringLiteral("the files of the import job could not be recorded") +
                        (Database::lastWriteFailure() != 0 ? QStringLiteral(": ") + Database::lastWriteFailureText()
                                                           : QString()),
                    1);
    }
    filing.reset();
    int notImported = 0;
    QSet<QString> found;
    const int error = runJob(uid, settings.importPath, &notImported, nullptr, &imported, topBefore, &found);
    const int refused = report(entries, Entry::NameNotCarried);
    if (error)
        return jobFailed(QString(), error);
    if (!developThumbnails(db, libraryPath)) {
        out().flush();
        return fail(QStringLiteral("the catalogue could not be written: %1; the thumbnail of a photograph the job "
                                   "imported was rolled back, the job's files are kept")
                        .arg(Database::lastWriteFailureText()),
                    1);
    }
    const int unread = report(entries, Entry::UnreadKind);
    const int special = report(entries, Entry::NotRegular);
    // A photograph its user cannot open, and an entry the walk cannot open or look at, the job
    // passes over: named here unless the job named it.
    QList<Entry> unreadable;
    for (const Entry& e : entries) {
        if (e.kind != Entry::Unreadable && e.kind != Entry::Unwalkable)
            continue;
        const QString full = e.path.startsWith('/') ? QFile::decodeName(e.path)
                                                    : settings.importPath + QLatin1Char('/') + QFile::decodeName(e.path);
        bool said = false;
        for (const QString& line : s_namedByJob)
            said = said || line.startsWith(full + QLatin1Char(':'));
        if (!said)
            unreadable << e;
    }
    int unwalked = 0;
    for (const Entry& e : unreadable)
        unwalked += e.kind == Entry::Unwalkable && !e.photograph;
    notImported += report(unreadable, Entry::Unreadable) + report(unreadable, Entry::Unwalkable);
    out() << "import job done" << (resumed ? QStringLiteral(", %1 unfinished one resumed").arg(resumed) : QString())
          << (notImported ? QStringLiteral(", %1 not readable").arg(notImported) : QString())
          << (unread ? QStringLiteral(", %1 of a kind that is not read").arg(unread) : QString())
          << (special ? QStringLiteral(", %1 skipped").arg(special) : QString());
    if (refused)
        out() << ", " << refused << " not imported for their names";
    out() << "\n";
    // Each photograph the job was given, counted: the masters its jobs made are the ones it
    // imported, those whose master the catalogue held it found unchanged, the rest were named.
    int unaccounted = 0;
    if (topBefore >= 0) {
        // A name it cannot carry is a photograph given and not imported when a reader takes its kind;
        // one of another kind is counted on the line above only, as a kind that is not read is.
        qint64 given = 0, namesLeft = 0;
        for (const Entry& e : entries) {
            given += e.photograph && e.kind != Entry::NotRegular;
            namesLeft += e.photograph && e.kind == Entry::NameNotCarried;
        }
        // An entry the walk could not read is none of the photographs: a folder of 40 photographs
        // and one closed folder is "of 40 photographs", and the closed one is said after them.
        const qint64 left = notImported - unwalked + namesLeft;
        const qint64 unchanged = found.subtract(imported).size();
        out() << "of " << given << " photographs: " << imported.size() << " imported, " << unchanged
              << " unchanged, " << left << " not imported; " << special << " other files skipped"
              << (unwalked ? QStringLiteral("; %1 that could not be read").arg(lmv::counted(unwalked, "entry", "entries"))
                           : QString())
              << "\n";
        unaccounted = int(given - imported.size() - unchanged - left);
    }
    if (unaccounted != 0) {
        out().flush();
        return fail(QStringLiteral("%1 photographs were neither imported, nor found in the catalogue, nor named")
                        .arg(std::abs(unaccounted)),
                    1);
    }
    // Every file left out was named: the run says so in its status too.
    return notImported || unread || special || refused ? 1 : 0;
}

// Rows of the metadata index (browse rows) that name the version.
int indexRows(const DbID& version)
{
    BSqlQuery q(version.db, false);
    q.prepare(QStringLiteral("select count(*) from Browse where childID = ? and coalesce(remove, 0) = 0"));
    q.addBindValue(QVariant::fromValue<qulonglong>(version.id));
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

int check(DbIndex db, const QString& folderPath)
{
    AssetManager* assets = AssetManager::instance();
    AssetPtr<PathAsset> folder = folderAsset(folderPath, db, true);
    if (folder.isNull() || !folder->valid())
        return fail(QStringLiteral("the folder is not in the catalogue"), 1);
    int masters = 0, withExif = 0, withThumb = 0, withKeywords = 0, versions = 0, index = 0, unreadIndex = 0, stopped = 0,
        failed = 0;
    for (const QString& name : photographs(walk(folderPath, false, false))) {
        // A check changes nothing: what opening a file writes (a new master's row) is rolled back,
        // or a later import would take the file for one it has imported.
        FileTransaction readOnly(db);
        AssetPtr<ImageMasterAsset> master = masterOf(name, folder);
        if (master.isNull() || master->row().isNew)
            continue;
        ++masters;
        AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
        reader->runInline();
        const DbID stored = master->exifID();
        AssetPtr<ExifAsset> exif = master->exifAsset();
        if (stored.isValid() && exif->runInline() && master->exifID() == stored)
            ++withExif;
        const DbID thumbId = master->thumbID();
        AssetPtr<OriginalThumbAsset> thumb = master->originalThumbAsset();
        if (thumbId.isValid() && thumb->runInline() == 0 && thumb->valid() && master->thumbID() == thumbId)
            ++withThumb;
        // A photograph of a size the catalogue does not take is said so, as the import says it.
        QString size;
        if (CameraReader* camera = reader->cameraReader()) {
            QMutexLocker lock(&reader->readerLock);
            const QRect clip = camera->rawClipRect();
            if (!clip.isEmpty())
                size = ImageDataCheck::sizeRefusal(QFileInfo(name).fileName(), clip.width(), clip.height());
        }
        bool keywords = false;
        for (const DbID& id : master->versions()) {
            ++versions;
            // A count that cannot be read is said so, never added as a negative one.
            const int rows = indexRows(id);
            if (rows < 0)
                ++unreadIndex;
            else
                index += rows;
            BString text;
            if (assets->browseTable.getKeywordsForVersion(text, id, BString("keywordlist")) &&
                QString(text).contains(QStringLiteral("lmv-import")))
                keywords = true;
            AssetPtr<VersionAsset> v(AssetRef(VersionAllocator::instance()->findAsset(id)));
            if (v.isNull())
                continue;
            if (!size.isEmpty()) {
                ++failed;
                out() << printable(QFile::encodeName(name), true) << ": version " << id.id << " at mip 2: " << size << "\n";
                continue;
            }
            bool tileFailed = false;
            const QString rendered = render(v, folderPath + QLatin1Char('/') + name, &tileFailed);
            if (rendered == QLatin1String("render stopped"))
                ++stopped;
            else if (tileFailed)
                ++failed;
            out() << printable(QFile::encodeName(name), true) << ": version " << id.id << " at mip 2: " << rendered
                  << "\n";
        }
        if (keywords)
            ++withKeywords;
    }
    out() << "checked " << masters << " masters, " << withExif << " with EXIF, " << withThumb << " with thumbnails, "
          << withKeywords << " with keywords, " << versions << " versions, " << index << " index rows\n";
    if (unreadIndex) {
        out().flush();
        return fail(QStringLiteral("the metadata index of %1 versions could not be read").arg(unreadIndex), 1);
    }
    // A render that stopped on an error (settings that could not be read, say) is a failure found.
    if (stopped) {
        out().flush();
        return fail(QStringLiteral("the rendering of %1 versions stopped on an error (a damaged catalogue?)").arg(stopped),
                    1);
    }
    // A version whose tile could not be rendered (image data that cannot be decoded) is one too.
    if (failed) {
        out().flush();
        return fail(QStringLiteral("%1 versions could not be rendered").arg(failed), 1);
    }
    return 0;
}

// Why a file cannot be made in the folder (made first when missing), empty when one can: an
// import writes its lock, its journals and (a job) its job database there, and says so before
// the library meets it halfway.
QString unwritableFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return AssetDB::fileErrorText(::mkdir(name.constData(), 0755) == 0 ? 0 : errno);
    const QByteArray probe = name + "/.lmv-import-probe." + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return AssetDB::fileErrorText(errno);
    (void)::close(fd);  // an empty probe file: it holds nothing to lose
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)::unlink(probe.constData());
    return QString();
}

int run(const QStringList& args)
{
    qputenv("CORES", "2");
    if (args[0] != QLatin1String("check")) {
        // Before a catalogue is made: a run over no folder would make an empty one and say 0.
        const QString source = QDir(args[2]).absolutePath();
        const QString unreadable = unreadableSource(source);
        if (!unreadable.isEmpty())
            return fail(QStringLiteral("the folder '%1' cannot be imported: %2; nothing was imported")
                            .arg(printable(QFile::encodeName(source)), unreadable),
                        1);
        const QString folder = QDir(args[1]).absolutePath();
        const QString why = unwritableFolder(folder);
        if (!why.isEmpty())
            return fail(QStringLiteral("the catalogue folder '%1' cannot be written: %2; nothing was imported")
                            .arg(printable(QFile::encodeName(folder)), why),
                        1);
    }
    const bool job = args[0] == QLatin1String("job");
    // The globals hold the engine's noise module, which the pipe that develops a thumbnail runs.
    globals = new Globals;
    // The job rows live in the root database of the user folder: beside the catalogue, so that a
    // later run finds what a killed one left. A check of a job's catalogue opens it with the same
    // folder: under another, the opening takes the job's rows in the catalogue for a vanished
    // job's and deletes them, and the resumed job would import its files again.
    const QString jobHome = QDir(args[1]).absolutePath() + QStringLiteral("/home");
    if (job || (args[0] == QLatin1String("check") && QFileInfo(jobHome).isDir()))
        globals->userHome = BString(jobHome);
    s_resources.reset(new ResourceManager(0, 2));
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    MemoryManager::instance();
    const bool importing = args[0] == QLatin1String("import") || job;
    // SQLite's own check of every file of the catalogue, before anything is opened or written:
    // the whole one for a check, the one without the index cross-checks for an import (its cost
    // is in the README). A damaged file is named with what was found, and nothing is written.
    const QList<AssetDB::FileDamage> damaged = AssetDB::checkFiles(QDir(args[1]).absolutePath(), !importing);
    for (const AssetDB::FileDamage& d : damaged)
        fail(d.busy ? QStringLiteral("the catalogue could not be opened: its file '%1' is in use by another program (%2); "
                                     "nothing was imported or changed")
                          .arg(printable(QFile::encodeName(QFileInfo(d.path).fileName())), d.found)
                    : QStringLiteral("the catalogue could not be opened: its file '%1' is damaged: %2%3")
                 .arg(printable(QFile::encodeName(QFileInfo(d.path).fileName())), d.found,
                      d.findings > 1 ? QStringLiteral(" (and %1 more findings)").arg(d.findings - 1) : QString()),
             1);
    if (!damaged.isEmpty())
        return 1;
    const DbIndex db = openCatalogue(QDir(args[1]).absolutePath(), importing);
    if (db == 0) {
        // A damaged file of the catalogue is named with the reason.
        const QString refusal = AssetDB::lastOpenRefusal();
        return fail(QStringLiteral("the catalogue could not be opened") +
                        (!refusal.isEmpty()                     ? QStringLiteral(": ") + refusal
                         : Database::lastWriteFailure() != 0 ? QStringLiteral(": ") + Database::lastWriteFailureText()
                                                             : QString()),
                    1);
    }
    const QString catalogue = QDir(args[1]).absolutePath();
    // The library's own catalogues (the root database, the cache catalogue) are written in the
    // same commits and left the same way.
    const QString home = QString(globals->userHome);
    if (importing) {
        s_sweptFolders = QStringList{catalogue, home, home + QStringLiteral("/cache")};
        removeStaleSuperJournals(s_sweptFolders);
    }
    if (job)
        return importJob(db, catalogue, args[2]);
    return importing ? import(db, args[2]) : check(db, args[2]);
}
// The library's notes on its work would bury the one line that a failure gives: they reach the
// standard error only with LMV_VERBOSE set (critical messages always do).
void libraryMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    static const bool verbose = qEnvironmentVariableIsSet("LMV_VERBOSE");
    if (verbose || (type == QtCriticalMsg && !s_quietCriticals) || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the write like a full disk instead of ending the program.
    lmv::ignoreFileSizeSignal();
    qInstallMessageHandler(libraryMessages);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The arguments' own bytes, beside their text.
    QList<QByteArray> raw;
    for (int i = 1; i < argc; ++i)
        raw << QByteArray(argv[i]);
    if (args.size() == 1 && (args[0] == QLatin1String("-h") || args[0] == QLatin1String("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A first "--" ends the options (and is no argument itself): a folder may start with a dash.
    const int optionsEnd = args.indexOf(QStringLiteral("--")) < 0 ? args.size() : args.indexOf(QStringLiteral("--"));
    if (optionsEnd < args.size()) {
        args.removeAt(optionsEnd);
        raw.removeAt(optionsEnd);
    }
    for (int i = 0; i < optionsEnd; ++i) {
        const QString& a = args[i];
        if (a.size() > 1 && a[0] == QLatin1Char('-') && (a[1] == QLatin1Char('-') || a[1].isLetter()))
            return fail(QStringLiteral("unknown option '%1' (%2)").arg(a, QString::fromLatin1(kUsage).trimmed()), 2);
    }
    const bool generating = args.size() == 2 && args[0] == QLatin1String("generate");
    if (!generating && (args.size() != 3 || (args[0] != QLatin1String("import") && args[0] != QLatin1String("job") &&
                                             args[0] != QLatin1String("check")))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A path whose bytes are not valid UTF-8 would, as text, name another folder or none (it was
    // said not to exist): it is refused, with why.
    const auto carried = [](const QByteArray& bytes) { return QFile::encodeName(QFile::decodeName(bytes)) == bytes; };
    // What to do about a relative path of valid UTF-8 in a working folder whose path is not: give
    // the same place spelt in valid UTF-8 where it has one (a "../" out of that folder), else
    // rename the first folder on its way whose name is not valid UTF-8.
    const auto advice = [&carried](const QByteArray& bytes) {
        QByteArray head = bytes, tail;
        QByteArray real;
        // The longest part of it that exists, resolved, and the rest as given.
        while (!head.isEmpty()) {
            if (char* r = ::realpath(head.constData(), nullptr)) {
                real = r;
                std::free(r);
                break;
            }
            const int cut = int(head.lastIndexOf('/'));
            if (cut < 0 || head == "/")
                break;
            tail.prepend(head.mid(cut));
            head.truncate(qMax(cut, 1));
        }
        const QByteArray whole = (real == "/" ? QByteArray() : real) + tail;
        if (!real.isEmpty() && carried(whole))
            return QStringLiteral("give it as '%1'").arg(printable(whole));
        QByteArray folder;
        for (const QByteArray& part : whole.split('/')) {
            if (part.isEmpty())
                continue;
            folder += '/' + part;
            if (!carried(part))
                break;
        }
        return QStringLiteral("rename '%1' to a name of valid UTF-8 first").arg(printable(folder));
    };
    for (int i = 1; i < args.size(); ++i) {
        // A relative one lies in the working folder, whose own name counts too.
        char cwd[4096];
        const QByteArray bytes =
            raw[i].startsWith('/') || !::getcwd(cwd, sizeof cwd) ? raw[i] : QByteArray(cwd) + '/' + raw[i];
        if (carried(bytes))
            continue;
        struct stat st;
        const bool source = i == 2 || generating;
        // A relative path of valid UTF-8 is not at fault: the working folder's name is.
        const bool ownBytes = carried(raw[i]);
        const QString why = source && !generating && ::lstat(bytes.constData(), &st) != 0 && errno == ENOENT
                                ? QStringLiteral("it does not exist")
                            : ownBytes
                                ? QStringLiteral("it lies in the working folder '%1', whose path is not valid UTF-8 "
                                                 "and cannot be kept exactly (%2)")
                                      .arg(printable(QByteArray(cwd)), advice(bytes))
                                : QStringLiteral("its path is not valid UTF-8 and cannot be kept exactly");
        const QString name = printable(raw[i]);
        if (generating)
            return fail(QStringLiteral("the folder '%1' cannot be made: %2").arg(name, why), 1);
        if (args[0] == QLatin1String("check"))
            return fail(QStringLiteral("the %1 '%2' cannot be checked: %3")
                            .arg(source ? QStringLiteral("folder") : QStringLiteral("catalogue"), name, why),
                        1);
        return fail(source ? QStringLiteral("the folder '%1' cannot be imported: %2; nothing was imported").arg(name, why)
                           : QStringLiteral("the catalogue folder '%1' cannot be written: %2; nothing was imported")
                                 .arg(name, why),
                    1);
    }
    if (generating)
        return generate(args[1]);
    if (args[0] == QLatin1String("job")) {
        // The library would take a damaged job database for no database at all, before any word.
        const QString rootdb = QDir(args[1]).absolutePath() + QStringLiteral("/home/rootdb");
        const QString damage = databaseDamage(rootdb);
        if (!damage.isEmpty())
            return fail(QStringLiteral("the job database '%1' is damaged: %2; it was left as it is")
                            .arg(printable(QFile::encodeName(rootdb)), damage),
                        1);
    }
    int code = 1;
    try {
        code = run(args);
    } catch (const BError& e) {
        // The statement layer's own words name the call that failed, not what happened.
        const QString reason = Database::lastWriteFailure() != 0 ? Database::lastWriteFailureText() : e.message();
        code = fail(QStringLiteral("the catalogue could not be written: %1; the open transaction was rolled back")
                        .arg(reason),
                    1);
    } catch (const std::exception& e) {
        code = fail(QString::fromLocal8Bit(e.what()), 1);
    } catch (...) {
        code = fail(QStringLiteral("an unexpected error"), 1);
    }
    out().flush();
    // The tasks, the assets, the catalogue (its lock goes, so the next run opens it), the pools.
    LibraryShutdown::run(s_workerHeld ? 200 : 10000);
    s_resources.reset();
    // The journals this run's commits replaced no longer name what a killed run left.
    if (!s_sweptFolders.isEmpty())
        removeStaleSuperJournals(s_sweptFolders);
    return code;
}
