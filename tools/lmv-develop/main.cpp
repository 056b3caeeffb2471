// lmv-develop: develops a raw file through its image master, a version and the main pipe into a
// 16-bit RGB TIFF, written to a temporary file beside the target and renamed over it only when it
// is complete and reads back whole; a failure leaves an earlier TIFF as it was.
//   lmv-develop generate <file.dng>            writes a DNG of a gradient for trying it out
//   lmv-develop <raw file> <out.tif> [mip [step]]   develops at a mip level (default 0) up to a
//                                                   step of the main pipe (default the last)
//   lmv-develop -h | --help                    prints this and does nothing else
// Exit status 0 on success (and for --help), 2 on a usage error (an output that is the raw file
// itself is refused so, before anything is written), 1 when the file cannot be developed or the
// TIFF cannot be written. Every failure is one line on the standard error.
#include "lmv/FileSizeSignal.h"
#include "lmv/PrintableText.h"
#include "lmv/SameFile.h"
#include "../../rawlib/testsupport/DngFixture.h"
#include "lmv/RegularQFile.h"
#include "lmv/RegularTiff.h"

#include "Asset/AssetManager.h"
#include "Asset/AssetRequestor.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "DbManager/DbManager.h"
#include "cameras/CameraRawRoute.h"
#include "cameras/DngReader.h"
#include "Metadata/ExifList.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/ImportVersionSettings.h"
#include "Asset/MemoryManager.h"
#include "Pipe/MonitorConversion.h"
#include "Options/OptionList.h"
#include "Globals/LibraryShutdown.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Asset/PathAsset.h"
#include "Tasks/ResourceManager.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

#include <tiffio.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>

#include <QTextCodec>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int generate(const QString& path)
{
    DngFixture::Options o;
    o.width = 640;
    o.height = 480;
    o.cropX = o.cropY = 0;
    o.cropWidth = 640;
    o.cropHeight = 480;
    o.photo = QImage(o.width, o.height, QImage::Format_RGB888);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            o.photo.setPixel(x, y, qRgb(x * 255 / o.width, y * 255 / o.height, 255 - (x + y) * 255 / (o.width + o.height)));
    o.model = QStringLiteral("M (Typ 240)"); // a model the built-in DNG table knows
    DngFixture::Result r;
    if (!DngFixture::write(path, o, r))
        return 1;
    // Said as a development is: what was written, and what it holds.
    std::printf("%s: %dx%d DNG of a colour gradient written\n", lmv::printableText(QFile::encodeName(path)).constData(),
                o.width, o.height);
    return 0;
}

// Hands tiles to the library's workers; the program waits for each itself.
class AheadRequestor : public AssetRequestor
{
};

const char* const kUsage = "usage: lmv-develop generate <file.dng> | <raw file> <out.tif> [mip 0..4 [step]]\n";

// A word that starts like an option ("-x", "--name"); a negative number is no option.
bool isOption(const QString& word)
{
    return word.size() > 1 && word[0] == QLatin1Char('-') && (word[1] == QLatin1Char('-') || word[1].isLetter());
}

// Bad input and failed writes end with status 1, a wrong command line with 2. The line stays one
// line: what a name or the file gave the library (a damaged maker name) may hold bytes that are
// no text, which go out as \xHH.
int fail(const char* message, int status = 1)
{
    std::fprintf(stderr, "lmv-develop: %s\n", lmv::printableText(QByteArray(message)).constData());
    return status;
}

QByteArray printable(const QString& line) { return lmv::printableText(line.toUtf8()); }

// Why a file of a kind the library has no reader for is not developed.
QByteArray unreadKind(const QString& file)
{
    const QByteArray quoted = "'" + QFile::encodeName(file) + "'";
    const QString suffix = QFileInfo(file).suffix();
    if (suffix.isEmpty())
        return quoted + ": a file without an extension is not read (the extension says what kind of file it is)";
    return quoted + ": files of this kind (." + suffix.toUtf8() + ") are not read";
}

// What a file plainly holds when it is an image the image layer reads rather than a camera raw,
// by its first bytes (a TIFF only by its name, as a raw file may be a TIFF structure too); empty
// otherwise.
const char* renderedImageKind(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    if (!lmv::openRegular(file))
        return nullptr;
    const QByteArray head = file.read(8);
    if (head.startsWith("\xff\xd8\xff"))
        return "a JPEG image";
    if (head.startsWith("\x89PNG"))
        return "a PNG image";
    if (head.startsWith("GIF8"))
        return "a GIF image";
    if (head.startsWith("BM"))
        return "a BMP image";
    const QString suffix = QFileInfo(file.fileName()).suffix().toLower();
    // A maker's raw data in a TIFF (a Canon raw .TIF) is developed; LibRaw tells which it holds.
    if ((suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) &&
        !DngReader::refusal(file.fileName()).isEmpty() && !CameraRawRoute::carriesMakersRaw(file.fileName()))
        return "a TIFF image";
    return nullptr;
}

