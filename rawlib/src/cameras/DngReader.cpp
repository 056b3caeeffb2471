/*
 * Converts between white balance and multipliers, finds a model's subtype and judges whether a DNG
 * can be developed, leaving the reading steps to m_route. The conversions work from the matrices
 * of the layout m_route loads, so they give -1 for a refused file. refusal() needs no reader: it
 * opens the path itself and goes from layout to structure to a full lossless JPEG decode, stopping
 * at the first reason found. The subtype map is shared by all readers and filled once.
 */
#include "cameras/DngReader.h"
#include "cameras/ImageDataCheck.h"
#include "lmv/RegularQFile.h"

#include "CameraReader/ICameraReaderEngine.h"
#include "cameras/CameraProfileBuilder.h"
#include "cameras/CameraTableRow.h"
#include "cameras/DngLayout.h"
#include "cameras/CheckedTiff.h"
#include "cameras/RawExtents.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <mutex>

namespace {
const CameraTableRow kCameras[] = {
#include "cameras/tables/DngCameras.inc"
};

// A row whose model is null is passed over when the map is filled.
struct DngSubType
{
    const char* model;
    const char* subType;
};
const DngSubType kSubTypes[] = {
#include "cameras/tables/DngSubTypes.inc"
};

// Held in a function so that it exists on first use, whatever the order of static set-up. Only
// initSubTypesMap() writes to it.
QHash<QString, QString>& subTypesMap()
{
    static QHash<QString, QString> map;
    return map;
}
std::once_flag s_subTypesOnce;
} // namespace

DngReader::DngReader(ICameraReaderEngine* engine) : m_engine(engine), m_route(engine, "DngReader") {}

const CameraTableRow* DngReader::builtinCameras() { return kCameras; }

namespace {

CameraProfileBuilder::Input matricesOf(const DngLayout& l)
{
    CameraProfileBuilder::Input input;
    input.colorMatrix1 = l.colorMatrix1;
    input.colorMatrix2 = l.colorMatrix2;
    input.illuminant1 = l.illuminant1;
    input.illuminant2 = l.illuminant2;
    return input;
}

} // namespace

int DngReader::getWB(float& r, float& g, float& b, int mode)
{
    const int kelvin = CameraProfileBuilder::presetTemperature(mode);
    return kelvin > 0 ? getWBForTemperature(kelvin, 0, r, g, b) : -1;
}

int DngReader::getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b)
{
    // The temperature is tested first, so a bad one does not cause the file to be read.
    if (kelvin <= 0 || !m_route.load())
        return -1;
    return CameraProfileBuilder::multipliersForTemperature(matricesOf(m_route.layout()), kelvin, tint, r, g, b) ? 1 : -1;
}

int DngReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    // The negated tests refuse NaN as well as zero. Results are cut towards zero, not rounded:
    // 5503.7 becomes 5503 and a tint of -3.6 becomes -3.
    double T = 0, t = 0;
    if (!(r > 0) || !(g > 0) || !(b > 0) || !m_route.load() ||
        !CameraProfileBuilder::temperatureOfMultipliers(matricesOf(m_route.layout()), r, g, b, T, t))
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

const CameraTableRow* DngReader::cameras() const { return kCameras; }

void DngReader::initSubTypesMap()
{
    std::call_once(s_subTypesOnce, [] {
        QHash<QString, QString>& map = subTypesMap();
        // Keys are simplified here and again at lookup, so stray or doubled spaces do not matter,
        // though case does. Of two rows with one model, the later stays.
        for (const DngSubType& entry : kSubTypes)
            if (entry.model)
                map.insert(QString::fromLatin1(entry.model).simplified(), QString::fromLatin1(entry.subType));
    });
}

void DngReader::initDngSubType(QString const& model)
{
    initSubTypesMap();
    m_subType = subTypesMap().value(model.simplified(), QStringLiteral("kUnknown"));
    setCameraSubType(m_subType);
}

// The file's directories (the main chain, the sub-directories and the EXIF directory) each reached
// once, and the raw image's pieces clear of them, of the header and of the data their entries hold
// (see RawExtents.h). The layout reader has judged each directory it reads; one this walk cannot
// read ends its branch.
QString DngReader::structureDamage(const QString& path, const DngLayout& layout)
{
    CheckedTiff tiff(path);
    if (!tiff.open())
        return QString();
    // The first extent is the 8-byte TIFF header; tag 0 marks extents that belong to no entry.
    std::vector<rawextents::Extent> extents{{0, 8, 0}};
    QVector<uint64_t> pending{tiff.firstIfd()};
    QSet<uint64_t> seen;
    const int kMaxDirectories = 4096;
    while (!pending.isEmpty() && seen.size() < kMaxDirectories) {
        const uint64_t at = pending.takeLast();
        if (at == 0)
            continue;
        // Two pointers to one directory count as a loop, even if neither lies inside it.
        if (seen.contains(at))
            return rawextents::loop(at);
        seen.insert(at);
        QList<CheckedTiff::Entry> entries;
        if (!tiff.directory(at, tiff.size(), entries, true))
            continue;
        // The count is read from the directory itself, because `entries` leaves out those of
        // unknown type, which still take up room.
        uint16_t held = 0;
        if (!tiff.entryCount(at, held))
            continue;
        // Two bytes of count, 12 per entry and 4 for the next offset: 10 entries at offset 8 end
        // at 134.
        extents.push_back({at, at + 2 + uint64_t(held) * 12 + 4, 0});
        for (const CheckedTiff::Entry& e : entries) {
            // Values of up to 4 bytes sit inside the entry. The subtraction avoids a sum that
            // could wrap for a huge offset.
            if (e.length > 4 && e.valueOffset <= tiff.size() && e.length <= tiff.size() - e.valueOffset)
                extents.push_back({e.valueOffset, e.valueOffset + e.length, e.tag});
            QList<uint64_t> pointers;
            // Tag 330 lists sub-directories, of which the first 16 are followed; tag 34665 points
            // to the EXIF directory.
            if (e.tag == 330 && tiff.numbers(e, pointers))
                for (int k = 0; k < pointers.size() && k < 16; ++k)
                    pending.append(pointers[k]);
            if (e.tag == 34665)
                pending.append(tiff.firstLong(e));
        }
        uint64_t next = 0;
        if (tiff.nextDirectory(at, held, next))
            pending.append(next);
    }
    std::vector<rawextents::Piece> pieces;
    for (const DngPiece& p : layout.pieces)
        pieces.push_back({p.offset, p.length});
    return rawextents::overlap(pieces, layout.tiled, extents);
}

QString DngReader::refusal(const QString& path)
{
    QFile file(path);
    if (!lmv::openRegular(file))
        return QStringLiteral("the file cannot be opened");
    DngLayout layout;
    QString error;
    // The layout has to be read first, since both later checks take their pieces from it.
    if (!DngLayoutReader::read(file, layout, error))
        return error;
    const QString damage = DngReader::structureDamage(path, layout);
    if (!damage.isEmpty())
        return damage;
    // Data that lies within the file may still not decode: lossless JPEG is decoded whole.
    return ImageDataCheck::losslessJpegRefusal(file, layout);
}
