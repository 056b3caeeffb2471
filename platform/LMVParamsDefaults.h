// The application's own parameter records: the default correction that new images and
// presets start from (its group switches all off, unlike a fresh ParametersLV) and the empty
// record. The Qt wrapper hands these out.
#pragma once

#include "LMVRecords.h"

void initializeDefaultParams(LMVParams* params);
void initializeEmptyParams(LMVParams* params);
