/*
 * Relays a pair of presets to the connected views and keeps no copy, so a view that connects later
 * hears nothing until the next call.
 */
#include "CategoryBroadcaster.h"

CategoryBroadcaster::CategoryBroadcaster()
{
    // Queued connections can carry the pointer type only once it is registered.
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
}

CategoryBroadcaster* CategoryBroadcaster::instance()
{
    static CategoryBroadcaster broadcaster;
    return &broadcaster;
}

void CategoryBroadcaster::setCurrentImagePresets(QSharedPointer<Preset> current, QSharedPointer<Preset> category)
{
    emit currentPresetsChanged(current, category);
}
