// The settings selection dialog: a grid of option groups, a tree of options with values and the
// layer list, over one controller; name, copy-set and view-only modes.
#include "UI/SettingsTree/CSettingsTreeDialog.h"

#include "UI/Dialogs/CFilenameValidator.h"
#include "UI/Presets/CPresetsController.h"
#include "UI/SettingsTree/CSettingsGridWidget.h"
#include "UI/Panels/CSettingsLayersWidget.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/SettingsTree/CSettingsTreeWidget.h"
#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Builds the dialog's grid, tree and layer views over one controller, which the dialog creates and
// deletes itself. Choices made in the views land in that controller, and the copy methods read
// them back from it, so the dialog keeps no selection of its own. Callers first feed it with
// setVersion() and setImportSettings(), or switch it with copySetMode() or viewOnlyMode(), and
// fetch the result afterwards. In name mode a validator on the name field also decides whether OK
// can be pressed. The current tab and the window size go to the application settings when the
// dialog is hidden and come back in the constructor.
const char* const kGroup = "SettingsTreeDialog";
}

// The order matters: the controller must exist before the views that take it, and the tabs before
// readSettings(), which counts them.
CSettingsTreeDialog::CSettingsTreeDialog(QWidget*, bool nameMode) : QDialog(nullptr), m_nameMode(nameMode)
{
    // Shared by all dialogs of the run and raised only in name mode: the first proposes "Untitled
    // 1", the next "Untitled 2".
    static int s_untitled = 1;

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_controller = new CSettingsTreeController(nullptr);

    if (m_nameMode) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(tr("Name:"), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_nameField = new QLineEdit(this);
        row->addWidget(label);
        row->addWidget(m_nameField);
        layout->addLayout(row);
        m_nameField->setText(tr("Untitled ") + QString::number(s_untitled++));
        // Unlike removeFilenameValidator(), this does not call enableButtons(), which would use
        // m_ok before it is created. The button gets its first state at the end of the
        // constructor.
        filenameValidator(CPresetsController::presetsHome().toQString(), QStringLiteral("xmp"));
        QString text = m_nameField->text();
        // QLineEdit does not run fixup() on text set by code, so the proposed name is passed
        // through the validator by hand. fixup() changes its argument, hence the local copy.
        m_nameField->validator()->fixup(text);
        m_nameField->setText(text);
        // textEdited reports the user's typing only, not setText(), so code that sets the name has
        // to update the button itself.
        connect(m_nameField, &QLineEdit::textEdited, this, &CSettingsTreeDialog::enableButtons);
        setWindowTitle(tr("Save Preset"));
    } else {
        setWindowTitle(tr("Select Settings"));
    }

    m_tabs = new QTabWidget(this);
    m_gridView = new CSettingsGridWidget(m_tabs, m_controller);
    m_treeView = new CSettingsTreeWidget(m_tabs, m_controller);
    m_tabs->addTab(m_gridView, tr("Main Layer: Basic"));
    m_tabs->addTab(m_treeView, tr("Main Layer: Advanced"));
    m_gridView->layout()->setContentsMargins(12, 12, 12, 12);
    m_treeView->layout()->setContentsMargins(12, 12, 12, 12);

    layout->setSpacing(7);
    // The stretch factor gives spare height to the tabs rather than to the layer list.
    layout->addWidget(m_tabs, 10);
    m_layersView = new CSettingsLayersWidget(this, m_controller);
    layout->addWidget(m_layersView);

    auto* buttons = new QHBoxLayout;
    m_all = new QPushButton(tr("All"), this);
    m_all->setToolTip(tr("Select all Settings"));
    m_none = new QPushButton(tr("None"), this);
    m_none->setToolTip(tr("Select no Settings"));
    m_reset = new QPushButton(tr("Reset"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_all);
    buttons->addWidget(m_none);
    buttons->addWidget(m_reset);
    buttons->addStretch(10);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    layout->setContentsMargins(15, 15, 15, 9);
    layout->setSpacing(5);

    // The casts give the braced list a single element type; with three different pointer types the
    // loop would not compile.
    for (CBaseSettingsWidget* view : {static_cast<CBaseSettingsWidget*>(m_gridView),
                                      static_cast<CBaseSettingsWidget*>(m_treeView),
                                      static_cast<CBaseSettingsWidget*>(m_layersView)}) {
        connect(m_all, &QPushButton::clicked, view, &CBaseSettingsWidget::enableAll);
        connect(m_none, &QPushButton::clicked, view, &CBaseSettingsWidget::enableNone);
    }
    // The layer choices are not reset.
    connect(m_reset, &QPushButton::clicked, m_gridView, &CBaseSettingsWidget::resetEnabled);
    connect(m_reset, &QPushButton::clicked, m_treeView, &CBaseSettingsWidget::resetEnabled);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // Runs once the tabs are filled, since the stored tab index is bounded by their count.
    readSettings();
    if (m_nameMode)
        m_ok->setEnabled(m_nameField->hasAcceptableInput());
}

// The controller goes first, while the child views still exist; Qt deletes those later, in the
// base destructor. The tree model holds a guarded pointer that is null by then, so the reset below
// leaves it with no rows.
CSettingsTreeDialog::~CSettingsTreeDialog()
{
    delete m_controller;
    m_controller = nullptr;
    // The tree's entries went with the controller: the still-shown view must not reach them.
    m_treeView->dataChanged(nullptr, nullptr);
}

void CSettingsTreeDialog::setVersion(const AssetPtr<VersionAsset>& version, Settings* settings)
{
    m_controller->setVersion(version, settings);
}

bool CSettingsTreeDialog::setImportSettings(Settings* reference)
{
    const bool ok = m_controller->setImportSettings(reference);
    // The layer states are set up only if the layer list is on, so doShowLayerSelection(true) has
    // to come before this call to have an effect here.
    if (m_layersView->m_showLayers)
        m_controller->setupLayerPosCheckStateMap();
    m_gridView->dataChanged(nullptr, nullptr);
    return ok;
}

void CSettingsTreeDialog::setSpecificSettings(Settings* settings)
{
    // The reference is dropped before the settings arrive, so that they are not compared with one
    // left from an earlier call.
    m_controller->setImportSettings(nullptr);
    m_controller->settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), settings, false);
    m_gridView->dataChanged(nullptr, nullptr);
}

