#include "cameras/CameraRawRoute.h"
#include "lmv/RegularQFile.h"

#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"
#include "CameraReader.Utils/IWhiteBalanceLookupTable.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "Metadata/ExifIds.h"
#include "Utilities/Image/BufferedPointer.h"
#include "Utilities/Image/ICancellationSource.h"
#include "cameras/BayerDemosaic.h"
#include "cameras/CameraProfileBuilder.h"
#include "cameras/SideBySide.h"
#include "cameras/XtransCompressed.h"
#include "cameras/XtransDemosaic.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kSource = QStringLiteral("src/cameras/CameraRawRoute");
// EXIF light source code of D65: LibRaw's matrices are given for that light.
const int kD65 = 21;
// Threads that put the samples through the lookup table: the pass is bound by memory, which a
// few cores fill.
const int kLookupThreads = 6;

// A positive figure as the rational text of a TIFF directory: "1/N" for a time that is a whole
// fraction of a second, else to four decimals, reduced.
QString rationalText(double v)
{
    if (v < 1) {
        const double inverse = 1 / v;
        const double whole = std::round(inverse);
        if (whole >= 1 && whole < 1e9 && std::fabs(inverse - whole) <= 1e-3 * inverse)
            return QStringLiteral("1/%1").arg(qlonglong(whole));
    }
    long long num = std::llround(v * 10000), den = 10000;
    const long long g = std::gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return QStringLiteral("%1/%2").arg(QString::number(num), QString::number(den));
}

CameraProfileBuilder::Input matricesOf(const CameraRawInfo& info)
{
    CameraProfileBuilder::Input input;
    input.colorMatrix1 = info.colorMatrix;
    input.illuminant1 = kD65;
    return input;
}

// A large file is read by a few threads side by side, each its share of the buffer's strips at
// their places in the file; the bytes had, or less when the file ends early or a read fails.
const int64_t kReadPartBytes = 16 << 20;
const int kReadThreads = 4;

