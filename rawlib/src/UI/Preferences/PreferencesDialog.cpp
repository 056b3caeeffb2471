#include "UI/Preferences/PreferencesDialog.h"

#include "UI/Preferences/CLSettingsWidget.h"
#include "UI/Preferences/CachePreferencesWidget.h"
#include "UI/Preferences/ColorPreferencesWidget.h"
#include "UI/Preferences/CopySetPreferencesWidget.h"
#include "UI/Preferences/CropPreferencesWidget.h"
#include "UI/Preferences/DefaultSettingsPreferencesWidget.h"
#include "UI/Devel/DevelPrefs.h"
#include "UI/Preferences/DisplayPreferencesWidget.h"
#include "UI/ExternalEditor/ExternalEditorServices.h"
#include "Globals/GlobalsServices.h"
#include "UI/ExternalEditor/ExternalEditorWidget.h"
#include "UI/Preferences/GeneralPreferencesWidget.h"
#include "Globals/Globals.h"
#include "UI/Preferences/PerformancePreferencesWidget.h"
#include "UI/Preferences/RenamePreferencesWidget.h"
#include "UI/Preferences/SequencesPreferencesWidget.h"
#include "UI/Preferences/ShortcutWidget.h"
#include "UI/Preferences/SoftProofingPreferencesWidget.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>

void (*PreferencesDialog::s_pageSaved)(ePrefPane) = nullptr;

const char* PreferencesDialog::lastRowKey()
{
    return "/Preferences/lastSelectedPrefRow";
}

PreferencesDialog::PreferencesDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setModal(modal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setupUi(this);
    m_general = nullptr;
    m_display = nullptr;
    m_color = nullptr;
    m_cache = nullptr;
    m_rename = nullptr;
    m_keyboard = nullptr;
    m_softProofing = nullptr;
    m_copySets = nullptr;
    m_sequences = nullptr;
    m_devel = nullptr;
    m_defaults = nullptr;
    m_crop = nullptr;
    m_performance = nullptr;
    m_cl = nullptr;
    m_externalEditor = nullptr;
    init();
}

void PreferencesDialog::addPage(ePrefPane pane, QWidget* page, const char* title)
{
    const int row = m_listBox->count();
    m_paneMap.insert(pane, row);
    m_widgetStack->insertWidget(row, page);
    m_listBox->insertItem(row, QCoreApplication::translate("PreferencesDialog", title));
}

void PreferencesDialog::init()
{
    m_paneMap.clear();
    if (QWidget* placeholder = m_widgetStack->findChild<QWidget*>(QStringLiteral("page"))) {
        m_widgetStack->removeWidget(placeholder);
        delete placeholder;
    }

    m_general = new GeneralPreferencesWidget(this);
    addPage(General, m_general, QT_TRANSLATE_NOOP("PreferencesDialog", "General"));
    m_general->loadSettings();

    m_display = new DisplayPreferencesWidget(this);
    addPage(Display, m_display, QT_TRANSLATE_NOOP("PreferencesDialog", "Display"));
    m_display->loadSettings();

    m_color = new ColorPreferencesWidget(this);
    addPage(ColorManagement, m_color, QT_TRANSLATE_NOOP("PreferencesDialog", "Color Management"));
    m_color->loadSettings();

    m_cache = new CachePreferencesWidget(this);
    addPage(ImportCache, m_cache, QT_TRANSLATE_NOOP("PreferencesDialog", "Import & Cache"));
    m_cache->loadSettings();

    // The renaming, sequences and keyboard pages fill themselves when built.
    m_rename = new RenamePreferencesWidget(this);
    addPage(Renaming, m_rename, QT_TRANSLATE_NOOP("PreferencesDialog", "Renaming"));

    m_sequences = new SequencesPreferencesWidget(this);
    addPage(Sequences, m_sequences, QT_TRANSLATE_NOOP("PreferencesDialog", "Sequences"));

    m_keyboard = new ShortcutWidget(this);
    addPage(Keyboard, m_keyboard, QT_TRANSLATE_NOOP("PreferencesDialog", "Keyboard"));

    m_softProofing = new SoftProofingPreferencesWidget(this);
    addPage(SoftProofing, m_softProofing, QT_TRANSLATE_NOOP("PreferencesDialog", "Soft Proofing"));
    m_softProofing->loadSettings();

    m_copySets = new CopySetPreferencesWidget(this);
    addPage(CopySets, m_copySets, QT_TRANSLATE_NOOP("PreferencesDialog", "Copy Sets"));
    m_copySets->enableButtons();

    m_defaults = new DefaultSettingsPreferencesWidget(this);
    addPage(DefaultSettings, m_defaults, QT_TRANSLATE_NOOP("PreferencesDialog", "Default Settings"));
    m_defaults->loadSettings();

    m_crop = new CropPreferencesWidget(this);
    addPage(Cropping, m_crop, QT_TRANSLATE_NOOP("PreferencesDialog", "Cropping"));
    m_crop->loadSettings();

    m_externalEditor = new ExternalEditorWidget(this);
    addPage(ExternalEditor, m_externalEditor, QT_TRANSLATE_NOOP("PreferencesDialog", "External Editor"));
    m_externalEditor->loadSettings();

    m_performance = new PerformancePreferencesWidget(this);
    addPage(Performance, m_performance, QT_TRANSLATE_NOOP("PreferencesDialog", "Performance"));
    m_performance->loadSettings();

    m_cl = new CLSettingsWidget(this);
    addPage(HardwareAcceleration, m_cl, QT_TRANSLATE_NOOP("PreferencesDialog", "Hardware Acceleration"));
    m_cl->loadSettings();

    if (globals && globals->developerMode()) {
        m_devel = new DevelPrefs(this);
        addPage(Development, m_devel, QT_TRANSLATE_NOOP("PreferencesDialog", "Development"));
        m_devel->loadSettings();
    }

    const int row = globals ? lmv::readEnum(globals->settings, QLatin1String(lastRowKey()), 0, 0,
                                            m_listBox->count() - 1) : 0;
    m_listBox->setCurrentRow(row);
    m_widgetStack->setCurrentIndex(row);
}

