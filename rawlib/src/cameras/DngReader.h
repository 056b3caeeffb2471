#pragma once
// DNG files: the DNG camera table and the map from DNG model names to camera subtypes.
// Decoding goes through the engine's defaults for now.

#include "CameraReaderPlugin.h"

#include <QString>

struct CameraTableRow;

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

protected:
    ICameraReaderEngine* engine() const { return m_engine; }

private:
    ICameraReaderEngine* m_engine;
    QString m_subType;
};
