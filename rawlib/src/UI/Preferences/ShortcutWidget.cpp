/*
 * Edits a page-owned copy of the current model, shown through a sorting proxy, and settles the
 * outcome at the end. Since an edited key reaches the live action at once, saving means writing
 * the user's file and copying the page model into the current one, while cancelling means reading
 * back the backup that the constructor wrote.
 */
#include "UI/Preferences/ShortcutWidget.h"

#include "Utilities/UserPrompt.h"
#include "UI/Kit/AlternateRows.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Preferences/ShortcutSettingsDelegate.h"
#include "UI/Preferences/ShortcutSettingsModel.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {
DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}

QString userFolder()
{
    return globals ? QString(globals->userHome) : QString();
}

} // namespace

ShortcutWidget::ShortcutWidget(QWidget* parent)
    : QWidget(parent), m_model(new ShortcutSettingsModel), m_proxy(new QSortFilterProxyModel)
{
    // The generated setup also connects the on_..._clicked slots by object name, so a renamed
    // button or slot loses its link without a compile error.
    setupUi(this);
    darkenAlternateRows(shortcutSettingsView);
    // Must come before the backup is written below, which stores what this model holds at that
    // point.
    m_model->copyFrom(GlobalsServices::currentShortcutModel(mainWindow()));
    m_proxy->setSourceModel(m_model);
    shortcutSettingsView->setModel(m_proxy);
    shortcutSettingsView->setSortingEnabled(true);
    shortcutSettingsView->sortByColumn(0, Qt::AscendingOrder);
    m_delegate = new ShortcutSettingsDelegate(parent);
    shortcutSettingsView->setItemDelegate(m_delegate);
    // The backup is what Cancel goes back to: without it, the keys in force stay in their file.
    if (!m_model->writeKeys(BString(backupPath())))
        qWarning().noquote() << "The shortcuts could not be backed up to" << backupPath();
}

ShortcutWidget::~ShortcutWidget()
{
    if (QFile::exists(backupPath()))
        // Clean-up of a temporary or of a failed step: the answer already given stands.
        (void)QFile::remove(backupPath());
    // The view is detached before its model and delegate go, and the proxy is deleted before the
    // model it reads from.
    shortcutSettingsView->setItemDelegate(nullptr);
    shortcutSettingsView->setModel(nullptr);
    delete m_delegate;
    delete m_proxy;
    delete m_model;
}

QString ShortcutWidget::backupPath()
{
    return userFolder() + QStringLiteral(".hotkeys_backup.xml");
}

void ShortcutWidget::showEvent(QShowEvent* event)
{
    // Each showing starts again from the current model, so edits not yet saved into it are dropped
    // from the table.
    m_model->copyFrom(GlobalsServices::currentShortcutModel(mainWindow()));
    shortcutSettingsView->reset();
    shortcutSettingsView->resizeColumnToContents(0);
    shortcutSettingsView->resizeColumnToContents(1);
    shortcutSettingsView->update();
    QWidget::showEvent(event);
}

void ShortcutWidget::on_defaultButton_clicked()
{
    m_model->copyFrom(GlobalsServices::defaultShortcutModel(mainWindow()));
    shortcutSettingsView->reset();
}

void ShortcutWidget::on_loadButton_clicked()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open Shortcuts file"), userFolder(), tr("XML files (*.xml)"));
    // The keys read go straight to the live actions; cancelChanges goes back on them by way of the
    // backup.
    if (!path.isEmpty())
        m_model->readKeys(BString(path));
}

void ShortcutWidget::on_saveButton_clicked()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save Shortcuts to File"), userFolder(), tr("XML files (*.xml)"));
    if (!path.isEmpty() && !m_model->writeKeys(BString(path)))
        UserPrompt::notStored(tr("The shortcuts could not be saved to %1").arg(path));
}

void ShortcutWidget::saveSettings()
{
    // The keys hold for this run all the same; the file keeps the earlier ones.
    if (!m_model->writeKeys())
        UserPrompt::notStored(tr("The shortcuts could not be saved: they last until the program ends"));
    if (ShortcutSettingsModel* current = GlobalsServices::currentShortcutModel(mainWindow())) {
        current->copyFrom(m_model);
        current->setChanged(true);
    }
}

void ShortcutWidget::cancelChanges()
{
    if (ShortcutSettingsModel* current = GlobalsServices::currentShortcutModel(mainWindow())) {
        current->readKeys(BString(backupPath()));
        // readKeys sets the changed flag for a file given by path, so it is cleared after the read
        // and not before.
        current->setChanged(false);
    }
}
