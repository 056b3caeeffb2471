// Weak stand-ins for what the develop tool window issue (108) brings: the watermark presets of
// the tool panel. Until then they do nothing.
#include "SettingsReceiver.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void SettingsReceiver::saveCurrentWatermark() {}
LMV_WEAK void SettingsReceiver::resetWatermark() {}
LMV_WEAK void SettingsReceiver::createWatermarkPreset() {}
LMV_WEAK void SettingsReceiver::switchWatermarkTo(QString) {}
