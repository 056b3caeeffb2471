/*
 * Lets the user pick a metadata set and passes its keys to the embedded EXIF panel. Most of the
 * wiring waits for the first showEvent, when the dock panel can be found among the parents: it
 * connects the controller, places the drop-down, fills it and restores the remembered choice.
 * After that, both a new selection and a change to the sets end in updateWidget, which rebuilds
 * the rows and the height limits.
 */
#include "UI/Metadata/CMetadataWidget.h"

#include "UI/Metadata/CExifWidget.h"
#include "UI/Keywords/CIptcDataManager.h"
#include "Keywords/CIptcDataSet.h"
#include "Keywords/CIptcDataSetController.h"
#include "UI/Panels/DWidget.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "lmv/BoundedSetting.h"

#include <QComboBox>
#include <QListView>

namespace {
const char* const kLastSelected = "/LastSelected";

CIptcDataSetController* setController()
{
    // Null when the globals or the data manager are absent; callers then leave the panel as it is.
    return globals && globals->iptcDataManager ? globals->iptcDataManager->setController() : nullptr;
}
} // namespace

CMetadataWidget::CMetadataWidget(QWidget* parent) : QWidget(parent)
{
    m_form.setupUi(this);
    // Created without a parent because showEvent hands it to the dock panel; until then the
    // destructor is responsible for it.
    m_combo = new QComboBox;
    if (globals && globals->style)
        globals->style->applyTo(m_combo);
    m_combo->setMinimumContentsLength(11);
    m_combo->setMinimumWidth(50);
    m_combo->hide();
    m_combo->setMaxVisibleItems(11);
    connect(m_form.btnManage, &QPushButton::clicked, this, &CMetadataWidget::showManager);
    connect(m_combo, static_cast<void (QComboBox::*)(int)>(&QComboBox::currentIndexChanged), this,
            &CMetadataWidget::comboSelectionChanged);
    if (globals)
        m_combo->setView(globals->getComboListView(m_combo));
    m_panel = new CExifWidget(this);
    m_panel->setUpdateOnMouseOver(globals && globals->metadataViewerUpdatesOnMouseOver);
    m_form.scrollArea->setWidget(m_panel);
}

CMetadataWidget::~CMetadataWidget()
{
    // Without a dock panel nobody else holds the drop-down.
    if (m_combo && !m_combo->parent())
        delete m_combo.data();
}

QString CMetadataWidget::registryKey() const
{
    // The empty key stands for "no dock panel", and callers then neither read nor store a choice.
    if (!m_dock)
        return QString();
    QWidget* content = m_dock->widget();
    return QStringLiteral("LastRun/") + m_dock->settingsGroup.toQString() + QLatin1Char('/') +
           (content ? content->objectName() : QString());
}

QSize CMetadataWidget::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), m_panel->sizeHint().height() + minimumPanelHeight());
}

void CMetadataWidget::showManager()
{
    if (globals && globals->iptcDataManager)
        globals->iptcDataManager->showView();
}

void CMetadataWidget::preferenceChanged()
{
    m_panel->setUpdateOnMouseOver(globals && globals->metadataViewerUpdatesOnMouseOver);
}

void CMetadataWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later shows stop here, otherwise each one would add another set of connections and reset the
    // selection.
    if (!m_firstShow)
        return;
    if (CIptcDataSetController* sets = setController()) {
        connect(sets, &CIptcDataSetController::setNameChanged, this, &CMetadataWidget::updateMenu);
        connect(sets, &CIptcDataSetController::setCountChanged, this, &CMetadataWidget::updateMenu);
        connect(sets, &CIptcDataSetController::setCountChanged, this, &CMetadataWidget::updateWidget);
        connect(sets, &CIptcDataSetController::setDataChanged, this, &CMetadataWidget::dataChanged);
        connect(sets, &CIptcDataSetController::preferenceChanged, this, &CMetadataWidget::preferenceChanged);
    }
    // The nearest DWidget among the ancestors is taken.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* dock = qobject_cast<DWidget*>(w)) {
            m_dock = dock;
            break;
        }
    if (m_dock) {
        m_dock->setTitleWidget(m_combo);
        m_combo->show();
    }
    updateMenu();
    const QString key = registryKey();
    if (!key.isEmpty() && globals) {
        const QString last =
            lmv::readText(globals->settings, key + QLatin1String(kLastSelected), QStringLiteral("Default"));
        // The drop-down must already be filled. If no set has the remembered name, the selection
        // made by updateMenu stands.
        const int at = m_combo->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            m_combo->setCurrentIndex(at);
    }
    m_firstShow = false;
}

void CMetadataWidget::updateMenu()
{
    // The selection is kept by position, not by name, so a renamed set stays chosen. No selection
    // (-1) becomes 0.
    const int remembered = m_combo->currentIndex();
    CIptcDataSetController* sets = setController();
    if (!sets)
        return;
    // Refilling would otherwise fire comboSelectionChanged and store a passing selection over the
    // remembered one. As the signals are off, updateWidget is called by hand below.
    const bool blocked = m_combo->blockSignals(true);
    m_combo->clear();
    for (int i = 0; i < sets->setCount(); ++i)
        if (CIptcDataSet* set = sets->getSet(i))
            m_combo->addItem(set->name());
    const int index = remembered < 0 ? 0 : remembered;
    if (index < m_combo->count())
        m_combo->setCurrentIndex(index);
    updateWidget();
    m_combo->blockSignals(blocked);
}

void CMetadataWidget::updateWidget()
{
    CIptcDataSetController* sets = setController();
    if (!sets)
        return;
    // The drop-down's index is used as the set's index, so updateMenu has to list the sets in the
    // controller's order.
    CIptcDataSet* set = sets->getSet(m_combo->currentIndex());
    if (!set)
        return;
    QStringList keys;
    for (const QString& path : set->iptcDataList())
        keys.append(CExifWidget::keyOfPath(path));
    m_panel->setExifProperties(keys);
    // New cells start hidden and empty; refresh shows and fills them.
    m_panel->refresh();
    // Read after the rebuild, since the height depends on the new cells: three label rows give 3 *
    // 17 + 81 = 132.
    const int h = sizeHint().height();
    setMaximumHeight(h);
    setMinimumHeight(minimumPanelHeight());
    resize(width(), h);
}

void CMetadataWidget::comboSelectionChanged(int)
{
    updateWidget();
    const QString key = registryKey();
    if (!key.isEmpty() && globals)
        globals->settings.setValue(key + QLatin1String(kLastSelected), m_combo->currentText());
}

void CMetadataWidget::dataChanged(CIptcDataSet* set)
{
    // Sets are matched by name, and a change to one that is not on display needs no rebuild.
    if (set && set->name() == m_combo->currentText())
        updateWidget();
}
