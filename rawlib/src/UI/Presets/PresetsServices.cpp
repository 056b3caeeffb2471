// The presets' side of Batch/BatchServices.h.
#include "Batch/BatchServices.h"

#include "UI/Presets/CPresetsController.h"

QString BatchServices::presetsHome() { return QString(CPresetsController::presetsHome()); }
