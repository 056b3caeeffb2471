/*
 * Opens TIFF data through client procedures over a set of callbacks, so that a TIFF embedded in a
 * larger file is addressed as if it began at offset zero. The codec calls the procedures with
 * offsets relative to its header, and they add or subtract the start offset taken when the handle
 * was opened. After an open, the current directory is read a second time, straight from the stored
 * bytes, to keep raw entries, two special offsets and exact rational pairs in the handle's data.
 * Later queries, the damage check and the rewriting of rationals work on that data and on raw
 * reads, and most of them put the file position back for the codec.
 */
#include "TIFF/TiffClientIo.h"
#include "lmv/RegularQFile.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <QBuffer>
#include <QDebug>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace TiffClientIo {

namespace {
// Client data of every handle opened here; identified by this tag so that handles opened
// elsewhere are never mistaken for ours.
struct Client {
    uint32_t magic = 0x54494F31;
    HandleData d;
};

// Valid only for client data set by open() below; data() checks this before it uses the result.
Client* clientOf(thandle_t h) { return static_cast<Client*>(h); }

// Position counted from the TIFF header, or the negative result of a failed seek. With a start
// offset of 1000 and the file at 1008 it gives 8.
int64_t relativePosition(Client* c)
{
    int64_t p = c->d.raw.seek(0, SEEK_CUR);
    return p < 0 ? p : p - c->d.startOffset;
}

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n)
{
    // Besides reading, this makes accepted raw headers look like a classic TIFF one. Only the
    // caller's buffer is altered, never the file.
    Client* c = clientOf(h);
    if (n < 0 || !c->d.raw.read)
        return -1;
    // Taken before the read, which moves the position: zero means that the buffer will start with
    // the TIFF header.
    const int64_t at = relativePosition(c);
    int64_t got = c->d.raw.read(buf, n);
    // Four bytes are needed for the byte order mark and the version number; a shorter read passes
    // unchanged.
    if (at == 0 && got >= 4) {
        unsigned char* b = static_cast<unsigned char*>(buf);
        const bool le = b[0] == 'I' && b[1] == 'I';
        const bool be = b[0] == 'M' && b[1] == 'M';
        if (le || be) {
            c->d.bigEndian = be;
            // The version is stored in the file's own byte order. Bytes 55 00 after "II" give 85,
            // which is accepted and replaced by 2A 00, the 42 that the codec expects.
            uint16_t v = le ? uint16_t(b[2] | b[3] << 8) : uint16_t(b[2] << 8 | b[3]);
            // 42 and 43 are the classic and BigTIFF numbers that the codec reads itself. Any other
            // number outside the accepted ones stays as it is, so the codec rejects it.
            if (v != 42 && v != 43 && isAcceptedVersion(v)) {
                b[2] = le ? 42 : 0;
                b[3] = le ? 0 : 42;
            }
        }
    }
    return tmsize_t(got);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n)
{
    Client* c = clientOf(h);
    if (n < 0 || !c->d.raw.write)
        return -1;
    return tmsize_t(c->d.raw.write(buf, n));
}

toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    Client* c = clientOf(h);
    int64_t target;
    // Only an absolute offset needs the start offset added; moves from the current position or the
    // end already refer to the real file.
    if (whence == SEEK_SET) {
        // Compared by subtraction, since adding first could overflow the signed 64-bit position.
        if (off > uint64_t(INT64_MAX) - uint64_t(c->d.startOffset))
            return toff_t(-1);
        target = c->d.raw.seek(int64_t(off) + c->d.startOffset, SEEK_SET);
    } else {
        target = c->d.raw.seek(int64_t(off), whence);
    }
    if (target < 0)
        return toff_t(-1);
    // The codec must get back a position in its own terms: file position 1050 with a start offset
    // of 1000 is reported as 50.
    return toff_t(target - c->d.startOffset);
}

int closeProc(thandle_t h)
{
    Client* c = clientOf(h);
    // The callback lives inside the client, so it has to run before the client is deleted. After
    // this every HandleData pointer obtained for the handle dangles.
    int r = c->d.raw.close ? c->d.raw.close() : 0;
    delete c;
    return r;
}

toff_t sizeProc(thandle_t h)
{
    Client* c = clientOf(h);
    int64_t s = c->d.raw.size ? c->d.raw.size() : -1;
    // Covers an unknown size (-1) as well as a file that ends before the TIFF data start; both
    // look empty to the codec.
    if (s < c->d.startOffset)
        return 0;
    return toff_t(s - c->d.startOffset);
}

