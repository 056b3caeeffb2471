// How many full-size saves run at once. Each save holds its photo several times over at full size
// (decoded, working copy, output), so a batch of large photos started all at once outgrows the
// machine's memory; and a save that has begun cannot be stopped, so the fewer begun, the more a
// Cancel stops. Saves enter while their estimated peak fits the budget; one is always let in,
// however large, so that every photo can be saved.
#pragma once

#include <QSize>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

class SaveAdmission {
public:
    explicit SaveAdmission(quint64 budgetBytes);

    // Waits until `bytes` fit beside the saves inside, or until `giveUp` answers true (asked
    // again whenever wake() is called and at least every 100 ms). True when let in.
    bool enter(quint64 bytes, const std::function<bool()>& giveUp);
    void leave(quint64 bytes);
    // Makes waiting saves ask `giveUp` again at once (a Cancel).
    void wake();

    quint64 budget() const { return m_budget; }
    quint64 inside() const;
    // How many callers wait in enter() for room (tests wait on it).
    int waiting() const;

    // The process's gate: half of the machine's memory, less what the rest of the application
    // is given (kReservedBytes).
    static SaveAdmission& global();
    static constexpr quint64 kReservedBytes = quint64(2) << 30;

    // The estimated peak memory of one save of the photo at `path`: its pixels from the file's
    // header (or `knownSize` when the header says nothing, as for raw files, or a 50-megapixel
    // guess), times what a save holds of each pixel.
    static quint64 estimatePeak(const QString& path, QSize knownSize);
    // Bytes a save holds per pixel at its peak, measured on 8-bit photos (24 MP peaked near 590 MiB).
    static constexpr quint64 kBytesPerPixel = 26;

private:
    const quint64 m_budget;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    quint64 m_inside = 0;
    int m_count = 0;
    int m_waiting = 0;
};
