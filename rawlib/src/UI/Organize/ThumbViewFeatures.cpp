// Presses on a thumbnail's features: the tag changes at once, the rating and label open their
// popups, the stack mark opens or closes the stack. Only the clicked version changes.
#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "UI/Organize/ThumbPopups.h"
#include "UI/Organize/ThumbView.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>

namespace {
// The tag after a plain or an Option click.
int nextTag(int tag, Qt::KeyboardModifiers modifiers)
{
    // Plain clicks cycle 0, 1, 2, 0. Alt only matters from 0, where it jumps to 2, and it must be
    // the sole modifier: Alt with Shift counts as a plain click.
    if (tag == 0)
        return modifiers == Qt::AltModifier ? 2 : 1;
    return tag == 1 ? 2 : 0;
}
} // namespace

QString thumbTagUndoText(int tag)
{
    return tag == 0 ? ThumbView::tr("Untag") : tag == 1 ? ThumbView::tr("Tag") : ThumbView::tr("Reject");
}
// Makes nextTag, which is local to this file, callable from elsewhere.
int thumbNextTag(int tag, Qt::KeyboardModifiers modifiers) { return nextTag(tag, modifiers); }

// Returns true when the press is used up, even if nothing changed, and false to leave it to the
// item.
bool ThumbView::thumbFeatureSelected(HID hid, ThumbController::Features feature, QGraphicsSceneMouseEvent* event)
{
    qDebug().noquote() << QString::asprintf("#### hid %lld:%lld feature selected - %d ####", (long long)hid.db,
                                            (long long)hid.hid, int(feature));
    ContainerChildItem entry;
    entry.hid = hid;
    AssetManager* assets = AssetManager::instance();
    // Unread, the entry is no version and is ignored as below.
    (void)assets->containerTable.getItemByHid(entry);
    // A press on an entry that is not a version finds nothing to change: it is ignored and
    // left to the item's own press handling.
    if (entry.type != 2)
        return false;
    // The same user goes to each waitBlock call, and each asset is waited on before it is read. A
    // missing version or missing settings give the press up; a missing container is tolerated, as
    // only the stack mark needs it.
    AutoUser user;
    AssetPtr<VersionAsset> version(assets->getAsset(entry.childID, "", false));
    if (version.isNull())
        return false;
    version->waitBlock(user);
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    if (settings.isNull())
        return false;
    settings->waitBlock(user);
    AssetPtr<ContainerAsset> container(assets->getAsset(entry.id, "", false));
    if (!container.isNull())
        container->waitBlock(user);
    // The rating and tag shown are read from layer 0. Without that layer both count as 0.
    SettingsLayer* base = settings->settings.layerByID(0);
    OptionList* options = base ? base->options : nullptr;
    const QPoint screen = event ? event->screenPos() : QPoint();
    switch (feature) {
    case ThumbController::RatingFeature: {
        bool found = false;
        const int current = options && options->contains(QStringLiteral("rating"), 0) ? options->getInt(OptionId::kRating, 0, found) : 0;
        if (m_starPopup) {
            m_starPopup->m_target = version->row().id;
            m_starPopup->show(current);
            // Places the popup so that the pointer falls on the current rating. The width is cut
            // into sixths: at width 120 and rating 3 the left edge lies 10 + 60 = 70 pixels left
            // of the pointer, the middle of the fourth sixth.
            const int w = m_starPopup->width(), h = m_starPopup->height();
            m_starPopup->move(screen.x() - w / 12 - current * (w / 6), screen.y() - h / 2);
        }
        return true;
    }
    case ThumbController::TagFeature: {
        bool found = false;
        const int tag = options ? options->getInt(OptionId::kTag, 0, found) : 0;
        const int next = nextTag(tag, event ? event->modifiers() : Qt::NoModifier);
        // The change holds a single layer with only the tag in it, numbered 0 like the layer the
        // tag was read from.
        Settings change(false);
        auto* list = new OptionList(true);
        list->setInt(QStringLiteral("tag"), 0, next);
        auto* layer = new SettingsLayer(list, QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        change.addLayer(layer);
        change.curLayer = settings->settings.curLayer;
        QList<DbID> ids{version->row().id};
        // The undo text is chosen from the new tag, so going from 1 to 2 reads as Reject.
        Commander::instance()->push(new BulkSettingsChangedCmd(ids, &change, thumbTagUndoText(next), QString()));
        return true;
    }
    case ThumbController::LabelFeature:
        if (m_labelPopup) {
            m_labelPopup->m_target = version->row().id;
            m_labelPopup->show();
            m_labelPopup->move(screen.x() - m_labelPopup->width(), screen.y() - m_labelPopup->height());
        }
        return true;
    case ThumbController::StackFeature:
        // The stack toggles only if the container's path id has a zero db or id. The press is used
        // up either way.
        if (!container.isNull() && (container->pathId().db == 0 || container->pathId().id == 0))
            toggleStack(container->item.id.isValid() ? container->item.id : entry.id);
        return true;
    // These features are recognised but do nothing here; true keeps the press from being handled
    // again as one on the item.
    case ThumbController::RatingNumber:
    case ThumbController::SpareStar:
    case ThumbController::PickedImage:
    case ThumbController::RejectedImage:
        return true;
    default:
        return false;
    }
}