// Why the raw file named by these bytes cannot be taken, in one line naming it; empty when it
// can. A name that does not exist, a folder, a name the library cannot carry and an image that
// is no raw at all each say so, rather than that the file is missing or a tile failed.
QByteArray inputRefusal(const QByteArray& path)
{
    const QByteArray quoted = "'" + path + "'";
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? quoted + " does not exist" : quoted + " cannot be read: " + QByteArray(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return quoted + " is a folder, not a raw file";
    if (!S_ISREG(st.st_mode))
        return quoted + " is not a regular file";
    if (::access(path.constData(), R_OK) != 0)
        return quoted + " cannot be read: " + QByteArray(std::strerror(errno));
    // The library names its files as text: bytes that are not a name in this system's encoding
    // would name another file.
    if (QFile::encodeName(QFile::decodeName(path)) != path)
        return quoted + ": the raw library cannot open a file whose name is not valid " +
               (QTextCodec::codecForLocale() ? QTextCodec::codecForLocale()->name() : QByteArray("text")) +
               "; rename it";
    if (const char* kind = renderedImageKind(path))
        return quoted + " is " + kind + ", not a camera raw file";
    // A name that says JPEG, PNG, GIF or BMP over other bytes (a camera raw file renamed) would be
    // taken for what its name says.
    const QString suffix = QFileInfo(QFile::decodeName(path)).suffix().toLower();
    for (const char* named : {"jpg", "jpeg", "png", "gif", "bmp"})
        if (suffix == QLatin1String(named))
            return quoted + " is named as a ." + suffix.toUtf8() +
                   " image but holds no such image (a camera raw file renamed?); name it by what it is";
    return QByteArray();
}

// Why the raw file cannot be developed, in one line naming it; empty when its reader finds
// nothing wrong.
QString rawRefusal(const QString& file)
{
    const QFileInfo info(file);
    if (info.suffix().compare(QLatin1String("dng"), Qt::CaseInsensitive) != 0) {
        // The camera readers name the file alone; this program names it as given.
        QString why = CameraRawRoute::refusal(file);
        return why.replace(QLatin1Char('\'') + info.fileName() + QLatin1Char('\''),
                           QLatin1Char('\'') + file + QLatin1Char('\''));
    }
    const QString why = DngReader::refusal(file);
    // Named as given, as every other line names it.
    return why.isEmpty() ? why : QStringLiteral("'%1' cannot be developed: %2").arg(file, why);
}

// The bytes of the profile the pipe's tiles leave in, so a viewer knows their colour space;
// false when it has one that cannot be read. Early steps of the pipe leave in none.
bool outputProfile(TileStack& stack, int step, QByteArray& icc)
{
    BString name = MonitorConversion::stackProfile(stack), path;
    // A step before the last colour conversion leaves its tiles in the linear working space,
    // or before that in the camera's own values.
    PipeFilter* toWorking = Pipe::instance()->filter(QStringLiteral("CameraRgbToWorkingspace_Raw"));
    PipeFilter* toOutput = Pipe::instance()->filter(QStringLiteral("SDKCMFilter"));
    if (step >= 0 && toOutput && step < toOutput->step())
        name = toWorking && step >= toWorking->step() ? BString("Kestravon Linear RGB.icc") : BString();
    if (name.isEmpty())
        return true;
    ICCManager::getProfileFullPathName(name, path);
    QFile file(path.toQString());
    icc = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return !icc.isEmpty();
}

// libtiff's own messages would add lines of their own to the one line a failure gives.
void quietTiff(const char*, const char*, va_list) {}

// The hidden temporary files of this program: ".NAME.HEX.part".
bool isTemporaryName(const QString& name)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.[0-9a-f]{1,8}\\.part$"));
    return ours.match(name).hasMatch();
}

