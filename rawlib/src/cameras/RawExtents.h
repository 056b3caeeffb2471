#pragma once
// The bytes of a raw container's own structure (its header, its directories and the data its
// entries hold outside them), which the raw image's pieces must not share: a strip whose offset
// lies (into a directory, or a few bytes early into what precedes it) or whose byte count lies
// (running on over what follows) would have those bytes taken as raw data.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rawextents {

struct Extent
{
    uint64_t from, to;
    unsigned tag; // the entry's; 0 for a directory or the header
};

struct Piece
{
    uint64_t offset, bytes;
};

// Empty when every piece is clear of every extent; else the line that names the first overlap.
inline QString overlap(const std::vector<Piece>& pieces, bool tiled, std::vector<Extent> extents)
{
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.from < b.from; });
    // The furthest end of the extents up to each one: an overlap with any that starts before a
    // piece's end shows in it.
    std::vector<uint64_t> reach(extents.size());
    for (size_t i = 0; i < extents.size(); ++i)
        reach[i] = std::max(extents[i].to, i ? reach[i - 1] : 0);
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (p.bytes == 0)
            continue;
        const size_t before = size_t(std::lower_bound(extents.begin(), extents.end(), p.offset + p.bytes,
                                                      [](const Extent& e, uint64_t end) { return e.from < end; }) -
                                     extents.begin());
        if (before == 0 || reach[before - 1] <= p.offset)
            continue;
        // The first of them it meets.
        size_t i = 0;
        while (extents[i].to <= p.offset)
            ++i;
        const Extent& e = extents[i];
        return QStringLiteral("its %1 %2 (%3 bytes at offset %4) overlaps %5 (its offset or byte count does not match)")
            .arg(QLatin1String(tiled ? "tile" : "strip"), QString::number(k), QString::number(p.bytes),
                 QString::number(p.offset),
                 e.from == 0 && e.tag == 0 ? QStringLiteral("its header")
                 : e.tag == 0             ? QStringLiteral("its directory at offset %1").arg(e.from)
                                          : QStringLiteral("the data of its tag %1 at offset %2").arg(e.tag).arg(e.from));
    }
    return QString();
}

// The line for a directory reached a second time.
inline QString loop(uint64_t at)
{
    return QStringLiteral("its directories form a loop (the directory at offset %1 is reached twice)").arg(at);
}

} // namespace rawextents
