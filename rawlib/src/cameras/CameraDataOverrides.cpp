// The per-ISO override tables and the appended camera types of the camera data export. The rows
// themselves are still to be entered from the reader families' own choices; until then the
// export applies no override and appends no row.
#include "CameraDataExporter.h"

CameraDataExport::OverrideTable OverridingData::initCameraProfilesTable() { return {}; }

CameraDataExport::OverrideTable OverridingData::initExposureBiasValuesTable() { return {}; }

QMap<QString, QList<CameraDataExport::Attributes>> AppendedData::initRowsByFamily() { return {}; }