// A run holds a lock on its temporary file for as long as the file has a name; the file of a run
// that is gone (killed) is locked by nobody and goes at once. A file of a run still writing, or
// of another user, stays.
void removeLitter(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryName(QFile::decodeName(e->d_name)))
            continue;
        const QByteArray path = dir + '/' + e->d_name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            // Clean-up of a temporary or of a failed step: the answer already given stands.
            (void)::unlink(path.constData());
        (void)::close(fd);  // failing already: the answer given stands
    }
    ::closedir(d);
}

// The TIFF's temporary file: unnamed and locked while it is written (O_TMPFILE), so that a run
// killed then leaves nothing, and named beside the target, still locked, just before the rename.
struct TemporaryTiff {
    int fd = -1;
    QString path;  // empty while the file has no name
    ~TemporaryTiff()
    {
        if (!path.isEmpty())
            SafeFileCommit::discard(path);
        if (fd >= 0)
            (void)::close(fd);  // failing already: the answer given stands
    }
    // False, with errno set, when the folder takes no file; where the file system has no unnamed
    // files, the file is made by name() instead.
    bool open(const QString& folder)
    {
#ifdef O_TMPFILE
        fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return true;
        }
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
#else
        Q_UNUSED(folder);
        return true;
#endif
    }
    // Names the file beside `target` (or creates it there where unnamed files are not had).
    bool name(const QString& target)
    {
        const QFileInfo info(target);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString candidate = QStringLiteral("%1/.%2.%3.part")
                                          .arg(info.absolutePath(), info.fileName().left(100),
                                               QString::number(QRandomGenerator::global()->generate(), 16));
            const QByteArray to = QFile::encodeName(candidate);
            if (fd >= 0) {
                const QByteArray from = "/proc/self/fd/" + QByteArray::number(fd);
                if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    path = candidate;
                    return true;
                }
            } else {
                fd = ::open(to.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
                if (fd >= 0) {
                    path = candidate;
                    ::flock(fd, LOCK_EX);
                    return true;
                }
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
};

// The written file read back: its size and its last row.
bool readsBack(const QString& path, int w, int h)
{
    TIFF* back = lmv::openRegularTiff(QFile::encodeName(path).constData());
    if (!back)
        return false;
    uint32_t bw = 0, bh = 0;
    TIFFGetField(back, TIFFTAG_IMAGEWIDTH, &bw);
    TIFFGetField(back, TIFFTAG_IMAGELENGTH, &bh);
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(back)));
    const bool ok = int(bw) == w && int(bh) == h && !row.empty() && TIFFReadScanline(back, row.data(), uint32_t(h - 1), 0) == 1;
    TIFFClose(back);
    return ok;
}

// The TIFF on its way to the target: a temporary file beside it, written strip by strip (whole
// strips as they are had, uncompressed, in the machine's byte order: no copy through libtiff's
// scanline buffer), then checked and put in place. A failure is kept, not printed, so that the
// caller says first what it would have said before any writing began.
struct TiffOutput {
    QString target;
    int w = 0, h = 0;
    bool earlier = false;
    TemporaryTiff temp;
    TIFF* tiff = nullptr;
    int strip = 0, rows = 0; // strips and rows written
    QByteArray refusal;      // why no file could be started (the whole message)
    bool ok = true;          // every write so far
    int error = 0;           // the reason of the first failed write (the disk full, the file-size limit)
    ~TiffOutput()
    {
        if (tiff)
            TIFFClose(tiff);
    }