int64_t readInParts(int fd, IMemoryBufferPtr<unsigned char>& raw, int64_t size)
{
    struct Piece {
        unsigned char* to;
        int64_t at, length;
    };
    std::vector<Piece> pieces;
    for (int64_t at = 0; at < size;) {
        raw.seek((unsigned long)at);
        const int64_t length = std::min<int64_t>(raw.available(), size - at);
        if (length <= 0)
            return 0;
        pieces.push_back({static_cast<unsigned char*>(raw), at, length});
        at += length;
    }
    std::atomic<int64_t> had{0};
    const auto readShare = [&](int k, int threads) {
        for (size_t i = size_t(k); i < pieces.size(); i += size_t(threads)) {
            const Piece& p = pieces[i];
            int64_t done = 0;
            while (done < p.length) {
                const ssize_t n = ::pread(fd, p.to + done, size_t(p.length - done), off_t(p.at + done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            had += done;
            if (done < p.length)
                return;
        }
    };
    const int threads = std::max(1, std::min(kReadThreads, int(std::thread::hardware_concurrency())));
    runSideBySide(threads, [&](int k) { readShare(k, threads); });
    return had.load();
}

// The file's bytes: the whole file, so that LibRaw reads the container as it was written.
bool readWholeFile(QFile& file, IMemoryBufferPtr<unsigned char>& raw, QString& error)
{
    const qint64 size = file.size();
    if (size <= 0) {
        error = QStringLiteral("the file is empty");
        return false;
    }
    if (size > LibRawSource::kMaxFileBytes) {
        error = QStringLiteral("the file is larger than 2 GiB");
        return false;
    }
    raw.allocate((unsigned long)size, -1);
    const int64_t got = size >= kReadPartBytes && file.handle() >= 0 ? readInParts(file.handle(), raw, size)
                                                                       : raw.read(&file, 0, (unsigned long)size, nullptr);
    raw.seek(0);
    if (got != size) {
        raw.dealloc();
        error = QStringLiteral("the file could not be read in full");
        return false;
    }
    return true;
}
} // namespace

CameraRawRoute::CameraRawRoute(ICameraReaderEngine* engine, const char* family, QStringList makers)
    : m_engine(engine), m_family(family), m_makers(std::move(makers))
{
}

QString CameraRawRoute::fileName() const { return QFileInfo(QString(m_engine->fileName())).fileName(); }

QString CameraRawRoute::errorText() const
{
    QMutexLocker hold(&m_lock);
    return m_error;
}

int CameraRawRoute::fail(const QString& line)
{
    {
        QMutexLocker hold(&m_lock);
        m_error = line;
    }
    qWarning("%s: %s", m_family, line.toUtf8().constData());
    return 0;
}

bool CameraRawRoute::makerMatches(const QString& maker, const QStringList& makers)
{
    for (const QString& m : makers)
        if (maker.compare(m, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString CameraRawRoute::message(const LibRawSource& source, const QString& name)
{
    switch (source.failure()) {
    case LibRawSource::Failure::None:
        return QString();
    case LibRawSource::Failure::CannotOpen:
        return QStringLiteral("'%1' cannot be opened").arg(name);
    case LibRawSource::Failure::Unsupported:
        return QStringLiteral("'%1' cannot be developed: %2").arg(name, source.error());
    case LibRawSource::Failure::Damaged:
        break;
    }
    return QStringLiteral("the raw data of '%1' is damaged: %2").arg(name, source.error());
}

QStringList CameraRawRoute::makersForSuffix(const QString& suffix)
{
    struct Entry
    {
        const char* suffixes;
        const char* makers;
    };
    static const Entry kEntries[] = {
        {"cr2 crw tif", "Canon"},
        {"nef nrw", "Nikon"},
        {"arw sr2", "Sony"},
        {"orf", "Olympus|OM Digital Solutions"},
        {"rw2 rwl raw", "Panasonic|Leica"},
        {"pef", "Pentax|Ricoh|Samsung"},
        {"srw", "Samsung"},
        {"raf", "Fujifilm"},
        {"mrw", "Minolta|Konica Minolta"},
        {"dcr", "Kodak"},
    };
    const QString key = suffix.toLower();
    for (const Entry& e : kEntries)
        if (QString::fromLatin1(e.suffixes).split(QLatin1Char(' ')).contains(key))
            return QString::fromLatin1(e.makers).split(QLatin1Char('|'));
    return {};
}

QString CameraRawRoute::refusal(const QString& path)
{
    const QFileInfo file(path);
    // Read as the decoding reads it: from the whole file in memory.
    QFile in(path);
    if (!lmv::openRegular(in))
        return QStringLiteral("'%1' cannot be opened").arg(file.fileName());
    if (in.size() > LibRawSource::kMaxFileBytes)
        return QStringLiteral("'%1' cannot be developed: the file is larger than 2 GiB").arg(file.fileName());
    const QByteArray bytes = in.readAll();
    LibRawSource source;
    if (!source.openMemory(bytes.constData(), size_t(bytes.size())) || !source.unpack())
        return message(source, file.fileName());
    const QStringList makers = makersForSuffix(file.suffix());
    if (!makers.isEmpty() && !makerMatches(source.info().maker, makers))
        return QStringLiteral("'%1' is not a %2 raw file: LibRaw reads it as %3 %4")
            .arg(file.fileName(), makers.first(), source.info().maker, source.info().model);
    return QString();
}

namespace {
// A file as it stands on the disk: the same name with another inode, size or change time is
// another file.
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtime = 0, ctime = 0;
    bool operator==(const FileKey& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime == o.mtime && ctime == o.ctime;
    }
};

bool keyOf(const QString& path, FileKey& key)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    key.dev = st.st_dev;
    key.ino = st.st_ino;
    key.size = st.st_size;
    key.mtime = (long long)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
    key.ctime = (long long)st.st_ctim.tv_sec * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

// The figures of the last file identified. The reader's choice, its loading and the white it
// names afterwards each asked LibRaw of the whole file in turn: a large raw was read three
// times before a tile could start. Only a file read whole and unchanged meanwhile is kept;
// `whiteTaken` says its white is the one loading takes (a camera that chose its white).
struct Identified {
    FileKey key;
    CameraRawInfo info;
    bool whiteTaken = false;
};
QMutex identifiedLock;
Identified* lastIdentified = nullptr;

bool identifiedBefore(const QString& path, bool needWhite, CameraRawInfo& info)
{
    FileKey key;
    if (!keyOf(path, key))
        return false;
    QMutexLocker hold(&identifiedLock);
    if (!lastIdentified || !(lastIdentified->key == key))
        return false;
    if (needWhite && lastIdentified->info.cameraChoseWhite && !lastIdentified->whiteTaken)
        return false;
    info = lastIdentified->info;
    return true;
}

void keepIdentified(const FileKey& before, const QString& path, const CameraRawInfo& info, bool whiteTaken)
{
    FileKey after;
    if (!keyOf(path, after) || !(after == before))
        return;
    QMutexLocker hold(&identifiedLock);
    if (!lastIdentified)
        lastIdentified = new Identified;
    lastIdentified->key = before;
    lastIdentified->info = info;
    lastIdentified->whiteTaken = whiteTaken;
}
} // namespace

bool CameraRawRoute::identify(const QString& path, CameraRawInfo& info)
{
    if (identifiedBefore(path, false, info))
        return true;
    FileKey key;
    const bool keyed = keyOf(path, key);
    LibRawSource source;
    if (!source.openFile(path))
        return false;
    info = source.info();
    if (keyed)
        keepIdentified(key, path, info, false);
    return true;
}

bool CameraRawRoute::carriesMakersRaw(const QString& path)
{
    const QStringList makers = makersForSuffix(QFileInfo(path).suffix());
    if (makers.isEmpty())
        return false;
    CameraRawInfo info;
    return identify(path, info) && makerMatches(info.maker, makers);
}

QString CameraRawRoute::whiteUsed(const QString& path)
{
    const QStringList makers = makersForSuffix(QFileInfo(path).suffix());
    if (makers.isEmpty())
        return QString();
    CameraRawInfo known;
    if (identifiedBefore(path, true, known))
        return makerMatches(known.maker, makers) ? known.whiteText() : QString();
    FileKey key;
    const bool keyed = keyOf(path, key);
    LibRawSource source;
    if (!source.openFile(path) || !makerMatches(source.info().maker, makers))
        return QString();
    // As load() takes it.
    if (source.info().cameraChoseWhite)
        source.takeWhiteFromCameraPicture();
    if (keyed)
        keepIdentified(key, path, source.info(), true);
    return source.info().whiteText();
}

bool CameraRawRoute::load()
{
    QMutexLocker once(&m_loadLock);
    {
        QMutexLocker hold(&m_lock);
        if (m_loaded)
            return m_ok;
    }
    const QString path = QString(m_engine->fileName());
    CameraRawInfo info;
    bool ok = identifiedBefore(path, true, info);
    QString line;
    if (!ok) {
        FileKey key;
        const bool keyed = keyOf(path, key);
        LibRawSource source;
        ok = source.openFile(path);
        if (!ok)
            line = message(source, fileName());
        // A camera that chose its white itself keeps no figures of it: its own picture shows it.
        if (ok && source.info().cameraChoseWhite)
            source.takeWhiteFromCameraPicture();
        if (ok) {
            info = source.info();
            if (keyed)
                keepIdentified(key, path, info, true);
        }
    }
    if (ok && !makerMatches(info.maker, m_makers)) {
        ok = false;
        line = QStringLiteral("'%1' is not a %2 raw file: LibRaw reads it as %3 %4")
                   .arg(fileName(), QString::fromLatin1(m_family), info.maker, info.model);
    }
    {
        QMutexLocker hold(&m_lock);
        m_loaded = true;
        m_ok = ok;
        if (ok)
            m_info = info;
    }
    if (!ok) {
        fail(line);
        return false;
    }
    applyToEngine();
    return true;
}

void CameraRawRoute::applyToEngine()
{
    const CameraRawInfo& l = m_info;
    ICameraReaderEngine& e = *m_engine;
    e.setRawWidth(l.rawWidth);
    e.setRawHeight(l.rawHeight);
    e.setBitDepth(l.bits);
    e.setWhiteLevel(l.white);
    e.setMaxVal(l.white);
    e.setBlackLevel(int((l.black[0] + l.black[1] + l.black[2] + l.black[3] + 2) / 4));
    e.set_grx(l.grx);
    e.set_gry(l.gry);
    e.setIsXtransFilter(l.xtrans);
    e.rawClipRect() = l.crop;
    if (l.iso > 0)
        e.setISO(l.iso);

    // As-shot multipliers relative to green; a file without any keeps the unit gains.
    const bool hasWhite = l.asShot[0] > 0 && l.asShot[2] > 0;
    const float red = hasWhite ? float(l.asShot[0]) : 1.0f, blue = hasWhite ? float(l.asShot[2]) : 1.0f;
    float* wb = e.whitebal();
    wb[0] = red;
    wb[1] = 1.0f;
    wb[2] = 1.0f;
    wb[3] = blue;
    e.setOWbRed(0.25f * red);
    e.setOWbGreen(0.25f);
    e.setOWbBlue(0.25f * blue);

    const bool matrix = l.colorMatrix.size() == 9;
    e.resetDngInfo((l.maker + QLatin1Char(' ') + l.model).simplified(), matrix ? 1 : 0, 3, 3);
    tag_dngcamerainfo& info = e.dngInfo();
    if (matrix) {
        for (int k = 0; k < 9; ++k)
            info.colorMatrix1[k] = float(l.colorMatrix[k]);
        info.calibrationIlluminant1 = kD65;
    }
    info.whiteLevel = uint16_t(l.white);
    info.asShotNeutral[0] = 1.0f / red;
    info.asShotNeutral[1] = 1.0f;
    info.asShotNeutral[2] = 1.0f / blue;
    info.orientation = uint8_t(l.orientation);
    if (l.xtrans) {
        // The X-Trans layout as the demosaic reads it: from the clip's top-left corner.
        unsigned char layout[36];
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                layout[y * 6 + x] = (unsigned char)l.xtransPattern[(l.crop.top() + y) % 6][(l.crop.left() + x) % 6];
        e.resetDngCfaPattern(6, 6, layout);
    } else {
        unsigned char cfa[4];
        for (int p = 0; p < 4; ++p) {
            const int ch = l.channelAt(l.crop.left() + p % 2, l.crop.top() + p / 2);
            cfa[p] = (unsigned char)(ch == 0 ? 0 : ch == 3 ? 2 : 1);
        }
        e.resetDngCfaPattern(2, 2, cfa);
        if (info.cfaPattern)
            std::copy(cfa, cfa + 4, info.cfaPattern);
    }

    e.setPreviewOffset(int(l.previewOffset));
    e.setPreviewLength(int(l.previewLength));
}

bool CameraRawRoute::fillExif(ICameraImageExifList* list)
{
    if (!list || !load())
        return false;
    const CameraRawInfo& l = m_info;
    list->setString(int(ExifId::kMake), 0, l.maker);
    list->setString(int(ExifId::kModel), 0, l.model);
    list->setInt(int(ExifId::kOrientation), 0, l.orientation);
    // EXIF's white-balance mode: 0, the camera chose its white itself.
    if (l.cameraChoseWhite)
        list->setInt(int(ExifId::kWbmode), 0, 0);
    if (l.iso > 0)
        list->setInt(int(ExifId::kIso), 0, l.iso);
    // Seconds are the exposure time (the shutter speed value is its APEX form). Each figure goes
    // in as a number and as the rational text that the catalogue keeps, as a TIFF directory's.
    const auto figure = [&](ExifId value, ExifId text, double v) {
        // Outside these no camera's figure lies: a damaged header's is left out.
        if (!(v > 1e-6 && v < 1e7))
            return;
        list->setDouble(int(value), 0, v);
        list->setString(int(text), 0, rationalText(v));
    };
    figure(ExifId::kExposeuretime, ExifId::kExposeuretimerat, l.shutter);
    figure(ExifId::kFnumber, ExifId::kFnumberrat, l.aperture);
    figure(ExifId::kFocallength, ExifId::kFocallengthrat, l.focalLength);
    if (l.timestamp > 0) {
        // The camera's clock as it showed it: the time of the shot.
        const QString when =
            QDateTime::fromSecsSinceEpoch(l.timestamp, Qt::UTC).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        list->setString(int(ExifId::kDatetime), 0, when);
        list->setString(int(ExifId::kOriginaldatetime), 0, when);
    }
    return true;
}

int CameraRawRoute::parseMaker(ICameraImageExifList* list)
{
    if (!load()) {
        // The file is still shown with its metadata: the engine's defaults read it, over a DNG
        // record of the model without colour matrices (zeroed); decoding then says why not.
        QString model = m_engine->model();
        if (model.isEmpty() && list) {
            bool found = false;
            model = list->getString(int(ExifId::kModel), 0, found).simplified();
        }
        m_engine->resetDngInfo(model, 3, 3, 3);
        tag_dngcamerainfo& info = m_engine->dngInfo();
        std::fill_n(info.colorMatrix1, 9, 0.0f);
        std::fill_n(info.colorMatrix2, 9, 0.0f);
        static const unsigned char kRggb[4] = {0, 1, 1, 2};
        m_engine->resetDngCfaPattern(2, 2, kRggb);
        return -1;
    }
    applyToEngine();
    // The orientation is LibRaw's (its flip), which also reads where makers keep it outside IFD0.
    if (list)
        list->setInt(int(ExifId::kOrientation), 0, m_info.orientation);
    return 1;
}

int CameraRawRoute::setupFromExif(ICameraImageExifList* list)
{
    if (!load())
        return -1;
    // The engine's set-up first (make and model, lens, per-ISO texts of the table), then the
    // file's own figures over it.
    m_engine->setupFromExifDefault(list);
    applyToEngine();
    return 1;
}

int CameraRawRoute::extractRawData(IMemoryBufferPtr<unsigned char>& raw)
{
    if (!load())
        return 0;
    std::unique_ptr<QFile> file(m_engine->openFile());
    if (!file)
        return fail(QStringLiteral("'%1' cannot be opened").arg(fileName()));
    QString error;
    if (!readWholeFile(*file, raw, error))
        return fail(QStringLiteral("'%1' cannot be read: %2").arg(fileName(), error));
    return 1;
}

int CameraRawRoute::decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw,
                                      int* bits, const ICancellationSource& cancel)
{
    if (!load())
        return 0;
    if (raw.size() == 0)
        return fail(QStringLiteral("the raw data of '%1' is damaged: no data was read").arg(fileName()));
    LibRawSource source;
    if (!source.openBuffer(raw))
        return fail(message(source, fileName()));
    const CameraRawInfo& id = source.info();
    if (id.rawWidth != m_info.rawWidth || id.rawHeight != m_info.rawHeight || id.xtrans != m_info.xtrans)
        return fail(QStringLiteral("the raw data of '%1' is damaged: it changed while it was read").arg(fileName()));

    // The samples: LibRaw's unpacking, or the library's own decoder for compressed X-Trans.
    const int W = id.rawWidth, H = id.rawHeight;
    const uint16_t* samples = nullptr;
    size_t pitch = 0;
    std::vector<uint16_t> xtrans;
    if (id.compressedXtrans) {
        ICameraReaderObjectsFactory* factory = m_engine->objectsFactory();
        const int64_t from = id.dataOffset;
        if (!factory || from <= 0 || uint64_t(from) >= raw.size())
            return fail(QStringLiteral("the raw data of '%1' is damaged: its data lies outside the file").arg(fileName()));
        std::unique_ptr<IMemoryBufferPtr<unsigned char>> data(createNewUint8Buffer());
        const uint64_t length = raw.size() - uint64_t(from);
        data->allocate((unsigned long)length, -1);
        {
            std::vector<unsigned char> bytes(static_cast<size_t>(length));
            std::unique_ptr<IMemoryBufferPtr<unsigned char>> cursor(raw.clonedPtr());
            cursor->seek((unsigned long)from);
            cursor->copyTo(bytes.data(), (unsigned long)length);
            data->seek(0);
            data->copy(bytes.data(), (unsigned long)length);
            data->seek(0);
        }
        std::unique_ptr<IXtransCompressed> decoder(factory->createXtransCompressed(*data));
        if (!decoder || !decoder->parseXtransHeader() || decoder->rawSize() != QSize(W, H))
            return fail(QStringLiteral("the raw data of '%1' is damaged: its compressed X-Trans header does not fit")
                            .arg(fileName()));
        std::unique_ptr<IMemoryBufferPtr<unsigned short>> decoded(createNewUint16Buffer());
        decoded->allocate((unsigned long)(uint64_t(W) * uint64_t(H)), W);
        if (!decoder->decompress(id.xtransPattern, *decoded, cancel))
            return fail(QStringLiteral("the raw data of '%1' is damaged: its compressed X-Trans data ends early")
                            .arg(fileName()));
        xtrans.resize(size_t(W) * size_t(H));
        decoded->seek(0);
        decoded->copyTo(xtrans.data(), (unsigned long)xtrans.size());
        samples = xtrans.data();
        pitch = size_t(W);
    } else {
        if (!source.unpack())
            return fail(message(source, fileName()));
        samples = source.samples();
        pitch = size_t(source.pitch());
    }
    const CameraRawInfo& levels = source.info();

    ICameraReaderObjectsFactory* factory = m_engine->objectsFactory();
    std::unique_ptr<IWhiteBalanceLookupTable> table(factory ? factory->createWhiteBalanceLookupTable() : nullptr);
    unsigned blacks[4];
    std::copy(levels.black, levels.black + 4, blacks);
    const float* wb = m_engine->whitebal();
    const float gains[4] = {wb[0], wb[1], wb[2], wb[3]};
    if (!table || !table->init(levels.bits, blacks, levels.white, gains))
        return fail(QStringLiteral("'%1': the lookup table could not be made").arg(fileName()));
    const unsigned short* lut = table->lut();
    const int offsets[4] = {table->redOffset(), table->rGreenOffset(), table->bGreenOffset(), table->blueOffset()};
    const unsigned maxIndex = unsigned(table->maxPad() - 1);
    // Channel offsets of each column of one row period (2 rows for Bayer, 6 for X-Trans).
    const int period = levels.xtrans ? 6 : 2;
    std::vector<int> columnOffsets(size_t(period) * size_t(W));
    for (int y = 0; y < period; ++y)
        for (int x = 0; x < W; ++x)
            columnOffsets[size_t(y) * size_t(W) + size_t(x)] = offsets[levels.channelAt(x, y)];

    out.allocate((unsigned long)(uint64_t(W) * uint64_t(H)), W);
    // The rows' places first (the cursor is one), then the rows themselves in bands on a few
    // threads: each sample is its own lookup, so the split does not change a value.
    std::vector<unsigned short*> rows(static_cast<size_t>(H));
    for (int r = 0; r < H; ++r) {
        out.seek((unsigned long)(uint64_t(r) * uint64_t(W)));
        if (out.available() < W) {
            out.dealloc();
            return fail(QStringLiteral("'%1': the sample buffer does not hold a row").arg(fileName()));
        }
        rows[size_t(r)] = static_cast<unsigned short*>(out);
    }
    out.seek(0);
    // The caller's thread polls the cancellation source (every 256th row of its band) and
    // stops the others; they never call it.
    std::atomic<bool> stop{false};
    const auto band = [&](int from, int to, bool polls) {
        for (int r = from; r < to && !stop.load(std::memory_order_relaxed); ++r) {
            if (polls && (r & 0xFF) == 0xFF)
                cancel.throwIfCancelled(kSource, __LINE__);
            unsigned short* dst = rows[size_t(r)];
            const uint16_t* src = samples + size_t(r) * pitch;
            const int* off = columnOffsets.data() + size_t(r % period) * size_t(W);
            for (int x = 0; x < W; ++x)
                dst[x] = lut[off[x] + int(std::min<unsigned>(src[x], maxIndex))];
        }
    };
    const int threads = std::max(1, std::min({kLookupThreads, int(std::thread::hardware_concurrency()), H / 256}));
    const int step = (H + threads - 1) / threads;
    std::vector<std::thread> helpers;
    int started = 1; // bands from `started` on are the caller's when no thread could be had
    try {
        for (; started < threads; ++started)
            helpers.emplace_back(band, started * step, std::min(H, (started + 1) * step), false);
    } catch (const std::system_error&) {
    }
    try {
        band(0, std::min(H, step), true);
        for (int t = started; t < threads; ++t)
            band(t * step, std::min(H, (t + 1) * step), true);
    } catch (...) {
        stop = true;
        for (std::thread& t : helpers)
            t.join();
        out.dealloc();
        throw;
    }
    for (std::thread& t : helpers)
        t.join();
    // The levels the data came with, for what reads them later.
    m_engine->setBlackLevel(int((blacks[0] + blacks[1] + blacks[2] + blacks[3] + 2) / 4));
    m_engine->setWhiteLevel(levels.white);
    if (bits)
        *bits = levels.bits;
    return 1;
}

int CameraRawRoute::runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic)
{
    if (m_engine->dataFormat() != kDataFormatMosaic)
        return 0;
    return m_engine->isXtransFilter() ? XtransDemosaic::runDemosaic(*m_engine, tile, mosaic)
                                      : BayerDemosaic::runDemosaic(*m_engine, tile, mosaic);
}

int CameraRawRoute::getCameraProfileNew(QString& name)
{
    // A file that is refused leaves the profile to the camera's descriptor.
    if (!load())
        return -1;
    QMutexLocker hold(&m_lock);
    if (!m_profileTried) {
        m_profileTried = true;
        m_profilePath = CameraProfileBuilder::profileForMultipliers(matricesOf(m_info), m_engine->whitebal());
    }
    if (m_profilePath.isEmpty())
        return -1;
    name = m_profilePath;
    return 1;
}

int CameraRawRoute::getOWB(float& r, float& g, float& b)
{
    if (!load())
        return -1;
    r = m_engine->oWbRed();
    g = m_engine->oWbGreen();
    b = m_engine->oWbBlue();
    return 1;
}

int CameraRawRoute::getWB(float& r, float& g, float& b, int mode)
{
    const int kelvin = CameraProfileBuilder::presetTemperature(mode);
    return kelvin > 0 ? getWBForTemperature(kelvin, 0, r, g, b) : -1;
}

int CameraRawRoute::getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b)
{
    if (kelvin <= 0 || !load())
        return -1;
    return CameraProfileBuilder::multipliersForTemperature(matricesOf(m_info), kelvin, tint, r, g, b) ? 1 : -1;
}

int CameraRawRoute::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    double T = 0, t = 0;
    if (!(r > 0) || !(g > 0) || !(b > 0) || !load() ||
        !CameraProfileBuilder::temperatureOfMultipliers(matricesOf(m_info), r, g, b, T, t))
        return -1;
    // As the camera profile's reading does: the engine keeps the temperature, and the tint when
    // the caller does not take it.
    m_engine->setTemp(int(T));
    if (temp)
        *temp = int(T);
    if (tint)
        *tint = int(t);
    else
        m_engine->setTint(int(t));
    return 1;
}
