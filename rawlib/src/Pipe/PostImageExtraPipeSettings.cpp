/*
 * Works out how large the extra settings make the image and whether its two profiles differ.
 */
#include "Pipe/PostImageExtraPipeSettings.h"

#include "Pipe/TileStack.h"

#include <cmath>

PostImageExtraPipeSettings::PostImageExtraPipeSettings() = default;

PostImageExtraPipeSettings::~PostImageExtraPipeSettings() = default;

QSize PostImageExtraPipeSettings::outputSize(const QSize& in) const
{
    const QSize base = region.isNull() ? in : region.size();
    // A width of 101 at scale 0.5 gives 50.5, and floor(51.0) makes it 51.
    return QSize(int(std::floor(base.width() * scale + 0.5)), int(std::floor(base.height() * scale + 0.5)));
}

bool PostImageExtraPipeSettings::converts() const
{
    return !inputProfile.isEmpty() && !outputProfile.isEmpty() && inputProfile.toQString() != outputProfile.toQString();
}
