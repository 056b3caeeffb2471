/*
 * Defines the virtual destructor through which derived settings are destroyed.
 */
#include "Pipe/ExtraPipeSettings.h"

ExtraPipeSettings::~ExtraPipeSettings() = default;