void PreferencesDialog::setCurrentPane(ePrefPane pane)
{
    const auto it = m_paneMap.constFind(pane);
    if (it == m_paneMap.constEnd())
        return;
    if (*it >= 0 && *it < m_listBox->count())
        m_listBox->setCurrentRow(*it);
}

void PreferencesDialog::apply()
{
    auto saved = [](ePrefPane pane) {
        if (s_pageSaved)
            s_pageSaved(pane);
    };
    m_general->saveSettings();
    saved(General);
    m_display->saveSettings();
    saved(Display);
    m_color->saveSettings();
    saved(ColorManagement);
    m_cache->saveSettings();
    saved(ImportCache);
    m_keyboard->saveSettings();
    saved(Keyboard);
    m_softProofing->saveSettings();
    saved(SoftProofing);
    m_copySets->saveSettings();
    saved(CopySets);
    m_rename->saveSettings();
    saved(Renaming);
    m_sequences->saveSettings();
    saved(Sequences);
    m_defaults->saveSettings();
    saved(DefaultSettings);
    m_crop->saveSettings();
    saved(Cropping);
    m_externalEditor->saveSettings();
    saved(ExternalEditor);
    m_cl->saveSettings();
    saved(HardwareAcceleration);
    if (m_devel) {
        m_devel->saveSettings();
        saved(Development);
    }
    m_performance->saveSettings();
    saved(Performance);
}

void PreferencesDialog::storeRow()
{
    if (globals)
        globals->settings.setValue(QLatin1String(lastRowKey()), m_listBox->currentRow());
}

void PreferencesDialog::accept()
{
    apply();
    storeRow();
    QDialog::accept();
}

void PreferencesDialog::reject()
{
    m_keyboard->cancelChanges();
    storeRow();
    QDialog::reject();
}

// The main window's command opens the dialog on the row it showed last.
void GlobalsServices::runPreferencesDialog(QWidget* parent)
{
    PreferencesDialog dialog(parent, nullptr, false);
    dialog.exec();
}

// The editor actions open the dialog on a page of their choice: the stored row is applied first,
// the pane afterwards.
void GlobalsServices::runPreferencesDialog(QWidget* parent, int pane)
{
    PreferencesDialog dialog(parent, nullptr, false);
    // A number outside the panes' range is no pane at all (and no value of their type).
    if (pane >= PreferencesDialog::General && pane <= PreferencesDialog::Development)
        dialog.setCurrentPane(PreferencesDialog::ePrefPane(pane));
    dialog.exec();
}
