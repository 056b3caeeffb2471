// Publishes, process-wide, the current image's preset and the preset of its detected scene
// category, so that preset views can mark both without knowing the main window.
#pragma once

#include "Preset.h"

#include <QObject>
#include <QSharedPointer>

class CategoryBroadcaster : public QObject {
    Q_OBJECT
public:
    static CategoryBroadcaster* instance();

    void setCurrentImagePresets(QSharedPointer<Preset> current, QSharedPointer<Preset> category);

signals:
    void currentPresetsChanged(QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked);

private:
    CategoryBroadcaster();
};
