/*
 * Decodes a version's raw data afresh, sorts the samples by their place in the 2 x 2 filter cell
 * and serves four statistics for each of six rows as a table. The calculate that takes a DbID
 * drives the rest: window picks the area, gather splits it into sample sets, and the other
 * calculate reduces one set to one row of m_stats. m_bits has to be set before the rows are
 * computed, because it decides how far the results are shifted.
 */
#include "UI/Devel/DSModel.h"

#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/RawDataAsset.h"
#include "Asset/UnCompressedRawDataAsset.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <vector>

namespace {
// Indexed by Column, as kRowLabels is by Row, so the order must follow the enums. The macro only
// marks the text; headerData translates it.
const char* const kColumnLabels[] = {QT_TRANSLATE_NOOP("QObject", "Min"), QT_TRANSLATE_NOOP("QObject", "Max"),
                                     QT_TRANSLATE_NOOP("QObject", "Med"), QT_TRANSLATE_NOOP("QObject", "Avg")};
const char* const kRowLabels[] = {"R1", "G1", "G2", "B1", "G*", "ALL"};
} // namespace

DSModel::DSModel(QObject* parent) : QAbstractTableModel(parent) {}

DSModel::~DSModel() = default;

void DSModel::setVersion(AssetPtr<VersionAsset> version) { m_version = version; }

void DSModel::calculate(QVector<unsigned short> samples, int row)
{
    if (row < 0 || row >= kRows)
        return;
    unsigned short* out = m_stats[row];
    // A row that gathered nothing shows zeros rather than dividing by its count.
    if (samples.isEmpty()) {
        std::fill(out, out + kColumns, 0);
        return;
    }
    unsigned short lo = samples[0], hi = samples[0];
    // 64 bits wide, because about 65,000 full-scale samples are enough to overflow 32 bits.
    quint64 sum = 0;
    for (unsigned short v : samples) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    const quint64 average = sum / quint64(samples.size());
    std::sort(samples.begin(), samples.end());
    // An even count takes the upper of the two middle samples: 10, 20, 30, 40 gives 30.
    const unsigned short median = samples[samples.size() / 2];
    // Depths above 14 bits are shown as they are: no negative shift.
    const int shift = std::max(0, 14 - m_bits);
    // At 12 bits the shift is 2, so 4000 is shown as 1000; at 14 bits it stays 4000.
    out[Min] = (unsigned short)(lo >> shift);
    out[Max] = (unsigned short)(hi >> shift);
    out[Med] = (unsigned short)(median >> shift);
    out[Avg] = (unsigned short)(average >> shift);
}

// The centred window has multiples of 4 throughout, so it starts on a whole filter cell, as gather
// needs. A 6022 x 4024 frame gives left and top 3011 - 1505 = 1506, rounded down to 1504, width
// 1505 rounded up to 1508 and height 1006 rounded up to 1008.
DSModel::Window DSModel::window(int rawWidth, int rawHeight, bool processCenter)
{
    Window w;
    if (!processCenter) {
        w.width = rawWidth;
        w.height = rawHeight;
        return w;
    }
    // The top row too is derived from the width.
    w.left = w.top = (rawWidth / 2 - rawWidth / 4) & ~3;
    w.width = (rawWidth / 4 + 3) & ~3;
    w.height = (rawHeight / 4 + 3) & ~3;
    return w;
}

