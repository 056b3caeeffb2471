/*
 * Sends each reading step either to the DNG route or to the Pentax base class, depending on the
 * suffix of the engine's current file name. The choice is made afresh in every call and no result
 * of it is stored. Steps of one file therefore stay on one route only while the engine's file name
 * keeps its suffix.
 */
#include "cameras/PefReader.h"

#include "CameraReader/ICameraReaderEngine.h"

#include <QFileInfo>

PefReader::PefReader(ICameraReaderEngine* engine) : PentaxReader(engine), m_route(engine, "PefReader") {}

// False without an engine, which leaves the Pentax steps in charge; the comparison ignores case,
// so "A.DNG" counts.
bool PefReader::isDng() const
{
    return engine() && QFileInfo(QString(engine()->fileName())).suffix().compare(QLatin1String("dng"), Qt::CaseInsensitive) == 0;
}

int PefReader::parseMaker(ICameraImageExifList* list)
{
    return isDng() ? m_route.parseMaker(list) : PentaxReader::parseMaker(list);
}

int PefReader::setupFromExif(ICameraImageExifList* list)
{
    return isDng() ? m_route.setupFromExif(list) : PentaxReader::setupFromExif(list);
}

int PefReader::extractRawData(IMemoryBufferPtr<unsigned char>& raw)
{
    return isDng() ? m_route.extractRawData(raw) : PentaxReader::extractRawData(raw);
}

int PefReader::decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                                 const ICancellationSource& cancel)
{
    return isDng() ? m_route.decompressRawData(out, raw, bits, cancel)
                   : PentaxReader::decompressRawData(out, raw, bits, cancel);
}

int PefReader::runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic)
{
    return isDng() ? m_route.runDemosaic(tile, mosaic) : PentaxReader::runDemosaic(tile, mosaic);
}

int PefReader::getCameraProfileNew(int iso, QString& name)
{
    // The DNG route takes no ISO, so the value matters only to the Pentax branch.
    return isDng() ? m_route.getCameraProfileNew(name) : PentaxReader::getCameraProfileNew(iso, name);
}

// For a DNG this and the three white balance methods below return -1 and leave their output
// arguments unwritten.
int PefReader::getOWB(float& r, float& g, float& b) { return isDng() ? -1 : PentaxReader::getOWB(r, g, b); }

int PefReader::getWB(float& r, float& g, float& b, int mode)
{
    return isDng() ? -1 : PentaxReader::getWB(r, g, b, mode);
}

int PefReader::getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b)
{
    return isDng() ? -1 : PentaxReader::getWBForTemperature(kelvin, tint, r, g, b);
}

int PefReader::calcTemp(float r, float g, float b, int* temp, int* tint)
{
    return isDng() ? -1 : PentaxReader::calcTemp(r, g, b, temp, tint);
}
