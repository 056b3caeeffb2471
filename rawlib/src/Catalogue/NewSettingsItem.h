#pragma once
// One settings value in row form: a row of NewSettings, of NewSettingsMulti (`isMultiValued`:
// one element of a list option) or of History.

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
    // Filled by the keyword handling of the settings-change commands.
    QString keywordText;
    bool keywordFlag = false;
    bool keywordSecondFlag = false;
    bool isMultiValued = false;
};