// gx and gy are 0 or 1, and p and q are the opposite column and row. With gx = 1 and gy = 0, even
// rows hold red then G1, odd rows G2 then blue. The window must start at even coordinates, since
// take counts from its corner while the GStar loop tests the parity of y itself.
QVector<QVector<unsigned short>> DSModel::gather(const unsigned short* raw, qint64 count, int rawWidth,
                                                 const Window& w, int gx, int gy)
{
    QVector<QVector<unsigned short>> sets(kRows);
    if (!raw || count <= 0)
        return sets;
    const int p = gx == 0 ? 1 : 0;
    const int q = gy == 0 ? 1 : 0;
    auto sample = [&](int x, int y) {
        const qint64 i = qint64(y) * rawWidth + x;
        // An index past the data repeats the last sample, so a window that reaches beyond the
        // buffer still reads inside it. count is at least 1 here.
        return raw[i < count ? i : count - 1];
    };
    auto take = [&](QVector<unsigned short>& set, int firstRow, int rowStep, int firstColumn) {
        for (int y = w.top + firstRow; y < w.top + w.height; y += rowStep)
            for (int x = w.left + firstColumn; x < w.left + w.width; x += 2)
                set.append(sample(x, y));
    };
    for (QVector<unsigned short>& s : sets)
        s.reserve(int((qint64(w.width) * w.height) / 4 + 8));
    take(sets[R1], gy, 2, p);
    take(sets[G1], gy, 2, gx);
    take(sets[G2], q, 2, p);
    take(sets[B1], q, 2, gx);
    for (int y = w.top; y < w.top + w.height; ++y) {
        const int first = (y % 2 == gy) ? gx : p;
        for (int x = w.left + first; x < w.left + w.width; x += 2)
            sets[GStar].append(sample(x, y));
    }
    sets[ALL].reserve(w.width * w.height);
    for (int y = w.top; y < w.top + w.height; ++y)
        for (int x = w.left; x < w.left + w.width; ++x)
            sets[ALL].append(sample(x, y));
    return sets;
}

bool DSModel::calculate(bool processCenter, DbID id, QProgressDialog* progress, int progressBase)
{
    AssetPtr<VersionAsset> version = m_version;
    if (id.db != 0 && id.id != 0)
        version = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    // Nothing measured without a version (Calculate before any hot version, an unknown id).
    if (version.isNull())
        return false;
    // Each asset is reached through the one before it, which is waited for first. A failure in
    // this chain returns before m_stats changes.
    AutoUser user;
    if (version->waitBlock(user) != 0)
        return false;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull() || master->waitBlock(user) != 0)
        return false;
    AssetPtr<CameraReaderAsset> readerAsset = master->cameraReaderAsset();
    if (readerAsset.isNull() || readerAsset->waitBlock(user) != 0 || !readerAsset->cameraReader())
        return false;
    CameraReader* reader = readerAsset->cameraReader();

    AssetPtr<UnCompressedRawDataAsset> decoded = master->unCompressedRawDataAsset();
    AssetPtr<RawDataAsset> rawData = master->rawDataAsset();
    if (decoded.isNull())
        return false;
    // Decoded afresh with the current raw-processing flags.
    decoded->invalidate();
    if (!rawData.isNull())
        rawData->invalidate();
    bool ok = false;
    {
        // Lives in its own block so that it is destroyed before the samples are invalidated below.
        AutoUser rawUser;
        if (decoded->waitBlock(rawUser) == 0 && decoded->samples.size() > 0) {
            m_bits = decoded->bitsPerSample;
            const int W = reader->rawWidth(), H = reader->rawHeight();
            const qint64 count = qint64(decoded->samples.size());
            std::vector<unsigned short> raw(static_cast<size_t>(count));
            decoded->samples.copyTo(raw.data(), (unsigned long)count);
            const QVector<QVector<unsigned short>> sets =
                gather(raw.data(), count, W, window(W, H, processCenter), reader->grx(), reader->gry());
            for (int row = 0; row < kRows; ++row) {
                calculate(sets[row], row);
                // A version takes five steps, as ALL adds none: a base of 5 runs from 6 to 10.
                if (progress && row < ALL)
                    progress->setValue(progressBase + row + 1);
            }
            ok = true;
        }
    }
    // The next use decodes afresh and the memory goes now.
    decoded->invalidate();
    if (!rawData.isNull())
        rawData->invalidate();
    // The rows were rewritten without any signal, so the reset makes attached views read the cells
    // again.
    beginResetModel();
    endResetModel();
    return ok;
}

// A cell has no children, so a valid parent has no rows; columnCount follows the same rule.
int DSModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kRows; }

int DSModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant DSModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= kRows || index.column() >= kColumns)
        return QVariant();
    return int(m_stats[index.row()][index.column()]);
}

QVariant DSModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < kColumns ? QVariant(QCoreApplication::translate("QObject", kColumnLabels[section])) : QVariant();
    return section < kRows ? QVariant(QString::fromLatin1(kRowLabels[section])) : QVariant();
}