// Zero tells the codec that mapping is not available, so it falls back to the read procedure and
// there is never anything to unmap.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

void errorHandler(const char* module, const char* fmt, va_list ap)
{
    // Longer messages are cut at 511 characters; vsnprintf still ends them with a zero.
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    qDebug("TIFF error: %s: %s", module ? module : "", text);
}
void warningHandler(const char* module, const char* fmt, va_list ap)
{
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    qDebug("TIFF warning: %s: %s", module ? module : "", text);
}
} // namespace

// In a little-endian file 0x4F52 and 0x5352 are stored as the characters RO and RS.
bool isAcceptedVersion(uint16_t v) { return v == 42 || v == 85 || v == 0x4F52 || v == 0x5352; }

TIFF* open(RawProcs procs, const char* name, const char* mode)
{
    static std::once_flag handlers;
    // The codec's handlers are global to the process, so they are installed at the first open
    // only. A handler set by other code after that stays in place.
    std::call_once(handlers, [] {
        TIFFSetErrorHandler(errorHandler);
        TIFFSetWarningHandler(warningHandler);
    });
    // On success the client belongs to the codec handle and closeProc frees it. On failure the
    // close callback is not run, so whatever the callbacks refer to remains the caller's to
    // release.
    Client* c = new Client();
    c->d.raw = std::move(procs);
    // Must be read before the codec moves the file: wherever the caller left the position becomes
    // offset zero of the TIFF.
    c->d.startOffset = c->d.raw.seek ? c->d.raw.seek(0, SEEK_CUR) : 0;
    if (c->d.startOffset < 0)
        c->d.startOffset = 0;
    // "m" keeps the codec from mapping: every read goes through the procedures above.
    QByteArray m(mode ? mode : "r");
    if (!m.contains('m'))
        m += 'm';
    TIFF* tif = TIFFClientOpen(name ? name : "", m.constData(), c, readProc, writeProc, seekProc, closeProc,
                               sizeProc, mapProc, unmapProc);
    if (!tif) {
        // A failed open frees the codec's handle without calling the close procedure.
        delete c;
        return nullptr;
    }
    // Handles that write never read a header: take the byte order from the codec.
    c->d.bigEndian = TIFFIsBigEndian(tif) != 0;
    // For a handle opened for reading, the codec has already loaded the first directory, so its
    // raw entries are available at once. A new file has no directory offset yet and the scan
    // leaves the entries empty.
    scanCurrentDirectory(tif);
    return tif;
}

namespace {
// Procedures over an open file; seeking past the end of a file being written fills the gap
// with zeros.
RawProcs procsOver(QFileDevice* file)
{
    // The callbacks hold the bare file pointer, so the file has to outlive the handle.
    RawProcs p;
    p.read = [file](void* b, int64_t n) -> int64_t { return file->read(static_cast<char*>(b), n); };
    p.write = [file](const void* b, int64_t n) -> int64_t { return file->write(static_cast<const char*>(b), n); };
    p.seek = [file](int64_t off, int whence) -> int64_t {
        // Any whence other than SEEK_SET and SEEK_CUR counts from the end.
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->pos() : file->size();
        int64_t target = base + off;
        if (target < 0)
            return -1;
        // Growing applies to writable files alone; ReadWrite contains the WriteOnly bit, so it
        // qualifies too. A failed resize fails the seek.
        if (target > file->size() && (file->openMode() & QIODevice::WriteOnly) && !file->resize(target))
            return -1;
        return file->seek(target) ? target : -1;
    };
    p.size = [file]() -> int64_t { return file->size(); };
    // Closing the handle leaves the file open by default; openOwnedFile puts a deleting callback
    // in its place.
    p.close = []() { return 0; };
    return p;
}
} // namespace

TIFF* openQFile(QFileDevice* file, const char* name, const char* mode)
{
    // The file's current position is kept as the start of the TIFF, so the caller seeks to an
    // embedded TIFF before calling.
    if (!file || !file->isOpen())
        return nullptr;
    return open(procsOver(file), name, mode);
}

TIFF* emptyHandle()
{
    // Only its address is used.
    static char placeholder;
    return reinterpret_cast<TIFF*>(&placeholder);
}

