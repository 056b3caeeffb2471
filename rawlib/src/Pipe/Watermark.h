#pragma once
// What the watermark step and its panels share: whether a layer's options ask for a watermark
// that can be drawn, the internal picture folder, and the placement codes.

#include <QString>

class OptionList;

namespace Watermark {
// Alignment codes: 0 bottom left, 1 bottom right, 2 top right, 3 top left, 4 centre.
enum Alignment { BottomLeft = 0, BottomRight = 1, TopRight = 2, TopLeft = 3, Centre = 4 };

bool isWatermarkPresent(const OptionList& options);
// The user data folder's "/Watermarks/Images/", ending in a slash.
const QString& internalImageDirectory();
// The panel's position value (0 ... 4) as an alignment code; a stored value outside counts
// as the default 3.
int getAlignmentIndexFromUi(const OptionList& options);
// Only a bare file name names a picture of the internal folder.
bool isBareFileName(const QString& name);
// The picture's path in the internal folder, empty when the name is not a bare one.
QString internalImagePath(const QString& name);
} // namespace Watermark
