/*
 * Turns a list of property keys into rows of cells and keeps them filled from one version.
 * Commander's hover and hotness signals lead to versionUpdate, which loads the asset into
 * m_version and has updateUi pass it to the cells. A request that versionUpdate gets while the
 * panel is hidden stays in m_pendingId and m_lastPoint, and showEvent catches up from there.
 * setFloating has to come before setExifProperties, because buildUi reads the flag when it picks
 * the cells.
 */
#include "UI/Metadata/CExifWidget.h"

#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "UI/Metadata/CComboPropertyCell.h"
#include "UI/Metadata/CDateTimePropertyCell.h"
#include "UI/Metadata/CExifHud.h"
#include "UI/Metadata/CKeywordPropertyCell.h"
#include "UI/Metadata/CLabelPropertyCell.h"
#include "UI/Metadata/CMultiLinePropertyCell.h"
#include "UI/Metadata/CSingleLinePropertyCell.h"
#include "UI/Metadata/ButtonPropertyCells.h"
#include "Commands/Commander.h"
#include "Settings/Settings.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QGridLayout>

namespace {
// Each is one more than a fixed height set in the cells: 16 for labels and line edits, 60 for the
// keyword panel. Change them together, or sizeHint no longer fits the rows.
const int kDefaultRowHeight = 17;
const int kTallRowHeight = 61;
} // namespace

CExifWidget::CExifWidget(QWidget* parent) : QWidget(parent)
{
    Commander* commander = Commander::instance();
    // versionHover is overloaded, so the cast picks the two-argument form, which passes force as
    // false.
    connect(commander, &Commander::versionHover, this,
            static_cast<void (CExifWidget::*)(DbID, QPointF)>(&CExifWidget::versionHover));
    connect(commander, &Commander::hotnessChanged, this, &CExifWidget::hotnessChanged);
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(2);
    m_grid->setContentsMargins(2, 0, 2, 0);
    setLayout(m_grid);
}

CExifWidget::~CExifWidget()
{
    // The cells delete their own name and value widgets, so they must go while those children
    // still exist; the base destructor would free the widgets first and leave the cells with
    // dangling pointers.
    qDeleteAll(m_cells);
}

void CExifWidget::dataChanged(DbID id, Settings* delta)
{
    if (id.isNull()) {
        qDebug() << "CExifWidget::dataChanged() has an invalid ID";
        // The caller has given up the delta, so a rejected edit has to free it as well.
        delete delta;
        return;
    }
    QList<DbID> ids{id};
    // The command copies the delta.
    auto* command = new BulkSettingsChangedCmd(ids, delta, tr("Metadata Updated"), QString());
    delete delta;
    Commander::instance()->push(command);
}

QString CExifWidget::keyOfPath(const QString& path)
{
    // "a;b;c" gives "c", and a path without a semicolon comes back whole. Keeping empty parts
    // means that even an empty path yields one part, so last() has something to return.
    return path.split(QLatin1Char(';'), Qt::KeepEmptyParts).last();
}

void CExifWidget::setExifProperties(const QStringList& keys)
{
    m_properties = keys;
    buildUi();
}

void CExifWidget::refresh()
{
    updateUi(true);
}

void CExifWidget::setFloating(bool floating)
{
    m_floating = floating;
}

IPropertyCell* CExifWidget::makeCell(IptcDataDisplay::ControlType type, const QString& key)
{
    switch (type) {
    case IptcDataDisplay::Label:
        return new CLabelPropertyCell(key, &m_display, this);
    case IptcDataDisplay::SingleLine:
        return new CSingleLinePropertyCell(key, &m_display, this);
    case IptcDataDisplay::MultiLine:
        return new CMultiLinePropertyCell(key, &m_display, this);
    case IptcDataDisplay::DateTime:
        return new CDateTimePropertyCell(key, &m_display, this);
    case IptcDataDisplay::Combo:
        return new CComboPropertyCell(key, &m_display, this);
    case IptcDataDisplay::Rating:
        return new CRatingPropertyCell(key, &m_display, this);
    case IptcDataDisplay::LabelControl:
        return new CLabelControlPropertyCell(key, &m_display, this);
    case IptcDataDisplay::TagControl:
        return new CTagControlPropertyCell(key, &m_display, this);
    case IptcDataDisplay::Keyword:
        return new CKeywordPropertyCell(key, &m_display, this);
    }
    // A type outside the switch gives null, which buildUi logs and skips.
    return nullptr;
}