Settings* CSettingsTreeDialog::copyEnabledSettings()
{
    return m_controller->copyEnabledSettings();
}

void CSettingsTreeDialog::copyEnabledLayers(Settings* settings)
{
    // Null is ignored here and does not reach the controller.
    if (settings)
        m_controller->copyEnabledLayers(settings);
}

CopySetData::CopyLayers CSettingsTreeDialog::copySetSelectedLayer()
{
    return m_controller->copySetSelectedLayer();
}

void CSettingsTreeDialog::doShowLayerSelection(bool show)
{
    // Besides showing the list, the flag is what setImportSettings() tests later.
    m_layersView->m_showLayers = show;
    m_layersView->dataChanged(nullptr, nullptr);
}

void CSettingsTreeDialog::copySetMode(Settings* settings, CopySetData::CopyLayers layers)
{
    removeFilenameValidator();
    // Both flags are set before the settings are handed over, because the refresh that follows
    // reads them: singleColumn makes the tree model report one column and drop the values.
    m_controller->singleColumn = true;
    m_controller->copySetMode = true;
    setWindowTitle(tr("Copy Set"));
    setSpecificSettings(settings);
    m_layersView->m_singleChoice = true;
    m_layersView->m_showLayers = true;
    m_layersView->dataChanged(nullptr, nullptr);
    // The choice is set after the list has become single-choice and visible, and the second
    // refresh then displays it.
    m_controller->copySetSelectedLayer(layers);
    m_layersView->dataChanged(nullptr, nullptr);
    m_gridView->layersChanged();
    m_treeView->layersChanged();
    // Comes last, as it walks the groups of the settings loaded above and opens those with
    // something selected.
    m_treeView->expandEnabledGroups();
}