bool isEmptyHandle(TIFF* tif) { return tif && tif == emptyHandle(); }

TIFF* openOwnedFile(QFile* file, const char* name, const char* mode)
{
    if (!file)
        return nullptr;
    // Ownership passes with the call, even for a file that is not open: after a null result the
    // caller's pointer is no longer valid.
    if (!file->isOpen()) {
        delete file;
        return nullptr;
    }
    RawProcs p = procsOver(file);
    p.close = [file]() {
        delete file;
        return 0;
    };
    TIFF* tif = open(std::move(p), name, mode);
    // open() does not run the close callback when it fails, so this is the single delete on that
    // path.
    if (!tif)
        delete file;
    return tif;
}

TIFF* openPath(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    QIODevice::OpenMode om;
    // Only the first letter chooses how the file is opened; the whole mode string still goes to
    // the codec.
    switch (mode[0]) {
    case 'r':
        om = QIODevice::ReadOnly;
        break;
    case 'w':
        // Readable as well as writable, because writeExactRationals reads a directory back from
        // the file before it overwrites values. Mode 'a' differs only in keeping the existing
        // contents.
        om = QIODevice::ReadWrite | QIODevice::Truncate;
        break;
    case 'a':
        om = QIODevice::ReadWrite;
        break;
    default:
        return nullptr;
    }
    QFile* file = new QFile(QString::fromLocal8Bit(path));
    if (!(om == QIODevice::ReadOnly ? lmv::openRegular(*file) : file->open(om))) {
        delete file;
        return nullptr;
    }
    return openOwnedFile(file, path, mode);
}

HandleData* data(TIFF* tif)
{
    // The read procedure identifies handles opened here. The check must come before the cast,
    // because another handle's client data has a different type.
    if (!tif || TIFFGetReadProc(tif) != readProc)
        return nullptr;
    return &clientOf(TIFFClientdata(tif))->d;
}

namespace {
// The bytes 01 2C are 300 in big-endian order, and 2C 01 are 300 in little-endian order.
uint16_t get16(bool be, const unsigned char* p) { return be ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[0] | p[1] << 8); }
// Each byte that is shifted is widened to unsigned 32 bits first; as a plain int, a first byte of
// 0x80 or more would be shifted into the sign bit.
uint32_t get32(bool be, const unsigned char* p)
{
    return be ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
              : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The inverse of get32: the first byte written is the highest in big-endian order and the lowest
// otherwise.
void put32(bool be, unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = be ? uint8_t(v >> (24 - 8 * i)) : uint8_t(v >> (8 * i));
}

// Reads `n` bytes at a position relative to the TIFF header; restores nothing.
bool readAt(HandleData* d, int64_t at, void* buffer, int64_t n)
{
    if (at < 0 || n < 0 || !d->raw.read || !d->raw.seek)
        return false;
    // Without a size callback the size counts as zero, so every read of one byte or more is
    // refused.
    const int64_t size = d->raw.size ? d->raw.size() - d->startOffset : 0;
    // Written as a subtraction so that a large offset cannot overflow. With 100 bytes, 4 bytes at
    // offset 98 are refused because only 2 remain.
    if (n > size - at)
        return false;
    // A short read counts as failure, but the buffer may then already be partly overwritten.
    return d->raw.seek(at + d->startOffset, SEEK_SET) >= 0 && d->raw.read(buffer, n) == n;
}

// Keeps the caller's file position across raw reads made behind the codec's back.
struct PositionKeeper {
    // A saved position of -1, from a missing or failing seek, makes the destructor do nothing.
    explicit PositionKeeper(HandleData* d) : d(d), saved(d->raw.seek ? d->raw.seek(0, SEEK_CUR) : -1) {}
    ~PositionKeeper()
    {
        if (saved >= 0)
            d->raw.seek(saved, SEEK_SET);
    }
    HandleData* d;
    int64_t saved;
};

// Limits what scanCurrentDirectory loads to 4096 x 12 = 49152 bytes, though the 16-bit count could
// ask for 65535 entries.
constexpr unsigned kMaxEntries = 4096;
} // namespace