    // The folder is checked and the temporary file made; false with `refusal` set otherwise.
    bool open(const QString& to, int width, int height, const QByteArray& icc)
    {
        target = to;
        w = width;
        h = height;
        earlier = QFileInfo::exists(target);
        const QString folder = QFileInfo(target).absolutePath();
        const QByteArray quotedFolder = "'" + QFile::encodeName(QFileInfo(target).path()) + "'";
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
            const int why = errno;
            refusal = "the TIFF could not be written: the folder " + quotedFolder + " " +
                      (why == ENOENT || why == ENOTDIR ? QByteArray("does not exist") : QByteArray(std::strerror(why)));
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            refusal = "the TIFF could not be written: " + quotedFolder + " is not a folder";
            return false;
        }
        // A name longer than the folder takes would fail only at the rename, after all the work.
        const QByteArray fileName = QFile::encodeName(QFileInfo(target).fileName());
        const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
        if (nameMax > 0 && fileName.size() > nameMax) {
            refusal = "the TIFF could not be written: its name is too long (" + QByteArray::number(fileName.size()) +
                      " bytes; the folder takes names of at most " + QByteArray::number(qint64(nameMax)) + ")";
            return false;
        }
        removeLitter(folder);
        if (!temp.open(folder) || (temp.fd < 0 && !temp.name(target))) {
            const int why = errno;
            refusal = why == ENOSPC || why == EDQUOT
                          ? QByteArray("the disk is full; nothing was written")
                          : "the TIFF could not be written: the folder " + quotedFolder + " takes no new file: " +
                                QByteArray(std::strerror(why));
            return false;
        }
        // The header is written here: on a full disk this is the write that fails.
        const int copy = ::dup(temp.fd);
        if (copy < 0)
            return failed(errno);
        tiff = TIFFFdOpen(copy, QFile::encodeName(target).constData(), "w");
        if (!tiff) {
            const int why = errno;
            (void)::close(copy);  // failing already: the answer given stands
            return failed(why);
        }
        // A tag libtiff refused would be missing from the file: the write fails.
        bool tagsSet = true;
        const auto set = [&](auto... values) {
            if (TIFFSetField(tiff, values...) != 1)
                tagsSet = false;
        };
        // libtiff takes the profile only before the first strip.
        if (!icc.isEmpty())
            set(TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
        set(TIFFTAG_IMAGEWIDTH, uint32_t(w));
        set(TIFFTAG_IMAGELENGTH, uint32_t(h));
        set(TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        set(TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        set(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        set(TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        set(TIFFTAG_ROWSPERSTRIP, uint32_t(kStripRows));
        if (!tagsSet)
            return failed(EINVAL);
        return true;
    }
    bool failed(int why)
    {
        if (ok)
            error = why;
        ok = false;
        return false;
    }

    // The next `count` rows, `rgb` the first of them: whole strips, or the rows up to the last.
    bool write(const uint16_t* rgb, int count)
    {
        const tmsize_t rowBytes = tmsize_t(w) * 6;
        errno = 0; // what a write that fails leaves, not what the rendering left
        for (int y = 0; y < count && ok; y += kStripRows, ++strip) {
            const tmsize_t bytes = rowBytes * std::min(kStripRows, count - y);
            if (TIFFWriteRawStrip(tiff, uint32_t(strip), const_cast<uint16_t*>(rgb + size_t(y) * size_t(w) * 3), bytes) != bytes)
                failed(errno);
        }
        rows += count;
#ifdef __linux__
        // The disk starts on what is written while the rest renders; the sync at the end waits
        // for less.
        if (ok)
            ::sync_file_range(temp.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
        return ok;
    }

    // Every write, the directory and the flush to the disk checked; the file named, read back
    // and put in place. 0 or the status of the failure, said in one line.
    int finish()
    {
        if (!refusal.isEmpty())
            return fail(refusal.constData());
        errno = 0;
        if (ok && TIFFFlush(tiff) != 1)
            failed(errno);
        if (tiff) {
            TIFFClose(tiff);
            tiff = nullptr;
        }
        if (ok && ::fsync(temp.fd) != 0)
            failed(errno);
        struct stat st;
        bool written = ok && rows == h && ::fstat(temp.fd, &st) == 0 && st.st_size >= qint64(w) * qint64(h) * 6;
        if (written && temp.path.isEmpty() && !temp.name(target)) {
            error = errno;
            written = false;
        }
        written = written && readsBack(temp.path, w, h);
        if (!written) {
            // Says what happened, and what is on the disk now: nothing new, and the earlier file
            // only where there was one.
            QByteArray why = error == ENOSPC || error == EDQUOT ? QByteArray("the disk is full")
                             : error == EFBIG ? QByteArray("the TIFF is larger than the file-size limit allows")
                             : error != 0    ? QByteArray("the TIFF could not be written: ") + QByteArray(std::strerror(error))
                                             : QByteArray("the TIFF could not be written");
            why += earlier ? "; nothing was written and the earlier file is left as it was" : "; nothing was written";
            return fail(why.constData());
        }
        QString name = target;
        const QString committed = temp.path;
        temp.path.clear(); // the commit removes it on failure
        if (!SafeFileCommit::commit(committed, name, true)) {
            const int why = errno;
            const QByteArray reason = why == ENOSPC || why == EDQUOT ? QByteArray("the disk is full")
                                      : why == ENAMETOOLONG        ? QByteArray("its name is too long")
                                                                   : QByteArray(std::strerror(why));
            return fail(("the TIFF could not be put in place: " + reason +
                         (earlier ? "; the earlier file is left as it was" : "; nothing was written"))
                            .constData());
        }
        return 0;
    }

    static constexpr int kStripRows = 16;
};

// Whole strips go to the TIFF on a thread of their own while the next row of tiles is gathered:
// the copy into the file's pages is as long as the gathering, and one thread did both in turn.
// One band at a time is handed over; its rows stay untouched until wait() returns.
class StripWriter
{
public:
    explicit StripWriter(TiffOutput& out) : m_out(out), m_thread([this] { run(); }) {}
    ~StripWriter()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // `count` rows from `rgb` on, after the band handed before is written.
    void write(const uint16_t* rgb, int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_rgb == nullptr; });
        m_rgb = rgb;
        m_count = count;
        lock.unlock();
        m_changed.notify_all();
    }

    // Until the band handed over is written: the output's state may be read after it.
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_rgb == nullptr; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_changed.wait(lock, [this] { return m_rgb != nullptr || m_done; });
            if (!m_rgb)
                return;
            lock.unlock();
            // After a failed write nothing more is written; the failure is said at the end.
            if (m_out.ok)
                m_out.write(m_rgb, m_count);
            lock.lock();
            m_rgb = nullptr;
            m_changed.notify_all();
        }
    }

    TiffOutput& m_out;
    std::mutex m_lock;
    std::condition_variable m_changed;
    const uint16_t* m_rgb = nullptr;
    int m_count = 0;
    bool m_done = false;
    std::thread m_thread;
};

#if defined(__x86_64__) && defined(__GNUC__)
bool hasAvx512bw()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

// Three planes' samples into red, green, blue triples, 32 pixels at a time; answers the pixels
// done. Each output vector takes red or green from the first two planes, then blue from the third.
__attribute__((target("avx512f,avx512bw"))) int interleave32(const uint16_t* const planes[3], uint16_t* to, int count)
{
    struct Indices {
        alignas(64) uint16_t redGreen[3][32];
        alignas(64) uint16_t blue[3][32];
    };
    static const Indices ix = [] {
        Indices t{};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 32; ++i) {
                const int e = 32 * k + i, pixel = e / 3, channel = e % 3;
                t.redGreen[k][i] = uint16_t(channel == 1 ? 32 + pixel : pixel);
                t.blue[k][i] = uint16_t(channel == 2 ? 32 + pixel : i);
            }
        return t;
    }();
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m512i r = _mm512_loadu_si512(planes[0] + x), g = _mm512_loadu_si512(planes[1] + x),
                      b = _mm512_loadu_si512(planes[2] + x);
        for (int k = 0; k < 3; ++k) {
            const __m512i rg = _mm512_permutex2var_epi16(r, _mm512_load_si512(ix.redGreen[k]), g);
            _mm512_storeu_si512(to + 3 * x + 32 * k, _mm512_permutex2var_epi16(rg, _mm512_load_si512(ix.blue[k]), b));
        }
    }
    return x;
}
#endif

