#pragma once
// The crop fitting's line geometry, which the crop and straighten tools share (UI/Tools/Line.h).
// Defined beside the tools, in UI/Tools/CropLineServices.cpp.

class QPointF;
class QPolygonF;

namespace CropServices {
// How far from `centre` the crop's diagonals (slopes ±1/aspect through it) first meet the lines
// of the four edges of `outline`: the least finite distance to an intersection, 2147483647
// when there is none.
double diagonalReach(const QPolygonF& outline, const QPointF& centre, double aspect);
} // namespace CropServices
