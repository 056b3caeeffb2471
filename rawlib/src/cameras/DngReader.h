#pragma once
// DNG files: the DNG camera table, the map from DNG model names to camera subtypes, and the
// reading steps of the file's CFA raw image (DngRawRoute).

#include "CameraReader/CameraReaderPlugin.h"
#include "cameras/DngRawRoute.h"

#include <QString>

struct CameraTableRow;

struct DngLayout;

class DngReader : public CameraReaderPlugin
{
public:
    explicit DngReader(ICameraReaderEngine* engine);
    static const CameraTableRow* builtinCameras();
    const CameraTableRow* cameras() const override;

    // Fills the model-to-subtype map on the first call; later calls do nothing.
    static void initSubTypesMap();
    // The subtype the map pairs with `model`, else "kUnknown".
    void initDngSubType(QString const& model);
    void initCameraSubType(const QString& model) override { initDngSubType(model); }
    const QString& subType() const { return m_subType; }

    int parseMaker(ICameraImageExifList* list) override { return m_route.parseMaker(list); }
    int setupFromExif(ICameraImageExifList* list) override { return m_route.setupFromExif(list); }
    int extractRawData(IMemoryBufferPtr<unsigned char>& raw) override { return m_route.extractRawData(raw); }
    int decompressRawData(IMemoryBufferPtr<unsigned short>& out, IMemoryBufferPtr<unsigned char>& raw, int* bits,
                          const ICancellationSource& cancel) override
    {
        return m_route.decompressRawData(out, raw, bits, cancel);
    }
    int runDemosaic(ICameraImageTile* tile, ICameraImage* mosaic) override { return m_route.runDemosaic(tile, mosaic); }
    int getCameraProfileNew(int, QString& name) override { return m_route.getCameraProfileNew(name); }
    int getExposureBias(double& bias) override { return m_route.getExposureBias(bias); }
    // The multipliers of a white-balance preset from the file's own colour matrices: the
    // camera's neutral for the preset's light.
    int getWB(float& r, float& g, float& b, int mode) override;
    // The same for any temperature and tint, and its inverse: the white whose neutral the
    // multipliers make, as temperature and tint.
    int getWBForTemperature(int kelvin, int tint, float& r, float& g, float& b) override;
    int calcTemp(float r, float g, float b, int* temp, int* tint) override;
    // Why the file was refused, empty while it reads.
    QString errorText() const { return m_route.errorText(); }
    // Why the DNG at `path` cannot be developed, in one line; empty when it can.
    static QString refusal(const QString& path);
    // Why the structure of the DNG at `path`, whose layout was read, is damaged (a directory
    // reached twice, the raw image's pieces over its directories or their data); empty when whole.
    static QString structureDamage(const QString& path, const DngLayout& layout);

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    ICameraReaderEngine* m_engine;
    QString m_subType;
    DngRawRoute m_route;
};