// Where pixel (x, y) of a picture of `size` lies in it turned by an auto-rotate value: 1 a quarter
// turn counter-clockwise, 2 a half turn, 3 a quarter turn clockwise, as the library's writers turn.
size_t turnedIndex(int x, int y, QSize size, int turns)
{
    const size_t w = size_t(size.width()), h = size_t(size.height());
    switch (turns) {
    case 1:
        return (w - 1 - size_t(x)) * h + size_t(y);
    case 2:
        return (h - 1 - size_t(y)) * w + (w - 1 - size_t(x));
    case 3:
        return size_t(x) * h + (h - 1 - size_t(y));
    default:
        return size_t(y) * w + size_t(x);
    }
}

int develop(const QString& file, const QString& target, int mip, const QString& stepName, const QString& catalogueDir)
{
    int step = -1;
    if (!stepName.isEmpty()) {
        // The pipe's own lookup ends the process on a name it lacks.
        if (!Pipe::instance()->hasFilter(stepName))
            return fail(("'" + stepName.toUtf8() + "' is no step of the main pipe").constData(), 2);
        step = Pipe::instance()->filter(stepName)->step();
    }
    const QFileInfo info(file);
    if (!CameraReaderFactory::supportedExtension(BString(info.absoluteFilePath())))
        return fail(unreadKind(file).constData());
    const DbIndex db = DbManager::instance()->open(BString("develop"), BString("develop"), QUuid::createUuid(),
                                                   BString(catalogueDir), true, false, true);
    if (db == 0)
        return fail("the working catalogue could not be opened");
    DbManager::instance()->mount(db);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> folder(AssetRef(paths->findAsset(BString(info.absolutePath()), db)));
    if (folder.isNull())
        return fail("the folder could not be opened");
    AutoUser users;
    folder->waitBlock(users);
    AssetPtr<ImageMasterAsset> master(AssetManager::instance()->getAsset(BString(info.fileName()), "Master", folder->dbId()));
    if (master.isNull() || master->runInline() != 0)
        return fail("the file could not be opened as an image master");
    const DbID id = master->createVersion(DbID(db, 1), DbID(db, 2));
    QMultiMap<int, NewSettingsItem> rows;
    Settings settings(true);
    // A new version shows the photograph upright: it takes the turn of the file's orientation.
    master->cameraReaderAsset()->runInline();
    AssetPtr<ExifAsset> exif = master->exifAsset();
    const bool exifRead = !exif.isNull() && exif->runInline();
    // Damaged EXIF data would develop the photograph on its side, in a white that is not its own.
    if (!exif.isNull() && !exif->damage().isEmpty())
        return fail(printable(QStringLiteral("'%1' cannot be developed: %2").arg(file, exif->damage()))
                        .constData());
    const int turns = exifRead ? ImportVersionSettings::autorotateFromExif(exif->exifList) : 0;
    if (SettingsLayer* main = settings.layerByID(0))
        main->options->setInt(QStringLiteral("autorotate"), 0, turns);
    settings.toSettingsItems(rows, id, true, nullptr);
    if (!AssetManager::instance()->newSettingsTable.addOrUpdate(rows, db, false, false))
        return fail("the settings of the image could not be stored");
    AssetPtr<VersionAsset> version(AssetRef(VersionAllocator::instance()->findAsset(id)));
    if (version.isNull())
        return fail("no version of the image");
    AssetPtr<TileStack> stack = version->tileStack(mip, true);
    // Only the tiles of the step asked for are read: the steps before hand their images on.
    stack->setHandsOnImages(true);
    const QSize size = step < 0 ? stack->size() : stack->sizeAt(step), ts = stack->tileSize();
    if (size.isEmpty()) {
        // A raw file says why it cannot be developed.
        const QString why = rawRefusal(file);
        return fail((why.isEmpty() ? "'" + QFile::encodeName(file) +
                                         "' cannot be developed: the image has no size (an unsupported camera?)"
                                   : printable(why))
                        .constData());
    }
    // Made once the first tiles are handed out, so that its clearing overlaps the decoding of the
    // raw file that they wait for.
    std::vector<uint16_t> rgb;
    // A streamed picture's second band: gathered into while the first is written.
    std::vector<uint16_t> spare;
    // The pixels are turned as they are gathered (the TIFF says nothing of an orientation).
    const QSize turned = (turns & 1) ? size.transposed() : size;
    // An upright picture goes to the TIFF a row of tiles at a time, as its rows arrive: only
    // those rows are held (and what is short of a whole strip), and the disk writes while the
    // rest renders. A turned one is gathered whole first.
    const bool streamed = turns == 0;
    TiffOutput out;
    StripWriter writer(out);
    int bandStart = 0; // the picture's row of the band's first (streamed)
    // The profile goes in before the first strip: a streamed picture's is read once its first
    // row of tiles is in (from the stack's settings, which do not change while it renders).
    QByteArray icc;
    bool profileRead = false, profileOk = true;
    // The tiles of a few rows ahead are handed to the library's workers while the program
    // waits for them in order, so they render in parallel and only those rows are held.
    const int columns = (size.width() + ts.width() - 1) / ts.width();
    const int tileRows = (size.height() + ts.height() - 1) / ts.height();
    const int ahead = std::max(2, (2 * QThread::idealThreadCount() + columns - 1) / std::max(1, columns));
    AheadRequestor requestor;
    // Each tile asked for is in use until it is copied out: one that is done before its turn
    // is not purged and rendered again, and one copied out goes at once (not at the end).
    struct Requested {
        AssetPtr<StackTile> tile;
        std::unique_ptr<AutoUser> use;
    };
    std::map<int, Requested> requested;
    auto request = [&](int index) {
        if (index >= columns * tileRows || requested.count(index))
            return;
        Requested r{stack->tileAt(index % columns, index / columns, step), std::make_unique<AutoUser>()};
        if (!r.tile.isNull()) {
            r.use->record(r.tile.get());
            requestor.addAsset(BaseAssetPtr(r.tile), 0);
            requestor.startAsset(BaseAssetPtr(r.tile));
        }
        requested[index] = std::move(r);
    };
    for (int index = 0; index < columns * tileRows; ++index) {
        for (int k = index; k < std::min(columns * tileRows, index + ahead * columns); ++k)
            request(k);
        if (rgb.empty()) {
            rgb.resize(size_t(size.width()) * 3 *
                       size_t(streamed ? std::min(size.height(), ts.height() + TiffOutput::kStripRows) : size.height()));
            if (streamed)
                spare.resize(rgb.size());
        }
        Requested held = std::move(requested[index]);
        requested.erase(index);
        AssetPtr<StackTile>& t = held.tile;
        const bool rendered = !t.isNull() && t->waitBlock(*held.use) == 0;
        if (!t.isNull())
            requestor.removeAsset(BaseAssetPtr(t));
        if (!rendered) {
            for (auto& r : requested)
                if (!r.second.tile.isNull())
                    requestor.removeAsset(BaseAssetPtr(r.second.tile));
            // A raw file whose data cannot be read says why; at least the file is named.
            const QString why = rawRefusal(file);
            return fail(printable(why.isEmpty() ? QStringLiteral("'%1': a tile could not be rendered").arg(file)
                                                : why)
                            .constData());
        }
        {
            const BImage* img = t->image();
            if (!img || img->numChannels < 3 || img->bytesPerChannel != 2)
                return fail("the pipe gave no 16-bit RGB tile");
            const QSize a = t->activeSize();
            for (int y = 0; y < a.height(); ++y) {
                const uint16_t* planes[3];
                for (int p = 0; p < 3; ++p)
                    planes[p] = reinterpret_cast<const uint16_t*>(img->row8(y) + ptrdiff_t(p) * img->planeBytes);
                if (turns == 0) {
                    // Upright, a tile's row is one run of the picture's row.
                    uint16_t* to = rgb.data() + (size_t(t->y() + y - bandStart) * size_t(size.width()) + size_t(t->x())) * 3;
                    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
                    if (hasAvx512bw()) {
                        x = interleave32(planes, to, a.width());
                        to += size_t(x) * 3;
                    }
#endif
                    for (; x < a.width(); ++x, to += 3) {
                        to[0] = planes[0][x];
                        to[1] = planes[1][x];
                        to[2] = planes[2][x];
                    }
                    continue;
                }
                for (int x = 0; x < a.width(); ++x) {
                    uint16_t* to = rgb.data() + turnedIndex(t->x() + x, t->y() + y, size, turns) * 3;
                    for (int p = 0; p < 3; ++p)
                        to[p] = planes[p][x];
                }
            }
            if (streamed && index % columns == columns - 1) {
                // A row of tiles is complete: its whole strips go out (all that is left at the
                // last), the rest moves to the front of the band. A failure to start or write
                // the file is said once every tile is rendered, as before anything was written.
                if (!profileRead) {
                    profileRead = true;
                    profileOk = outputProfile(*stack, step, icc);
                    if (profileOk)
                        out.open(target, size.width(), size.height(), icc);
                }
                const int rowEnd = t->y() + a.height();
                const int held = rowEnd - bandStart;
                const int count = rowEnd >= size.height() ? held : held / TiffOutput::kStripRows * TiffOutput::kStripRows;
                const size_t rowSamples = size_t(size.width()) * 3;
                // The other band is free once the strips handed over before are written; it
                // takes the rows short of a strip and gathers the next row of tiles.
                writer.wait();
                std::memcpy(spare.data(), rgb.data() + size_t(count) * rowSamples, size_t(held - count) * rowSamples * 2);
                if (profileOk && out.refusal.isEmpty())
                    writer.write(rgb.data(), count);
                rgb.swap(spare);
                bandStart += count;
            }
        }
    }
    if (!streamed)
        profileOk = outputProfile(*stack, step, icc);
    if (!profileOk)
        return fail("the profile of the output colour space could not be read");
    if (!streamed && out.open(target, turned.width(), turned.height(), icc))
        out.write(rgb.data(), turned.height());
    writer.wait();
    if (const int failed = out.finish())
        return failed;
    // A camera raw says which white it was developed with.
    const QString white = info.suffix().compare(QLatin1String("dng"), Qt::CaseInsensitive) == 0
                              ? QString()
                              : CameraRawRoute::whiteUsed(file);
    std::printf("%s: %dx%d at mip %d%s\n", lmv::printableText(QFile::encodeName(target)).constData(), turned.width(),
                turned.height(), mip, white.isEmpty() ? "" : (", white: " + white.toUtf8()).constData());
    return 0;
}

