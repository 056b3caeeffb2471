#pragma once
// One settings row of the catalogue's settings store, as the store hands it out.

#include <QString>

#include <cstdint>

struct NewSettingsItem {
    uint64_t settingsID = 0;
    int layer = -1;
    QString name;     // option name, "group.name" for an option of a plug-in group
    QString value;    // the new value
    QString oldValue; // the value before a change
    int64_t revision = 0;
    bool isMeta = false;
    QString metaName;
};