void CExifWidget::buildUi()
{
    qDeleteAll(m_cells);
    m_cells.clear();
    m_grid->setColumnMinimumWidth(1, 100);
    m_grid->setHorizontalSpacing(5);
    m_grid->setVerticalSpacing(2);
    int row = 0;
    for (const QString& key : qAsConst(m_properties)) {
        IptcDataDisplay::ControlType type = IptcDataDisplay::Label;
        bool readOnly = true;
        // A key without a control type gets no row, and the following keys move up.
        if (!m_display.getControlType(key, type, readOnly)) {
            qDebug() << "failed to find controlType for " << key;
            continue;
        }
        // The heads-up display shows typed text as plain labels.
        if (m_floating) {
            readOnly = true;
            if (type == IptcDataDisplay::SingleLine || type == IptcDataDisplay::DateTime ||
                type == IptcDataDisplay::Combo)
                type = IptcDataDisplay::Label;
        }
        IPropertyCell* cell = makeCell(type, key);
        if (!cell) {
            qDebug() << "unknown controlType" << int(type);
            // The row number stays as it is, so the next key takes this place.
            m_grid->setRowStretch(row, 100);
            continue;
        }
        cell->setReadOnly(readOnly);
        m_cells.append(cell);
        // Spare height goes to the row after the last cell: with three cells, rows 0 to 2 have
        // stretch 0 and row 3 has 100, which keeps the cells packed at the top.
        m_grid->setRowStretch(row, 0);
        m_grid->addWidget(cell->propertyWidget(), row, 0);
        m_grid->addWidget(cell->valueWidget(), row, 1);
        ++row;
        m_grid->setRowStretch(row, 100);
    }
}

void CExifWidget::updateUi(bool clearFocus)
{
    if (m_floating) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* hud = qobject_cast<CExifHud*>(w)) {
                hud->setWindowTitle(m_title);
                break;
            }
    }
    Commander* commander = Commander::instance();
    for (IPropertyCell* cell : qAsConst(m_cells)) {
        // Focus goes first, while the cell still holds its previous version and read-only state:
        // losing focus commits a pending edit, which then lands on the version it was typed for.
        if (clearFocus)
            cell->clearFocus();
        // The null test matters, since without a shown version and a hot one both pointers could
        // be null and compare equal.
        const bool hot = !m_version.isNull() && commander->hotVersion.get() == m_version.get();
        // Must precede update, where the multi-line and keyword cells copy the flag into their
        // editors.
        cell->setReadOnly(!hot);
        cell->update(m_display, m_version);
    }
}

void CExifWidget::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    if (!version.isNull()) {
        versionUpdate(version->dbId(), m_lastPoint, false);
        return;
    }
    // With both ids reset, a later showEvent does not bring the old version back, and hovering
    // over it again counts as a change.
    m_shownId = DbID();
    m_pendingId = DbID();
    m_version = AssetPtr<VersionAsset>();
    updateUi(true);
}

void CExifWidget::versionHover(DbID id, QPointF point, bool force)
{
    if (!m_updateOnMouseOver)
        return;
    m_pendingId = id;
    m_lastPoint = point;
    // The forced form gets past the visibility test only; an id already shown is not loaded again.
    if ((isVisible() || force) && id != m_shownId)
        versionUpdate(id, point, force);
}

void CExifWidget::versionUpdate(DbID id, QPointF point, bool force)
{
    m_pendingId = id;
    m_lastPoint = point;
    if (!isVisible() && !force)
        return;
    // Taken before m_shownId is overwritten. A repeat of the same id refreshes the values but
    // leaves the focus where it is.
    const bool changed = id != m_shownId;
    AssetPtr<VersionAsset> version;
    if (id.isValid())
        version = AssetPtr<VersionAsset>(AssetManager::instance()->getAsset(id, "", false));
    if (!version.isNull()) {
        AutoUser user;
        version->waitBlock(user);
    }
    // An id that names no version shows as no version.
    m_version = version;
    if (!version.isNull())
        m_title = QString(version->row().name);
    m_shownId = id;
    updateUi(changed);
}

void CExifWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_pendingId.isValid())
        versionUpdate(m_pendingId, m_lastPoint, true);
}

void CExifWidget::setUpdateOnMouseOver(bool on)
{
    // With no hot version, what is shown can only have come from hovering, so it is dropped when
    // hovering is switched off.
    if (m_updateOnMouseOver && !on && Commander::instance()->hotVersion.isNull()) {
        m_shownId = DbID();
        m_pendingId = DbID();
        m_version = AssetPtr<VersionAsset>();
    }
    m_updateOnMouseOver = on;
    updateUi(true);
}

QSize CExifWidget::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    if (m_floating)
        return size;
    // Two label rows and one keyword row give 17 + 17 + 61 = 95; grid spacing is not counted.
    int height = 0;
    for (IPropertyCell* cell : m_cells)
        height += qobject_cast<CMultiLinePropertyCell*>(cell) || qobject_cast<CKeywordPropertyCell*>(cell)
                      ? kTallRowHeight
                      : kDefaultRowHeight;
    size.setHeight(height);
    return size;
}