void scanCurrentDirectory(TIFF* tif)
{
    // Has to run after each change of the current directory, since entry() and entryBytes() answer
    // from what is stored here.
    HandleData* d = data(tif);
    if (!d)
        return;
    // Cleared before the early returns below, so that a directory that cannot be scanned does not
    // leave the entries of the previous one behind.
    d->makerDataOffset = 0;
    d->rw2DataOffset = 0;
    d->entries.clear();
    // BigTIFF directories have a wider count and 20-byte entries, which the 12-byte layout used
    // below does not fit.
    if (TIFFIsBigTIFF(tif) || !d->raw.read || !d->raw.seek)
        return;
    // Zero means that the current directory has no place in the file yet, as while writing a new
    // one.
    const uint64_t dirOffset = TIFFCurrentDirOffset(tif);
    if (dirOffset == 0 || dirOffset > uint64_t(INT64_MAX))
        return;
    PositionKeeper keep(d);
    const bool be = d->bigEndian;
    unsigned char countBytes[2];
    if (!readAt(d, int64_t(dirOffset), countBytes, 2))
        return;
    const unsigned count = std::min<unsigned>(get16(be, countBytes), kMaxEntries);
    std::vector<unsigned char> raw(size_t(count) * 12);
    unsigned complete = count;
    // No seek is needed: the file stands right behind the two count bytes just read.
    if (count > 0 && d->raw.read(raw.data(), int64_t(raw.size())) != int64_t(raw.size())) {
        // A directory cut short by the end of the file: keep the entries that are whole.
        const int64_t size = d->raw.size ? d->raw.size() - d->startOffset : 0;
        const int64_t available = size - int64_t(dirOffset) - 2;
        // If 5 entries are announced but 40 bytes remain after the count, 40 / 12 leaves 3 whole
        // entries, and those are read again on their own.
        complete = available > 0 ? unsigned(std::min<int64_t>(available / 12, count)) : 0;
        if (complete > 0 && !readAt(d, int64_t(dirOffset) + 2, raw.data(), int64_t(complete) * 12))
            complete = 0;
    }
    for (unsigned i = 0; i < complete; ++i) {
        // An entry is 12 bytes: tag at 0, type at 2, count at 4, and at 8 the value or its offset.
        const unsigned char* e = raw.data() + 12 * i;
        const uint16_t tag = get16(be, e), type = get16(be, e + 2);
        // Tag 37500 is the EXIF MakerNote. Its value field is kept as an offset from the TIFF
        // header.
        if (tag == 37500)
            d->makerDataOffset = get32(be, e + 8);
        else if (tag == 280 && type != TIFF_SHORT)
            d->rw2DataOffset = get32(be, e + 8);
        RawEntry r;
        r.type = type;
        r.count = get32(be, e + 4);
        // Copied without swapping, because how the four bytes divide into values depends on the
        // type.
        std::memcpy(r.field, e + 8, 4);
        // When a tag occurs twice, the later entry replaces the earlier one.
        d->entries[tag] = r;
    }
    // The exact pairs of every rational entry of this directory, in host order: the codec itself
    // only gives their quotients.
    for (const auto& [tag, r] : d->entries) {
        if ((r.type != TIFF_RATIONAL && r.type != TIFF_SRATIONAL) || r.count == 0)
            continue;
        QByteArray pairs;
        // Looks the tag up in the entries, so this loop can only run once they are complete. A
        // value that cannot be read is skipped and the others are still kept.
        if (!entryBytes(tif, tag, pairs))
            continue;
        // A pair is two 32-bit words, so each 8-byte value takes two turns. Signed pairs are
        // converted the same way, as only the byte order changes.
        for (int k = 0; k < pairs.size(); k += 4) {
            const uint32_t v = get32(be, reinterpret_cast<const unsigned char*>(pairs.constData()) + k);
            std::memcpy(pairs.data() + k, &v, 4);
        }
        d->rationals[tag] = pairs;
    }
}

