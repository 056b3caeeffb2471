#pragma once
// The raw statistics of one version: minimum, maximum, median and average of the raw samples of
// each colour of the 2 x 2 filter cell, of both greens and of every sample, in a 6 x 4 table.

#include "Asset/Asset.h"
#include "Catalogue/DbID.h"

#include <QAbstractTableModel>
#include <QVector>

class QProgressDialog;
class VersionAsset;

class DSModel : public QAbstractTableModel
{
public:
    enum Row { R1 = 0, G1, G2, B1, GStar, ALL, kRows };
    enum Column { Min = 0, Max, Med, Avg, kColumns };

    // The part of the frame that is measured.
    struct Window
    {
        int left = 0, top = 0, width = 0, height = 0;
    };

    explicit DSModel(QObject* parent = nullptr);
    ~DSModel() override;

    void setVersion(AssetPtr<VersionAsset> version);
    const AssetPtr<VersionAsset>& version() const { return m_version; }

    // One row from one sample set (the model's own copy, sorted here).
    void calculate(QVector<unsigned short> samples, int row);
    // Measures a version (a zero part in `version`: the model's own) and fills every row. False
    // when there is nothing to measure; the table is then unchanged.
    bool calculate(bool processCenter, DbID version, QProgressDialog* progress, int progressBase);

    int bitDepth() const { return m_bits; }
    void setBitDepth(int bits) { m_bits = bits; }
    unsigned short value(int row, int column) const { return m_stats[row][column]; }

    static Window window(int rawWidth, int rawHeight, bool processCenter);
    // The six sample sets of the window over raw samples rows one after another; (gx, gy) is
    // the green that shares its row with red.
    static QVector<QVector<unsigned short>> gather(const unsigned short* raw, qint64 count, int rawWidth,
                                                   const Window& w, int gx, int gy);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    AssetPtr<VersionAsset> m_version;
    unsigned short m_stats[kRows][kColumns] = {};
    int m_bits = 12;
};
