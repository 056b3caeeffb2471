// The preset usage string of the "image_saved" event: which preset was used and, for each
// correction of its main block, whether it was on and how strongly, in coarse buckets. Fifty
// fields, each followed by "|".
#pragma once

#include <QSharedPointer>

#include <string>

class Preset;

// "off" for a zero value or a switched-off tool, else "1-32", "33-66", "67-99" or "100" by the
// value's share of the maximum.
std::string getBucketFromValue(float value, bool enabled, float maximum);

std::string getEventStringForParams(QSharedPointer<Preset> preset, bool cropOn);
