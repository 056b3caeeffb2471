// The value a quick-correction button stands for; every quickCorrectChanged signal carries one.
#pragma once

#include <QMetaType>

enum QuickCorrectAction { QC_STRENGTH = 0, QC_EXPOSURE = 1, QC_RED = 2, QC_GREEN = 3, QC_BLUE = 4 };

Q_DECLARE_METATYPE(QuickCorrectAction)

// Registers the type for queued connections and signal spies (idempotent).
void registerQuickCorrectTypes();
