#pragma once
// Camera (or file) RGB into the linear working space "Kestravon Linear RGB.icc". The rendered
// instance serves JPEG and TIFF images right after the sources, the raw instance camera raw
// data after the tone steps. Matrix-and-curve profiles close to linear take one matrix pass
// with the camera's tone curve as a table; other profiles go through the colour engine.

#include "Pipe/PipeFilter.h"

#include <QSharedPointer>

class ICCProfile;

class CameraRgbToWsFilter : public PipeFilter
{
public:
    enum eType { Raw = 0, Rendered = 1 };

    explicit CameraRgbToWsFilter(eType type) : m_type(type) {}

    QString name() const override;
    bool needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe) override;
    int whitePoint(const ProcessingSettings&, const PipeSettings&) override { return 65535; }
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override;
    bool readsOnlyItsInput() const override { return true; }
    void runLegacy(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                   QSharedPointer<ICCProfile> input);

    eType type() const { return m_type; }
    // The matrix path serves matrix-only profiles whose tone exponent lies in 0.9..1.1; ERIMM
    // profiles and the rest go through the colour engine.
    static bool usesMatrixPath(ICCProfile* input);
    // The loaded profiles of the engine path: input, the look profile behind ERIMM input, the
    // working space. Empty when one cannot be loaded.
    static QList<QSharedPointer<ICCProfile>> profileChain(const QSharedPointer<ICCProfile>& input);

private:
    eType m_type;
};
