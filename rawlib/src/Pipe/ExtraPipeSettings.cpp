#include "ExtraPipeSettings.h"

ExtraPipeSettings::~ExtraPipeSettings() = default;
