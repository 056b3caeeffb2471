/*
 * Shows a preset as a tree row and carries the row's view state as a value. Name, tooltip and icon
 * are read from the shared preset at each call, while thumbnail and marks live in the item. A
 * changed row arrives as a whole PresetItem in a QVariant, from which setDisplayData takes only
 * that view state.
 */
#include "PresetItem.h"

#include "Preset.h"

namespace {

const int kRegistered = qRegisterMetaType<PresetItem>("PresetItem");

}  // namespace

PresetItem::PresetItem(QSharedPointer<Preset> preset) : m_preset(preset)
{
    Q_UNUSED(kRegistered);
}

PresetItem::PresetItem(const PresetItem& other)
    : PresetCatalogItem(other),
      m_preset(other.m_preset),
      m_thumbnail(other.m_thumbnail),
      m_loadingIndicator(other.m_loadingIndicator),
      m_favorite(other.m_favorite)
{
}

PresetItem& PresetItem::operator=(const PresetItem& other)
{
    m_preset = other.m_preset;
    m_thumbnail = other.m_thumbnail;
    m_loadingIndicator = other.m_loadingIndicator;
    m_favorite = other.m_favorite;
    return *this;
}

void* PresetItem::userData() const
{
    return m_preset.data();
}

QVariant PresetItem::displayData() const
{
    return m_preset ? QVariant(m_preset->name()) : QVariant();
}

QVariant PresetItem::toolTipData() const
{
    if (!m_preset || m_preset->description().isEmpty())
        return QVariant();
    return QStringLiteral("<p>%1</p>").arg(m_preset->descriptionHTML());
}

bool PresetItem::setDisplayData(const QVariant& value)
{
    // The value must hold a PresetItem: any other type converts to a default one, which would
    // clear the thumbnail and both marks.
    const PresetItem other = value.value<PresetItem>();
    bool changed = false;
    if (m_favorite != other.m_favorite) {
        m_favorite = other.m_favorite;
        changed = true;
    }
    // Compares image identity, not pixels. Copies share a key, so an unchanged image costs
    // nothing, while a fresh rendering counts as a change even if it looks the same.
    if (m_thumbnail.cacheKey() != other.m_thumbnail.cacheKey()) {
        m_thumbnail = other.m_thumbnail;
        changed = true;
    }
    if (m_loadingIndicator != other.m_loadingIndicator) {
        m_loadingIndicator = other.m_loadingIndicator;
        changed = true;
    }
    return changed;
}

QVariant PresetItem::icon() const
{
    return m_preset ? QVariant(m_preset->icon()) : QVariant();
}

Qt::ItemFlags PresetItem::flags() const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (m_preset && !m_preset->readOnly)
        f |= Qt::ItemIsDragEnabled;
    return f;
}
