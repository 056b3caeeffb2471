/*
 * Keeps one logical array as separately allocated strips, filed in a map under the offset of their
 * first element. Copies share the strip memory through a heap block holding a mutex and a count,
 * while each copy has its own map, cursor and lengths. The elements go away when the last holder
 * lets go, by destruction, assignment or a new allocation. Memory is obtained with calloc and
 * copied with memcpy, so no element constructors run and T has to be a plain data type.
 */
#pragma once
// A byte buffer kept in strips, shared between copies through a counted block. Only what the
// I/O assets need is here: sharing, allocation, releasing and copying out.

#include <QMap>
#include <QMutex>

#include <cstdlib>
#include <cstring>

template <class T>
class TBufferedPointer
{
public:
    struct Strip
    {
        T* data = nullptr;
        qint64 length = 0;
    };
    struct Block
    {
        // Starts at one for the pointer that allocated the block; share() raises it and deref()
        // lowers it, both under the mutex.
        int refs = 1;
        QMutex mutex;
    };

    TBufferedPointer() = default;
    TBufferedPointer(const TBufferedPointer& o) { share(o); }
    TBufferedPointer& operator=(const TBufferedPointer& o)
    {
        // Self-assignment has to be skipped: deref() could free the strips that share() would then
        // copy.
        if (this != &o) {
            deref();
            share(o);
        }
        return *this;
    }
    ~TBufferedPointer() { deref(); }

    // Strips of `stripLength` elements (rounded down to the alignment) holding `length` in all.
    void allocate(qint64 length, qint64 stripLength, qint64 alignment = 0)
    {
        deref();
        m_alignment = alignment;
        // With length 10, stripLength 4 and no alignment the strips start at 0, 4 and 8 and hold
        // 4, 4 and 2 elements. Alignment 3 rounds the strip down to 3; alignment 8 would round it
        // to 0, so the unrounded 4 is used, which also keeps the loop below advancing.
        m_stripLength = alignment > 0 ? (stripLength / alignment) * alignment : stripLength;
        if (m_stripLength <= 0)
            m_stripLength = stripLength > 0 ? stripLength : 1;
        m_length = length;
        m_block = new Block;
        for (qint64 off = 0; off < length; off += m_stripLength) {
            Strip s;
            s.length = qMin(m_stripLength, length - off);
            s.data = static_cast<T*>(std::calloc(size_t(s.length), sizeof(T)));
            m_strips.insert(off, s);
        }
        rewind();
    }

    // Releases this pointer's share; the last share frees the strips.
    void deref()
    {
        if (!m_block)
            return;
        Block* b = m_block;
        bool last;
        {
            QMutexLocker lock(&b->mutex);
            last = --b->refs == 0;
            // Freeing walks m_strips, so it has to come before the map is cleared.
            if (last)
                doDealloc();
            m_block = nullptr;
            m_strips.clear();
            m_cursorStrip = -1;
            m_position = 0;
            m_length = 0;
            m_stripLength = 0;
        }
        // The block holds the mutex, so it is deleted only after the locker's scope has ended.
        if (last)
            delete b;
    }

    // Copies `count` elements from the cursor onward; returns `buffer`.
    T* copyTo(T* buffer, unsigned long count) const
    {
        if (!buffer)
            return buffer;
        auto it = m_strips.constFind(m_cursorStrip);
        qint64 pos = m_position;
        unsigned long done = 0;
        while (done < count && it != m_strips.constEnd() && it.value().data) {
            qint64 avail = it.value().length - pos;
            qint64 n = qMin<qint64>(avail, qint64(count - done));
            if (n > 0) {
                std::memcpy(buffer + done, it.value().data + pos, size_t(n) * sizeof(T));
                done += static_cast<unsigned long>(n);
            }
            ++it;
            pos = 0;
        }
        return buffer;
    }

    void rewind()
    {
        m_cursorStrip = m_strips.isEmpty() ? -1 : m_strips.firstKey();
        m_position = 0;
    }
    qint64 length() const { return m_length; }
    qint64 stripLength() const { return m_stripLength; }
    bool isShared() const { return m_block != nullptr; }
    // Elements written through a strip's data are seen by every copy; entries added to or removed
    // from the map change this copy alone.
    QMap<qint64, Strip>& strips() { return m_strips; }
    int shareCount() const
    {
        if (!m_block)
            return 0;
        QMutexLocker lock(&m_block->mutex);
        return m_block->refs;
    }

private:
    void share(const TBufferedPointer& o)
    {
        if (o.m_block) {
            QMutexLocker lock(&o.m_block->mutex);
            ++o.m_block->refs;
        }
        m_block = o.m_block;
        m_strips = o.m_strips;
        m_cursorStrip = o.m_cursorStrip;
        m_position = o.m_position;
        m_length = o.m_length;
        m_stripLength = o.m_stripLength;
        m_alignment = o.m_alignment;
    }
    void doDealloc()
    {
        for (const Strip& s : qAsConst(m_strips))
            std::free(s.data);
    }

    QMap<qint64, Strip> m_strips;
    qint64 m_cursorStrip = -1;
    qint64 m_position = 0;
    Block* m_block = nullptr;
    qint64 m_length = 0;
    qint64 m_stripLength = 0;
    qint64 m_alignment = 0;
};