// The library's notes on its work would bury the one line that a failure gives: they reach the
// standard error only with LMV_VERBOSE set (critical messages always do).
void libraryMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    static const bool verbose = qEnvironmentVariableIsSet("LMV_VERBOSE");
    if (verbose || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the write like a full disk instead of ending the program.
    lmv::ignoreFileSizeSignal();
    qInstallMessageHandler(libraryMessages);
    QCoreApplication app(argc, argv);
    // The arguments as the command line's own bytes (a name that is not UTF-8 does not survive the
    // way to text) and as text; a first "--" ends the options and is no argument itself.
    QList<QByteArray> raw;
    int optionsEnd = -1;
    for (int i = 1; i < argc; ++i) {
        if (optionsEnd < 0 && qstrcmp(argv[i], "--") == 0)
            optionsEnd = raw.size();
        else
            raw << QByteArray(argv[i]);
    }
    if (optionsEnd < 0)
        optionsEnd = raw.size();
    QStringList args;
    for (const QByteArray& a : raw)
        args << QFile::decodeName(a);
    if (args.size() == 1 && optionsEnd == 1 && (args[0] == QLatin1String("-h") || args[0] == QLatin1String("--help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    TIFFSetErrorHandler(quietTiff);
    TIFFSetWarningHandler(quietTiff);
    for (int i = 0; i < optionsEnd; ++i)
        if (isOption(args[i]))
            return fail(QStringLiteral("unknown option '%1' (%2)").arg(args[i], QString::fromLatin1(kUsage).trimmed()).toUtf8().constData(), 2);
    if (args.size() == 2 && args[0] == QLatin1String("generate"))
        return generate(args[1]) == 0 ? 0 : fail("the DNG could not be written");
    bool ok = true;
    const int mip = args.size() >= 3 ? args[2].toInt(&ok) : 0;
    if (args.size() < 2 || args.size() > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!ok || mip < 0 || mip >= VersionAsset::kMips)
        return fail(QStringLiteral("the MIP level '%1' is not one of 0 (full size) to %2")
                        .arg(args[2], QString::number(VersionAsset::kMips - 1))
                        .toUtf8()
                        .constData(),
                    2);
    if (lmv::sameFile(raw[0].toStdString(), raw[1].toStdString()))
        return fail("the output is the raw file itself; name another TIFF", 2);
    // What is written is a TIFF: under another extension a viewer would take it for something else.
    const QString outSuffix = QFileInfo(args[1]).suffix();
    if (!outSuffix.isEmpty() && outSuffix.compare(QLatin1String("tif"), Qt::CaseInsensitive) != 0 &&
        outSuffix.compare(QLatin1String("tiff"), Qt::CaseInsensitive) != 0)
        return fail(("the output '" + raw[1] + "' would be a TIFF named ." + outSuffix.toUtf8() +
                     "; name it .tif or .tiff")
                        .constData(),
                    2);
    // The path's own bytes: its text form may have lost some.
    const QByteArray input = raw[0];
    const QByteArray refused = inputRefusal(input);
    if (!refused.isEmpty())
        return fail(refused.constData());
    int code = 1;
    // The task pools' owner, freed after the library's shutdown.
    std::unique_ptr<ResourceManager> resources;
    // The working catalogue's folder outlives the library's shutdown, which closes the catalogue.
    // It is thrown away at the end, so it goes to memory where the system has a place for that
    // (its writes are synced, each a wait on a busy disk) unless TMPDIR names a folder.
    std::unique_ptr<QTemporaryDir> dir;
    if (qEnvironmentVariableIsEmpty("TMPDIR") && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/lmv-develop-XXXXXX"));
        if (!dir->isValid())
            dir.reset();
    }
    if (!dir)
        dir = std::make_unique<QTemporaryDir>();
    QTemporaryDir& catalogueDir = *dir;
    if (!catalogueDir.isValid())
        return fail("no temporary folder for the working catalogue");
    try {
        // All the machine's cores unless CORES says otherwise.
        resources.reset(new ResourceManager(0, 2));
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
        MemoryManager::instance();
        code = develop(args[0], args[1], mip, args.value(3), catalogueDir.path());
    } catch (const BError& e) {
        code = fail(qPrintable(e.message()));
    } catch (const std::exception& e) {
        code = fail(e.what());
    } catch (...) {
        code = fail("an unexpected error");
    }
    LibraryShutdown::run();
    resources.reset();  // after the workers that use its pools have ended
    return code;
}