void CSettingsTreeDialog::viewOnlyMode(Settings* settings)
{
    // Only OK stays visible, so there is nothing left to change or discard.
    m_none->hide();
    m_reset->hide();
    m_cancel->hide();
    m_all->hide();
    removeFilenameValidator();
    if (m_nameField)
        m_nameField->setReadOnly(true);
    // Must be set before the views refresh: the tree model then returns flags without the
    // user-checkable one, so marks are displayed but cannot be toggled.
    m_controller->readOnly = true;
    m_controller->hideUnselectedValues = true;
    setWindowTitle(tr("View Preset"));
    setSpecificSettings(settings);
    m_gridView->isReadOnly(true);
    m_gridView->layersChanged();
    m_treeView->layersChanged();
    m_treeView->expandEnabledGroups();
    m_layersView->hide();
}

QString CSettingsTreeDialog::filename() const
{
    return m_nameMode ? m_nameField->text() : QString();
}

void CSettingsTreeDialog::filename(const QString& name)
{
    if (!m_nameMode)
        return;
    // The name is adjusted by the current validator first, so the field may end up with a
    // different text from the one passed in.
    QString text = name;
    if (const QValidator* v = m_nameField->validator())
        v->fixup(text);
    m_nameField->setText(text);
    // setText() does not emit textEdited, so the button is updated explicitly.
    enableButtons();
}

void CSettingsTreeDialog::filenameValidator(const QString& folder, const QString& extension)
{
    if (!m_nameMode)
        return;
    // The line edit does not delete a validator it is given up for another. The new one is
    // installed before the old one is deleted, so the field never points to a deleted object; on
    // the first call the old one is null and the delete does nothing.
    const QValidator* old = m_nameField->validator();
    m_nameField->setValidator(new CFilenameValidator(m_nameField, QFileInfo(folder), extension));
    delete old;
}

void CSettingsTreeDialog::removeFilenameValidator()
{
    if (!m_nameMode)
        return;
    const QValidator* old = m_nameField->validator();
    // Accepts one or more characters other than backslash, slash, colon, asterisk, question mark,
    // double quote and bar, without regard to a folder: "Warm 2" passes, "a/b" does not. An empty
    // name is not acceptable either, which disables OK.
    m_nameField->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("[^\\\\/:*?\"|]+"), Qt::CaseSensitive, QRegExp::RegExp), m_nameField));
    delete old;
    // The same text may be judged differently by the new validator.
    enableButtons();
}

void CSettingsTreeDialog::layersCheckState(QList<Qt::CheckState>& states)
{
    // The list position becomes the layer position: Checked, Unchecked gives 0 to Checked and 1 to
    // Unchecked. The new map replaces the controller's old one entirely, and the views are not
    // refreshed here.
    QMap<int, Qt::CheckState> map;
    for (int i = 0; i < states.size(); ++i)
        map.insert(i, states[i]);
    m_controller->layerPosToCheckStateMap(map);
}

void CSettingsTreeDialog::enableButtons()
{
    if (m_nameMode)
        m_ok->setEnabled(m_nameField->hasAcceptableInput());
}

void CSettingsTreeDialog::readSettings()
{
    if (!globals)
        return;
    QSettings& s = globals->settings;
    s.beginGroup(QLatin1String(kGroup));
    // The bounds keep the index to existing tabs, with two tabs 0 to 1.
    m_tabs->setCurrentIndex(lmv::readWhole(s, QStringLiteral("tab"), 0, 0, m_tabs->count() - 1));
    const QSize size = lmv::readSize(s, QStringLiteral("size"), QSize(), QSize(0, 0), lmv::largestWindow());
    // The settings object is shared, so the group must be closed again or later keys would land
    // under it.
    s.endGroup();
    // With no stored size the default is -1 by -1, which fails this test and leaves the size to
    // the layout.
    if (size.width() > 0 && size.height() > 0)
        resize(size);
}

void CSettingsTreeDialog::writeSettings()
{
    if (!globals)
        return;
    QSettings& s = globals->settings;
    s.beginGroup(QLatin1String(kGroup));
    s.setValue(QStringLiteral("tab"), m_tabs->currentIndex());
    s.setValue(QStringLiteral("size"), size());
    s.endGroup();
}

void CSettingsTreeDialog::hideEvent(QHideEvent* event)
{
    // Accepting, rejecting and closing all hide the dialog, so this one place stores its state for
    // each of them.
    writeSettings();
    QDialog::hideEvent(event);
}
