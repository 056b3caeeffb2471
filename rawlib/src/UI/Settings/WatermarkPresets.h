#pragma once
// Saved watermarks of the tool panel: one settings file per name in the user data folder's
// "Watermarks/Saved/", holding the watermark options of one layer.

#include <QString>

class OptionList;

namespace Watermark {
// The group of the watermark options: the translated word "Watermark", fixed on first use.
const QString& optionGroup();
// The user data folder + "/Watermarks/Saved/", fixed on first use.
const QString& getSavedWatermarksUserHome();
// A typed name that stays a plain file inside the saved folder: no folder separators, no "..",
// no leading dot.
bool isSafeName(const QString& name);
// The saved file of a name; empty for an unsafe name.
QString savedFilePath(const QString& name);
// Copies the set watermark options of a saved watermark into `out`; false when the file is
// missing, empty or has no usable layer, and for an unsafe name.
bool loadOptions(const QString& name, OptionList& out);
// Writes a saved watermark through a temporary file beside it; the old file stays on failure.
[[nodiscard]] bool saveOptions(const QString& name, OptionList* options);
} // namespace Watermark
