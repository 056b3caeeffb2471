/*
 * Turns the editor combo box into a working list and copies it, with the image options, from and
 * to the settings. The box holds the editors first, then a separator and a "Choose..." row, and
 * each editor row carries its App as item data. Loading fills the controls, user changes move the
 * selected index, and saving reads everything back from the controls. Code that rebuilds or edits
 * the rows blocks the box's signals, so that the index handler does not react to half-finished
 * states.
 */
#include "UI/ExternalEditor/ExternalEditorConfigurationUi.h"

#include "Metadata/BModulator.h"
#include "ExternalEditor/ExternalEditorSettings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {
// Upper bound for a saved colour space index: 0 to 13 are kept, anything else becomes 0.
const int kColorSpaceCount = 14;

QString platformChooser(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void tellNotAProgram(QWidget* parent, const QString& path)
{
    QMessageBox::information(parent, QCoreApplication::applicationName(),
                             QCoreApplication::translate("QObject", "\"%1\" is not a program.").arg(path));
}

// The file test is needed beside the permission test, because folders usually carry the execute
// permission too.
bool isProgram(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

namespace ExternalEditor {
namespace ChooseEditorDialog {
QString (*s_getOpenFileName)(QWidget*, const QString&, const QString&, const QString&) = platformChooser;
void (*s_notAProgram)(QWidget*, const QString&) = tellNotAProgram;

QString commonAppsDirectory()
{
    return QStringLiteral("/usr/bin");
}

QString fileFilter()
{
    // Programs carry no suffix: the pattern lists every file.
    return QCoreApplication::translate("QObject", "Applications (*%1)").arg(QString());
}
} // namespace ChooseEditorDialog
} // namespace ExternalEditor

using ExternalEditor::App;

ExternalEditorConfigurationUi::IsEditorSelectedChangedEmitter::IsEditorSelectedChangedEmitter(
    ExternalEditorConfigurationUi& ui)
    : m_ui(ui), m_wasSelected(ui.isEditorSelected())
{
}

// Emits from the destructor, so early returns are covered as well. Declare the guard before the
// change it watches, and outside any signal blocker's block, so that listeners run when the box is
// complete and live again.
ExternalEditorConfigurationUi::IsEditorSelectedChangedEmitter::~IsEditorSelectedChangedEmitter()
{
    const bool now = m_ui.isEditorSelected();
    if (now != m_wasSelected)
        emit m_ui.isEditorSelectedChanged(now);
}

ExternalEditorConfigurationUi::ExternalEditorConfigurationUi(QWidget* parentWidget, ExternalEditor::Settings& settings,
                                                             QComboBox* editorBox, QComboBox* fileFormatBox,
                                                             QComboBox* colorSpaceBox, QSpinBox* dpiBox)
    : m_parentWidget(parentWidget), m_settings(settings), m_editorBox(editorBox), m_fileFormatBox(fileFormatBox),
      m_colorSpaceBox(colorSpaceBox), m_dpiBox(dpiBox)
{
    // The list of profile names ends at a null pointer or an empty name. The row number is the
    // value saved as the colour space, so the order of the names matters.
    for (int i = 0; profilesDisplay[i] && profilesDisplay[i][0]; ++i)
        m_colorSpaceBox->addItem(QIcon(), QString::fromUtf8(profilesDisplay[i]));
    connect(m_editorBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExternalEditorConfigurationUi::onCurrentEditorIndexChanged);
}

void ExternalEditorConfigurationUi::loadSettings()
{
    resetEditorComboBox();
    const ExternalEditor::ImageOptions& options = m_settings.imageOptions();
    // Format 1 is the first row and any other value the second; saveSettings() maps the rows back
    // to 1 and 2.
    m_fileFormatBox->setCurrentIndex(options.fileFormat == 1 ? 0 : 1);
    m_colorSpaceBox->setCurrentIndex(options.colorSpace);
    m_dpiBox->setValue(options.dpi);
}

void ExternalEditorConfigurationUi::saveSettings() const
{
    ExternalEditor::ImageOptions options;
    options.fileFormat = m_fileFormatBox->currentIndex() == 0 ? 1 : 2;
    const int space = m_colorSpaceBox->currentIndex();
    options.colorSpace = space >= 0 && space < kColorSpaceCount ? space : 0;
    // The form's dpi box allows 0, which is saved as 1.
    options.dpi = qBound(1, m_dpiBox->value(), 20000);
    // The index is a position in the box, so it fits the list only because the apps are collected
    // in box order.
    m_settings.set(getAppsFromComboBox(), m_selectedIndex, options);
}

// Leaves out the separator and "Choose...": three editors make five rows, and the result is 3. On
// an empty box it is -2, and loops up to it do not run.
int ExternalEditorConfigurationUi::appsEndIndex() const
{
    return m_editorBox->count() - 2;
}

QList<App> ExternalEditorConfigurationUi::getAppsFromComboBox() const
{
    QList<App> apps;
    for (int i = 0; i < appsEndIndex(); ++i)
        apps << m_editorBox->itemData(i, Qt::UserRole).value<App>();
    return apps;
}

// The App goes in as the item's user data, under the role that the readers of the box ask for.
// Positions must stay at or before the separator, or appsEndIndex() no longer marks the end of the
// editors.
void ExternalEditorConfigurationUi::insertAppInComboBox(int position, const App& app)
{
    m_editorBox->insertItem(position, app.icon(), app.uiName(), QVariant::fromValue(app));
}

void ExternalEditorConfigurationUi::resetEditorComboBox()
{
    // Clearing and filling the box moves its current index; unblocked, the handler would overwrite
    // m_selectedIndex on the way.
    const QSignalBlocker blocker(m_editorBox);
    // Both calls can change the list, so they come before the rows are built and the index is
    // read.
    m_settings.removeAppsThatAreNotOnDisk();
    m_settings.detectAndAppendApps();

    m_editorBox->clear();
    for (const App& app : m_settings.apps())
        insertAppInComboBox(m_editorBox->count(), app);
    m_editorBox->insertSeparator(m_editorBox->count());
    m_editorBox->addItem(QIcon(), QCoreApplication::translate("ExternalEditorConfigurationUi", "Choose..."));

    m_selectedIndex = m_settings.selectedEditorIndex();
    m_editorBox->setCurrentIndex(m_selectedIndex);
    // Emitted even if the state is the same as before, so that listeners get a starting value on
    // load.
    emit isEditorSelectedChanged(isEditorSelected());
}

void ExternalEditorConfigurationUi::onCurrentEditorIndexChanged(int index)
{
    // The last row is a command, not an editor: with three editors it is row 4 of 0 to 4.
    // m_selectedIndex is left alone, so the former choice can be restored.
    if (index == m_editorBox->count() - 1) {
        chooseCustomEditor();
        return;
    }
    IsEditorSelectedChangedEmitter guard(*this);
    m_selectedIndex = m_editorBox->currentIndex();
}

void ExternalEditorConfigurationUi::chooseCustomEditor()
{
    IsEditorSelectedChangedEmitter guard(*this);
    {
        const QSignalBlocker blocker(m_editorBox);
        const QString path = ExternalEditor::ChooseEditorDialog::s_getOpenFileName(
            m_parentWidget, QCoreApplication::translate("QObject", "Select External Editor"),
            ExternalEditor::ChooseEditorDialog::commonAppsDirectory(), ExternalEditor::ChooseEditorDialog::fileFilter());
        if (!path.isEmpty() && !isProgram(path)) {
            qDebug() << "Not a program, not taken as the external editor:" << path;
            ExternalEditor::ChooseEditorDialog::s_notAProgram(m_parentWidget, path);
        } else if (!path.isEmpty()) {
            const App chosen = App::fromValidPath(path);
            // Looks for the same path among the rows, so choosing a listed program selects its row
            // and adds no duplicate.
            int found = -1;
            for (int i = 0; i < appsEndIndex() && found < 0; ++i) {
                if (ExternalEditor::comparePaths(m_editorBox->itemData(i, Qt::UserRole).value<App>().path(),
                                                 chosen.path()) == 0)
                    found = i;
            }
            if (found < 0) {
                // Inserting at the front moves the other editors down by one; the old index is
                // replaced right after, so it needs no correction.
                insertAppInComboBox(0, chosen);
                found = 0;
            }
            m_selectedIndex = found;
        }
        // Runs for every outcome, because the box still shows "Choose...". After a cancelled or
        // refused choice it returns to the former editor, or to none at -1.
        m_editorBox->setCurrentIndex(m_selectedIndex);
    }
}

void ExternalEditorConfigurationUi::removeCurrentApp()
{
    if (m_selectedIndex == -1)
        return;
    {
        const QSignalBlocker blocker(m_editorBox);
        m_editorBox->removeItem(m_selectedIndex);
        // Counted after the removal: if the only editor went, two rows are left, the end index is
        // 0 and the selection becomes -1. Otherwise the first editor is selected.
        m_selectedIndex = appsEndIndex() <= 0 ? -1 : 0;
        m_editorBox->setCurrentIndex(m_selectedIndex);
    }
    // An editor was selected on entry, so the state changes only when the last one is gone.
    if (m_selectedIndex == -1)
        emit isEditorSelectedChanged(false);
}
