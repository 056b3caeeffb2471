/*
 * Keeps the summed estimates of the running saves within a fixed budget and blocks callers that do
 * not fit. A caller takes a figure from estimatePeak(), passes it to enter(), and gives the same
 * figure back through leave() once, only if enter() returned true. One mutex guards the totals,
 * and one condition variable wakes the waiters.
 */
#include "SaveAdmission.h"

#include <QImageReader>

#include <chrono>

#include <unistd.h>

SaveAdmission::SaveAdmission(quint64 budgetBytes) : m_budget(budgetBytes) {}

bool SaveAdmission::enter(quint64 bytes, const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // Asked before the room is looked at, so a cancelled caller is turned away even when it
        // would fit. It runs with m_lock held and must not call back into this gate.
        if (giveUp && giveUp())
            return false;
        if (m_count == 0 || m_inside + bytes <= m_budget) {
            m_inside += bytes;
            ++m_count;
            return true;
        }
        ++m_waiting;
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
        --m_waiting;
    }
}

void SaveAdmission::leave(quint64 bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_inside -= qMin(bytes, m_inside);
        if (m_count > 0)
            --m_count;
    }
    m_changed.notify_all();
}

void SaveAdmission::wake() { m_changed.notify_all(); }

quint64 SaveAdmission::inside() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_inside;
}

int SaveAdmission::waiting() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_waiting;
}

SaveAdmission& SaveAdmission::global()
{
    static SaveAdmission gate([] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        const quint64 memory = pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : quint64(8) << 30;
        const quint64 half = memory / 2;
        // With 16 GiB the budget is 8 - 2 = 6 GiB; with 4 GiB, half is 2 GiB, not above 4, so it
        // is 1 GiB.
        return half > 2 * kReservedBytes ? half - kReservedBytes : half / 2;
    }());
    return gate;
}

quint64 SaveAdmission::estimatePeak(const QString& path, QSize knownSize)
{
    QImageReader reader(path);
    QSize size = reader.size();
    // 16-bit photos are saved with 16 bits a sample throughout.
    const QImage::Format format = reader.imageFormat();
    const quint64 perPixel =
        format == QImage::Format_RGBA64 || format == QImage::Format_RGBX64 || format == QImage::Format_Grayscale16
            ? 2 * kBytesPerPixel
            : kBytesPerPixel;
    if (!size.isValid() || size.isEmpty())
        size = knownSize;
    const quint64 pixels = size.isValid() && !size.isEmpty() ? quint64(size.width()) * quint64(size.height())
                                                             : quint64(50) * 1000 * 1000;
    return pixels * perPixel;
}
