#pragma once
// The presets of the user's presets folder, as far as code outside the presets panel uses them.

#include "BString.h"

#include <QObject>
#include <QString>

class CPresetsItem;
class IPresetsWidget;

class CPresetsController : public QObject
{
public:
    // Loads the presets tree for the widget; no parent.
    explicit CPresetsController(IPresetsWidget* widget);
    ~CPresetsController() override;

    // The user's presets folder: the user data folder followed by "/Presets" (not created).
    static BString presetsHome();

    CPresetsItem* getPresetsRoot();
    // The item with that relative path below `below`, or null.
    CPresetsItem* findItem(CPresetsItem* below, QString relativePath);
};
