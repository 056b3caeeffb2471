/*
 * Runs a preferences page that edits a table of profile paths without touching the shared list
 * until it is saved. loadSettings reads the controller's entries and builds one working copy and
 * one row for each, and the add and remove slots then change the table and set m_changed.
 * saveSettings acts only when that flag is set: it turns the remaining rows into fresh entries,
 * hands them to the controller and then checks the active profile against the new list. Both
 * loading and saving reach the controller through globals and do nothing with it when either is
 * null.
 */
#include "UI/Preferences/SoftProofingPreferencesWidget.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "UI/Preferences/ProfileFileDialog.h"
#include "UI/Preferences/SoftProofingData.h"
#include "UI/Preferences/SoftProofingDataController.h"

SoftProofingListViewItem::SoftProofingListViewItem(QTableWidget* table, QTableWidgetItem*, SoftProofingData* data)
    : QTableWidgetItem(QString(), 0), m_data(data)
{
    // The count before growth is the new row's index: with two rows present, this item goes to row
    // 2 and the count becomes 3.
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    table->setItem(row, 0, this);
}

SoftProofingPreferencesWidget::SoftProofingPreferencesWidget(QWidget* parent, char const* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromUtf8(name ? name : ""));
    m_changed = false;
    setupUi(this);
    // Must follow setupUi, which creates m_formatList.
    connect(m_formatList, &QTableWidget::itemSelectionChanged, this, &SoftProofingPreferencesWidget::enableButtons);
}

SoftProofingPreferencesWidget::~SoftProofingPreferencesWidget()
{
    // Drops the rows while the working copies they point to still exist; m_copies is destroyed
    // only after this body.
    m_formatList->clear();
}

SoftProofingListViewItem* SoftProofingPreferencesWidget::addRow(const QString& path)
{
    // Rows keep raw pointers into m_copies. They stay valid when the vector grows, because only
    // the unique_ptrs move and not the objects they own.
    m_copies.emplace_back(new SoftProofingData(path));
    auto* item = new SoftProofingListViewItem(m_formatList, nullptr, m_copies.back().get());
    setListText(item);
    return item;
}

void SoftProofingPreferencesWidget::setListText(SoftProofingListViewItem* item)
{
    if (!item)
        return;
    item->setText(item->data() ? item->data()->profileFullPath() : QString());
    m_formatList->resizeColumnsToContents();
}

void SoftProofingPreferencesWidget::loadSettings()
{
    if (SoftProofingDataController* controller = globals ? globals->softProofingDataController : nullptr)
        for (int i = 0; i < controller->count(); ++i)
            if (SoftProofingData* entry = controller->getData(i))
                addRow(entry->profileFullPath());
    if (m_formatList->rowCount() > 0 && m_formatList->item(0, 0))
        m_formatList->item(0, 0)->setSelected(true);
    // Needed for an empty list, where nothing gets selected and so no selection signal sets the
    // buttons.
    enableButtons();
}

void SoftProofingPreferencesWidget::enableButtons()
{
    m_addButton->setEnabled(true);
    m_removeButton->setEnabled(!m_formatList->selectedItems().isEmpty());
}

void SoftProofingPreferencesWidget::addSoftProofProfile()
{
    const QString start = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/Profiles/");
    const QString path = ProfileFileDialog::getOpenFileName(
        this, tr("Select a color profile to add to the soft proofing list"), start, tr("Color Profiles (*.icc *.icm)"));
    // A cancelled dialog returns an empty path and leaves both the list and m_changed as they
    // were.
    if (!path.isEmpty()) {
        if (ICCManager::validOutputProfile(path)) {
            m_changed = true;
            addRow(path);
        } else {
            CWarningDialog::inform(nullptr, tr("Not a valid output profile."),
                                   tr("Kestravon Pro only supports RGB color profiles."));
        }
    }
    enableButtons();
}

void SoftProofingPreferencesWidget::removeSoftProofProfile()
{
    // Items are gathered first because removing rows shifts the ones below. With rows 1 and 2
    // selected, removing row 1 moves the other to row 1, and item->row() finds it there.
    QList<QTableWidgetItem*> items;
    for (int row = 0; row < m_formatList->rowCount(); ++row)
        items << m_formatList->item(row, 0);
    for (QTableWidgetItem* item : items) {
        if (!item || !item->isSelected())
            continue;
        m_changed = true;
        item->setSelected(false);
        m_formatList->removeRow(item->row());
    }
    enableButtons();
}

void SoftProofingPreferencesWidget::saveSettings()
{
    if (!m_changed)
        return;
    m_changed = false;
    SoftProofingDataController* controller = globals ? globals->softProofingDataController : nullptr;
    if (!controller)
        return;
    QList<SoftProofingData*> entries;
    for (int row = 0; row < m_formatList->rowCount(); ++row) {
        auto* item = static_cast<SoftProofingListViewItem*>(m_formatList->item(row, 0));
        if (!item)
            break;
        // A new object for each row, since the page's own copies are deleted with the page.
        entries << new SoftProofingData(item->data());
    }
    controller->addData(&entries);
    // Has to come after addData, so that the lookup sees the new list. Soft proofing is switched
    // off together with clearing the profile.
    if (!controller->containsProfile(globals->softProofingProfile)) {
        globals->setSoftProofingProfile(QString());
        globals->setUseSoftProofing(false);
    }
}
