#pragma once
// Names the tile list a frame needs: pyramid level, quarter turns, zoom, revision, how many
// levels coarser than ideal, and whether the tiles are unscaled copies of the level.

#include <QDebug>
#include <QSize>

struct ViewFrameSpec
{
    int mip = 0;
    int orientation = 0;
    double zoom = 1.0;
    unsigned rev = 0;
    int quality = 0;
    bool unity = false;
};

struct ViewFrameInfo
{
    QSize size;
};

// Wait-list errors of the viewer's tasks.
namespace ViewError {
enum { NoSource = 100, Stopped = 1042, ListWithoutSource = 1441, NoPixels = 4242 };
}

struct LumivantVariables;

QDebug operator<<(QDebug dbg, const ViewFrameSpec& spec);
QDebug operator<<(QDebug dbg, const ViewFrameInfo& info);
QDebug operator<<(QDebug dbg, const LumivantVariables& v);
