#include "TiffClientIo.h"

#include <vector>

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

Client* clientOf(thandle_t h) { return static_cast<Client*>(h); }

int64_t relativePosition(Client* c)
{
    int64_t p = c->d.raw.seek(0, SEEK_CUR);
    return p < 0 ? p : p - c->d.startOffset;
}

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n)
{
    Client* c = clientOf(h);
    if (n < 0 || !c->d.raw.read)
        return -1;
    const int64_t at = relativePosition(c);
    int64_t got = c->d.raw.read(buf, n);
    if (at == 0 && got >= 4) {
        unsigned char* b = static_cast<unsigned char*>(buf);
        const bool le = b[0] == 'I' && b[1] == 'I';
        const bool be = b[0] == 'M' && b[1] == 'M';
        if (le || be) {
            c->d.bigEndian = be;
            uint16_t v = le ? uint16_t(b[2] | b[3] << 8) : uint16_t(b[2] << 8 | b[3]);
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
    if (whence == SEEK_SET) {
        if (off > uint64_t(INT64_MAX) - uint64_t(c->d.startOffset))
            return toff_t(-1);
        target = c->d.raw.seek(int64_t(off) + c->d.startOffset, SEEK_SET);
    } else {
        target = c->d.raw.seek(int64_t(off), whence);
    }
    if (target < 0)
        return toff_t(-1);
    return toff_t(target - c->d.startOffset);
}

int closeProc(thandle_t h)
{
    Client* c = clientOf(h);
    int r = c->d.raw.close ? c->d.raw.close() : 0;
    delete c;
    return r;
}

toff_t sizeProc(thandle_t h)
{
    Client* c = clientOf(h);
    int64_t s = c->d.raw.size ? c->d.raw.size() : -1;
    if (s < c->d.startOffset)
        return 0;
    return toff_t(s - c->d.startOffset);
}

int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

void errorHandler(const char* module, const char* fmt, va_list ap)
{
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

bool isAcceptedVersion(uint16_t v) { return v == 42 || v == 85 || v == 0x4F52 || v == 0x5352; }

TIFF* open(RawProcs procs, const char* name, const char* mode)
{
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        TIFFSetErrorHandler(errorHandler);
        TIFFSetWarningHandler(warningHandler);
    });
    Client* c = new Client();
    c->d.raw = std::move(procs);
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
    scanCurrentDirectory(tif);
    return tif;
}

TIFF* openQFile(QFileDevice* file, const char* name, const char* mode)
{
    if (!file || !file->isOpen())
        return nullptr;
    RawProcs p;
    p.read = [file](void* b, int64_t n) -> int64_t { return file->read(static_cast<char*>(b), n); };
    p.write = [file](const void* b, int64_t n) -> int64_t { return file->write(static_cast<const char*>(b), n); };
    p.seek = [file](int64_t off, int whence) -> int64_t {
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->pos() : file->size();
        int64_t target = base + off;
        if (target < 0)
            return -1;
        if (target > file->size() && file->openMode() & QIODevice::WriteOnly) {
            // Seeking past the end of a file being written: the gap reads as zeros.
            if (!file->resize(target))
                return -1;
        }
        return file->seek(target) ? target : -1;
    };
    p.size = [file]() -> int64_t { return file->size(); };
    p.close = []() { return 0; };
    return open(std::move(p), name, mode);
}

TIFF* openPath(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    QIODevice::OpenMode om;
    switch (mode[0]) {
    case 'r':
        om = QIODevice::ReadOnly;
        break;
    case 'w':
        om = QIODevice::ReadWrite | QIODevice::Truncate;
        break;
    case 'a':
        om = QIODevice::ReadWrite;
        break;
    default:
        return nullptr;
    }
    QFile* file = new QFile(QString::fromLocal8Bit(path));
    if (!file->open(om)) {
        delete file;
        return nullptr;
    }
    RawProcs p;
    p.read = [file](void* b, int64_t n) -> int64_t { return file->read(static_cast<char*>(b), n); };
    p.write = [file](const void* b, int64_t n) -> int64_t { return file->write(static_cast<const char*>(b), n); };
    p.seek = [file](int64_t off, int whence) -> int64_t {
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->pos() : file->size();
        int64_t target = base + off;
        if (target < 0)
            return -1;
        if (target > file->size() && (file->openMode() & QIODevice::WriteOnly) && !file->resize(target))
            return -1;
        return file->seek(target) ? target : -1;
    };
    p.size = [file]() -> int64_t { return file->size(); };
    p.close = [file]() {
        delete file;
        return 0;
    };
    TIFF* tif = open(std::move(p), path, mode);
    if (!tif)
        delete file;
    return tif;
}

HandleData* data(TIFF* tif)
{
    if (!tif || TIFFGetReadProc(tif) != readProc)
        return nullptr;
    return &clientOf(TIFFClientdata(tif))->d;
}

void scanCurrentDirectory(TIFF* tif)
{
    HandleData* d = data(tif);
    if (!d)
        return;
    d->makerDataOffset = 0;
    d->rw2DataOffset = 0;
    if (TIFFIsBigTIFF(tif) || !d->raw.read || !d->raw.seek)
        return;
    const uint64_t dirOffset = TIFFCurrentDirOffset(tif);
    if (dirOffset == 0)
        return;
    const int64_t saved = d->raw.seek(0, SEEK_CUR);
    auto u16 = [d](const unsigned char* p) { return d->bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[0] | p[1] << 8); };
    auto u32 = [d](const unsigned char* p) {
        return d->bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                            : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    struct RationalEntry {
        uint16_t tag;
        uint32_t count;
        uint32_t offset;
    };
    std::vector<RationalEntry> rationalEntries;
    unsigned char countBytes[2];
    if (d->raw.seek(int64_t(dirOffset) + d->startOffset, SEEK_SET) >= 0 && d->raw.read(countBytes, 2) == 2) {
        const unsigned count = u16(countBytes);
        for (unsigned i = 0; i < count && i < 4096; ++i) {
            unsigned char e[12];
            if (d->raw.read(e, 12) != 12)
                break;
            const uint16_t tag = u16(e), type = u16(e + 2);
            if (tag == 37500)
                d->makerDataOffset = u32(e + 8);
            else if (tag == 280 && type != TIFF_SHORT)
                d->rw2DataOffset = u32(e + 8);
            if ((type == TIFF_RATIONAL || type == TIFF_SRATIONAL) && u32(e + 4) > 0)
                rationalEntries.push_back({tag, u32(e + 4), u32(e + 8)});
        }
    }
    // The exact pairs of every rational entry of this directory, in host order: the codec itself
    // only gives their quotients. Sizes are bounded by what the file holds.
    const int64_t fileSize = d->raw.size ? d->raw.size() : 0;
    for (const RationalEntry& r : rationalEntries) {
        const int64_t at = int64_t(r.offset) + d->startOffset;
        const int64_t bytes = int64_t(r.count) * 8;
        if (at < 0 || bytes > fileSize - at || d->raw.seek(at, SEEK_SET) < 0)
            continue;
        QByteArray pairs(int(bytes), Qt::Uninitialized);
        if (d->raw.read(pairs.data(), bytes) != bytes)
            continue;
        for (int k = 0; k < pairs.size(); k += 4) {
            const uint32_t v = u32(reinterpret_cast<const unsigned char*>(pairs.constData()) + k);
            std::memcpy(pairs.data() + k, &v, 4);
        }
        d->rationals[r.tag] = pairs;
    }
    if (saved >= 0)
        d->raw.seek(saved, SEEK_SET);
}

int typeShift(TIFF* tif, int type)
{
    HandleData* d = data(tif);
    if (!d || !d->bigEndian)
        return 0;
    switch (type) {
    case TIFF_BYTE:
    case TIFF_ASCII:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
        return 24;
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
