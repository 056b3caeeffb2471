#pragma once
// One settings value in row form: a row of NewSettings, of NewSettingsMulti (`isMulti`: one
// element of a list option) or of History.

#include <QString>

#include <cstdint>

struct NewSettingsItem {
    uint64_t settingsID = 0;
    int layer = 0;
    QString name;     // option name, "group.name" for an option of a plug-in group
    QString value;    // the new value
    QString oldValue; // the value before a change
    int64_t revision = 0;
    bool isMeta = false;
    QString metaName;
    bool isMulti = false;
};