int typeWidth(int type)
{
    // The 64-bit integer types of BigTIFF fall under the default, so their entries are treated as
    // of unknown type.
    switch (type) {
    case TIFF_BYTE:
    case TIFF_ASCII:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
        return 1;
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return 2;
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_FLOAT:
    case TIFF_IFD:
        return 4;
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

const RawEntry* entry(TIFF* tif, unsigned tag)
{
    HandleData* d = data(tif);
    if (!d)
        return nullptr;
    // The pointer leads into the map of entries and is valid until the next scan clears it.
    const auto it = d->entries.find(tag);
    return it == d->entries.end() ? nullptr : &it->second;
}

bool entryBytes(TIFF* tif, unsigned tag, QByteArray& bytes)
{
    HandleData* d = data(tif);
    const RawEntry* r = entry(tif, tag);
    if (!d || !r || typeWidth(r->type) == 0)
        return false;
    // Multiplied in 64 bits: a 32-bit count times 8 would not fit in 32.
    const uint64_t size = uint64_t(r->count) * uint64_t(typeWidth(r->type));
    // Values of up to four bytes are stored in the field itself. Two SHORTs (4 bytes) are there,
    // while three (6 bytes) make the field an offset.
    if (size <= 4) {
        bytes = QByteArray(reinterpret_cast<const char*>(r->field), int(size));
        return true;
    }
    // Sizes are bounded by what the file holds before anything is allocated.
    const int64_t fileSize = d->raw.size ? d->raw.size() - d->startOffset : 0;
    const uint32_t at = get32(d->bigEndian, r->field);
    // The second limit keeps the size within the int that QByteArray is constructed with.
    if (int64_t(size) > fileSize - int64_t(at) || size > uint64_t(INT32_MAX))
        return false;
    PositionKeeper keep(d);
    // Left uninitialized because readAt either fills it whole or fails, and `bytes` is assigned
    // only after success.
    QByteArray b(int(size), Qt::Uninitialized);
    if (!readAt(d, at, b.data(), int64_t(size)))
        return false;
    bytes = b;
    return true;
}

namespace {
// A directory still to be walked: its offset from the TIFF header and the name that a message
// gives it.
struct Pointer {
    uint64_t at;
    const char* name;
};

// Reads `n` bytes at `at` of the TIFF data; false past their end.
using ReadAt = std::function<bool(int64_t at, void* buffer, int64_t n)>;

// Why the directory `name` at `at` is damaged, empty when it is whole; `next` gets the
// directories it points to.
QString directoryDamage(const ReadAt& readAt, bool be, int64_t size, uint64_t at, const char* name,
                        std::vector<Pointer>& next)
{
    unsigned char b[12];
    // The first 8 bytes are the header, so no directory can begin there; at least the two count
    // bytes must fit before the end.
    if (at < 8 || int64_t(at) > size - 2 || !readAt(int64_t(at), b, 2))
        return QStringLiteral("its %1 directory lies past the end of the file").arg(QLatin1String(name));
    const unsigned count = get16(be, b);
    // In 100 bytes, a directory at 8 with 8 entries needs 96 bytes but has 90, so it is cut short.
    // The next-directory offset after the entries is not demanded.
    if (int64_t(count) * 12 > size - int64_t(at) - 2)
        return QStringLiteral("its %1 directory of %2 entries is cut short by the end of the file")
            .arg(QLatin1String(name), QString::number(count));
    for (unsigned i = 0; i < count; ++i) {
        if (!readAt(int64_t(at) + 2 + 12 * int64_t(i), b, 12))
            return QStringLiteral("its %1 directory cannot be read").arg(QLatin1String(name));
        const uint16_t tag = get16(be, b), type = get16(be, b + 2);
        const uint32_t values = get32(be, b + 4);
        const QString entry = QStringLiteral("entry 0x%1 of its %2 directory")
                                  .arg(QString::number(tag, 16).rightJustified(4, QLatin1Char('0')), QLatin1String(name));
        const int width = typeWidth(type);
        if (width == 0) {
            if (tag >= 0x8000)
                continue;  // a writer's private tag of its own type: left as it is
            return QStringLiteral("%1 has an unknown type (%2)").arg(entry, QString::number(type));
        }
        const uint64_t bytes = uint64_t(values) * uint64_t(width);
        // The 64-bit product holds even the largest count times 8, so it can be compared with the
        // 32-bit limit without wrapping.
        if (bytes > UINT32_MAX)
            return QStringLiteral("%1 counts %2 values, more bytes than a file can hold").arg(entry, QString::number(values));
        const uint32_t data = get32(be, b + 8);
        // Up to four bytes lie in the entry itself, so there is no offset to check.
        if (bytes > 4 && (int64_t(data) > size || int64_t(bytes) > size - int64_t(data)))
            return QStringLiteral("the data of %1 lie past the end of the file").arg(entry);
        const char* points = tag == 34665 ? "EXIF" : tag == 34853 ? "GPS" : tag == 40965 ? "interoperability" : nullptr;
        // A pointer is followed only if it is a single LONG or IFD value other than zero. Other
        // forms are passed over and not reported.
        if (points && values == 1 && (type == TIFF_LONG || type == TIFF_IFD) && data != 0)
            next.push_back({data, points});
    }
    return QString();
}

// The directory at `first` and the EXIF, GPS and interoperability directories it leads to.
QString walkDamage(const ReadAt& read, bool be, int64_t size, uint64_t first)
{
    std::vector<Pointer> pending{{first, "main"}};
    // Looked up once for every directory: a chain as long as the file can hold stays linear.
    std::unordered_set<uint64_t> walked;
    while (!pending.empty()) {
        // A copy, not a reference: the pop removes the element, and directoryDamage may append to
        // the same vector.
        const Pointer p = pending.back();
        pending.pop_back();
        // Each directory once: pointers that lead back are no damage of their own.
        if (!walked.insert(p.at).second)
            continue;
        // The first damage found ends the walk, so the message names one problem even where there
        // are several.
        const QString why = directoryDamage(read, be, size, p.at, p.name, pending);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}
} // namespace

QString exifDamage(TIFF* tif)
{
    HandleData* d = data(tif);
    // An empty result also covers what is not checked: handles of another origin, BigTIFF, and
    // callbacks that cannot read, seek or tell the size.
    if (!d || TIFFIsBigTIFF(tif) || !d->raw.read || !d->raw.seek || !d->raw.size)
        return QString();
    const uint64_t current = TIFFCurrentDirOffset(tif);
    if (current == 0)
        return QString();
    PositionKeeper keep(d);
    // The walk reads a few bytes at a time, mostly of neighbouring directories: taken from a block
    // of the file read at once, a long chain costs a read for each block, not several for each
    // directory.
    const int64_t size = d->raw.size() - d->startOffset;
    constexpr int64_t kBlock = 64 << 10;
    int64_t blockAt = 0;
    std::vector<unsigned char> block;
    const ReadAt read = [&](int64_t at, void* buffer, int64_t n) {
        // Refuses reads past the end, which also guarantees that the block loaded below holds at
        // least `n` bytes.
        if (at < 0 || n < 0 || n > size - at)
            return false;
        if (at < blockAt || at + n > blockAt + int64_t(block.size())) {
            // Normally 65536 bytes, more if one read asks for more, and less near the end: with
            // 20000 bytes left the block is 20000 long.
            block.resize(size_t(std::min(std::max(n, kBlock), size - at)));
            blockAt = at;
            if (!readAt(d, at, block.data(), int64_t(block.size()))) {
                // Emptied so that a later read cannot be served from a block that was only partly
                // filled.
                block.clear();
                return false;
            }
        }
        std::memcpy(buffer, block.data() + (at - blockAt), size_t(n));
        return true;
    };
    return walkDamage(read, d->bigEndian, size, current);
}

QString exifDamage(QIODevice& device)
{
    unsigned char head[8];
    // Offsets count from the start of the device, whatever its position was before. That position
    // is not restored.
    if (!device.seek(0) || device.read(reinterpret_cast<char*>(head), 8) != 8 || head[0] != head[1] ||
        (head[0] != 'I' && head[0] != 'M'))
        return QStringLiteral("its EXIF data do not begin with a TIFF header");
    const bool be = head[0] == 'M';
    const ReadAt read = [&device](int64_t at, void* buffer, int64_t n) {
        return at >= 0 && n >= 0 && device.seek(at) && device.read(static_cast<char*>(buffer), n) == n;
    };
    // Bytes 4 to 7 of the header hold the offset of the first directory.
    return walkDamage(read, be, device.size(), get32(be, head + 4));
}

QString exifDamage(const QByteArray& tiff)
{
    // QBuffer needs a pointer to a byte array that is not const; the copy shares its bytes with
    // the original until one of them is changed.
    QByteArray copy = tiff;
    QBuffer device(&copy);
    return device.open(QIODevice::ReadOnly) ? exifDamage(device) : QStringLiteral("its EXIF data cannot be read");
}

uint64_t firstDirectoryOffset(TIFF* tif)
{
    HandleData* d = data(tif);
    if (!d || TIFFIsBigTIFF(tif))
        return 0;
    PositionKeeper keep(d);
    unsigned char header[8];
    return readAt(d, 0, header, 8) ? get32(d->bigEndian, header + 4) : 0;
}

uint64_t nextDirectoryOffset(TIFF* tif, uint64_t dirOffset)
{
    HandleData* d = data(tif);
    // Zero stands for "no directory", so the result of a previous call can be passed on and the
    // end of the chain stays the end.
    if (!d || TIFFIsBigTIFF(tif) || dirOffset == 0 || dirOffset > uint64_t(INT32_MAX))
        return 0;
    PositionKeeper keep(d);
    unsigned char b[4];
    if (!readAt(d, int64_t(dirOffset), b, 2))
        return 0;
    // The next offset follows the count and the entries: for a directory at 8 with 10 entries it
    // is at 8 + 2 + 120 = 130.
    const int64_t at = int64_t(dirOffset) + 2 + 12 * int64_t(get16(d->bigEndian, b));
    return readAt(d, at, b, 4) ? get32(d->bigEndian, b) : 0;
}

bool writeExactRationals(TIFF* tif, uint64_t dirOffset)
{
    HandleData* d = data(tif);
    // The directory must already be in the file, because the places of its values are taken from
    // the stored entries.
    if (!d || TIFFIsBigTIFF(tif) || !d->raw.write || dirOffset > uint64_t(INT32_MAX))
        return false;
    PositionKeeper keep(d);
    const bool be = d->bigEndian;
    unsigned char countBytes[2];
    if (!readAt(d, int64_t(dirOffset), countBytes, 2))
        return false;
    const unsigned count = get16(be, countBytes);
    std::vector<unsigned char> raw(size_t(count) * 12);
    if (count > 0 && !readAt(d, int64_t(dirOffset) + 2, raw.data(), int64_t(raw.size())))
        return false;
    bool ok = true;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + 12 * i;
        const uint16_t tag = get16(be, e), type = get16(be, e + 2);
        const auto kept = d->rationals.find(tag);
        if ((type != TIFF_RATIONAL && type != TIFF_SRATIONAL) || kept == d->rationals.end())
            continue;
        // Writes no more pairs than the entry has room for and no more than are kept: an entry of
        // 3 values with 16 bytes kept gets 2 pairs.
        const int64_t pairs = std::min<int64_t>(get32(be, e + 4), kept->second.size() / 8);
        if (pairs <= 0)
            continue;
        std::vector<unsigned char> out(size_t(pairs) * 8);
        // Each pair is two words, turned from host order back into the file's order.
        for (int64_t k = 0; k < 2 * pairs; ++k) {
            uint32_t v;
            std::memcpy(&v, kept->second.constData() + 4 * k, 4);
            put32(be, out.data() + 4 * k, v);
        }
        // RATIONAL values never fit the value field: it always holds their offset.
        const int64_t at = int64_t(get32(be, e + 8)) + d->startOffset;
        // `ok` stands last so that a failure with one tag does not stop the writing of the others;
        // it still makes the final result false.
        ok = d->raw.seek(at, SEEK_SET) >= 0 && d->raw.write(out.data(), int64_t(out.size())) == int64_t(out.size()) && ok;
    }
    return ok;
}

int typeShift(TIFF* tif, int type)
{
    HandleData* d = data(tif);
    // Little-endian values begin at the lowest byte of the field, so no shift is needed.
    if (!d || !d->bigEndian)
        return 0;
    switch (type) {
    case TIFF_BYTE:
    case TIFF_ASCII:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
        return 24;
    // A big-endian SHORT fills the upper half of the field: the value 5 reads as 0x00050000, and
    // shifting by 16 gives 5. One-byte types need 24.
    case TIFF_SHORT:
    case TIFF_SSHORT:
        return 16;
    default:
        return 0;
    }
}

unsigned codecFlags(TIFF* tif)
{
    if (!tif)
        return 0;
    // Only these four states are ever reported; a caller testing another bit finds it clear.
    unsigned f = 0;
    if (TIFFIsByteSwapped(tif))
        f |= 0x0080;
    if (TIFFIsTiled(tif))
        f |= 0x0400;
    if (TIFFIsUpSampled(tif))
        f |= 0x4000;
    if (TIFFIsBigTIFF(tif))
        f |= 0x80000;
    return f;
}

void registerExtendedFields(TIFF*)
{
    // The codec in use already knows the EXIF, GPS and DNG tags the library's writers use.
}

} // namespace TiffClientIo
