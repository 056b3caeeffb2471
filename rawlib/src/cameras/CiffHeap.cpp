/*
 * Walks the nested heaps of a CRW file held in memory. header() settles the byte order and where
 * the root heap starts, and Heap::find() then descends from there through the directories until a
 * record of the wanted type turns up. directoryInside() tests the root directory's place alone,
 * while makeAndModel() loads the whole file and searches it for the names.
 */
#include "cameras/CiffHeap.h"
#include "lmv/RegularQFile.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <cstring>

namespace {

// The root heap is depth 0, so nine levels are searched at most. The limit also ends the recursion
// when a record names its own heap as its data.
const int kMaxDepth = 8;            // heaps within heaps
const unsigned kMaxRecords = 1024;  // records of one directory
const uint16_t kMakeModel = 0x080a; // two texts: the make, then the model

struct Heap
{
    const unsigned char* p = nullptr;
    uint64_t size = 0;
    bool little = true;

    unsigned u16(uint64_t at) const
    {
        return little ? unsigned(p[at]) | unsigned(p[at + 1]) << 8 : unsigned(p[at]) << 8 | p[at + 1];
    }
    uint64_t u32(uint64_t at) const
    {
        return little ? uint64_t(u16(at)) | uint64_t(u16(at + 2)) << 16 : uint64_t(u16(at)) << 16 | u16(at + 2);
    }

    // The data of the first record of `type` in the heap [start, start + length) or below it.
    bool find(uint64_t start, uint64_t length, uint16_t type, int depth, QByteArray& data) const
    {
        // Six bytes are the least a heap can have: a two-byte record count and the four-byte
        // directory offset at its end.
        if (depth > kMaxDepth || length < 6 || start + length > size)
            return false;
        const uint64_t end = start + length;
        // Offsets count from the start of the heap that holds them: with start 26 and 1000 in the
        // last four bytes, the directory is at 1026.
        const uint64_t directory = start + u32(end - 4);
        if (directory < start || directory + 2 > end - 4)
            return false;
        const unsigned count = u16(directory);
        if (count > kMaxRecords || directory + 2 + uint64_t(count) * 10 > end - 4)
            return false;
        for (unsigned i = 0; i < count; ++i) {
            // A record takes ten bytes: type in two, length in four, offset in four.
            const uint64_t r = directory + 2 + uint64_t(i) * 10;
            const unsigned t = u16(r);
            // Bits 14 and 15: the data lie in the record itself.
            if (t & 0xc000)
                continue;
            const uint64_t len = u32(r + 2), off = u32(r + 6);
            // The order of the tests keeps the subtraction from wrapping. A record that fails is
            // passed over, so those after it can still match.
            if (off > length || len > length - off)
                continue;
            if (t == type) {
                data = QByteArray(reinterpret_cast<const char*>(p + start + off), int(len));
                return true;
            }
            // Bits 11 to 13 say 5 or 6: a heap.
            const unsigned kind = (t >> 11) & 7;
            // Type 0x300a gives kind 6 and is searched, while 0x080a gives 1 and is plain data.
            if ((kind == 5 || kind == 6) && find(start + off, len, type, depth + 1, data))
                return true;
        }
        return false;
    }
};

bool header(const unsigned char* p, uint64_t size, bool& little, uint64_t& headerLength)
{
    if (size < 14 || std::memcmp(p + 6, "HEAPCCDR", 8) != 0)
        return false;
    if (p[0] == 'I' && p[1] == 'I')
        little = true;
    else if (p[0] == 'M' && p[1] == 'M')
        little = false;
    else
        return false;
    Heap h{p, size, little};
    headerLength = h.u32(2);
    return headerLength >= 14 && headerLength < size;
}

} // namespace

bool CiffHeap::directoryInside(const unsigned char* p, uint64_t size, QString& why)
{
    bool little = true;
    uint64_t headerLength = 0;
    // Tested ahead of header(), whose false would otherwise make a file of another kind look like
    // a damaged heap.
    if (size < 14 || std::memcmp(p + 6, "HEAPCCDR", 8) != 0)
        return true;
    if (!header(p, size, little, headerLength)) {
        why = QStringLiteral("its heap's header is damaged");
        return false;
    }
    if (size - headerLength < 6) {
        why = QStringLiteral("its heap lies outside the file");
        return false;
    }
    const Heap heap{p, size, little};
    const uint64_t directory = headerLength + heap.u32(size - 4);
    if (directory < headerLength || directory + 2 > size - 4 ||
        directory + 2 + uint64_t(heap.u16(directory)) * 10 > size - 4) {
        why = QStringLiteral("its heap's directory lies outside the file");
        return false;
    }
    return true;
}

bool CiffHeap::makeAndModel(const QString& path, QString& make, QString& model)
{
    QFile file(path);
    if (!lmv::openRegular(file) || file.size() < 14 || file.size() > (qint64(1) << 31))
        return false;
    // Read, not mapped: a map of a file cut short while it is read kills the reader.
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return false;
    const uchar* mapped = reinterpret_cast<const uchar*>(bytes.constData());
    const uint64_t size = uint64_t(bytes.size());
    Heap heap{mapped, size, true};
    uint64_t headerLength = 0;
    QByteArray names;
    // header() sets heap.little and headerLength, so it has to succeed before find() reads
    // anything.
    const bool found = header(mapped, size, heap.little, headerLength) &&
                       heap.find(headerLength, size - headerLength, kMakeModel, 0, names);
    if (!found)
        return false;
    const int end = names.indexOf('\0');
    if (end <= 0)
        return false;
    make = QString::fromLatin1(names.left(end)).simplified();
    // For "AB\0CDE\0" end is 2 and modelEnd 6, so three characters are taken from position 3.
    // Without a second zero byte the rest is the model.
    const int modelEnd = names.indexOf('\0', end + 1);
    model = QString::fromLatin1(names.mid(end + 1, modelEnd < 0 ? -1 : modelEnd - end - 1)).simplified();
    return !make.isEmpty() && !model.isEmpty();
}
