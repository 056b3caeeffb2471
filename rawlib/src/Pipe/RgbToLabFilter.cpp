/*
 * Turns a tile's linear RGB into Lab with the matrix and white point of the working profile, but
 * only if a step between this one and "LabToRgb" will use the Lab values. The pipe-level test
 * compares the positions of the two steps; the tile-level test, which run asks first, looks at the
 * steps that really run for the tile's stack. A tile that needs no conversion returns before its
 * format is checked or a profile is fetched.
 */
#include "Pipe/RgbToLabFilter.h"

#include "Utilities/Image/BImage.h"
#include "ICCManager/ICCManager.h"
#include "Pipe/ImagePipeline.h"
#include "ICCManager/LabbyConversion.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeSettings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QDebug>

ImagePipeline* RgbToLabFilter::pipeline() const { return m_pipe ? m_pipe : Pipe::instance(); }

bool RgbToLabFilter::needsToRun(const ProcessingSettings&, const PipeSettings&)
{
    ImagePipeline* p = pipeline();
    if (!p->hasFilter(QStringLiteral("LabToRgb")))
        return false;
    // With this step at 4 and LabToRgb at 5 nothing can lie between them, so the answer is false;
    // at 4 and 6 it is true.
    return p->filter(QStringLiteral("LabToRgb"))->step() != step() + 1;
}

bool RgbToLabFilter::needsToRun(const StackTile& tile)
{
    TileStack* stack = tile.stackPointer();
    if (!stack)
        return false;
    ImagePipeline& p = stack->pipe();
    if (!p.hasFilter(QStringLiteral("RgbToLab")) || !p.hasFilter(QStringLiteral("LabToRgb")))
        return false;
    const int a = p.filter(QStringLiteral("RgbToLab"))->step();
    const int b = p.filter(QStringLiteral("LabToRgb"))->step();
    const QVector<bool> runs = stack->runSteps();
    // Both ends are left out: with the pair at 4 and 7, steps 5 and 6 are looked at. Adjacent
    // steps make the loop empty, and a step beyond the flags counts as not running.
    for (int s = a + 1; s < b; ++s)
        if (s >= 0 && s < runs.size() && runs.at(s))
            return true;
    return false;
}

void RgbToLabFilter::checkTileFormat(const StackTile& tile, const PipeSettings& pipe)
{
    BImage* img = tile.image();
    if (!img || img->numChannels != 3 || img->bytesPerChannel != 2 || !img->planar ||
        img->width != pipe.tileSize().width() || img->height != pipe.tileSize().height() ||
        img->padWidth != pipe.tilePad() || img->padLines != pipe.tilePad())
        qFatal("Bad tile format");
}

void RgbToLabFilter::run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile)
{
    if (!needsToRun(tile))
        return;
    checkTileFormat(tile, pipe);
    BString working("Kestravon Linear RGB.icc");
    QSharedPointer<ICCProfile> ws = ICCManager::instance()->getProfile(working, nullptr, CM_CURRENT);
    if (!ws) {
        qDebug() << "RgbToLabFilter::run - working space profile is NULL.";
        return;
    }
    const SLabbyParam* p = ws->rgbToXyzParam();
    if (!p) {
        qDebug() << "RgbToLabFilter::run - couldn't load labby param.";
        return;
    }
    const cmsCIEXYZ white{p->whitePoint[0], p->whitePoint[1], p->whitePoint[2]};
    cmsMAT3 m;
    SLabbyParam::toCmsMAT3(m, p->rgbToXyz);
    const QSize active = tile.activeSize();
    CLabbyConversion::ConvertMatrixRgbToLab(tile.image(), white, m, active.width(), active.height());
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createRgbToLabFilter() { return new RgbToLabFilter; }
