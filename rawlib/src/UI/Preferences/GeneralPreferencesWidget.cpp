/*
 * Transfers the general settings between the globals object and the page, and runs the language
 * change. The user folder is shown from globals->userHome but saved under a settings key. The
 * language comes last in saving because it may end in a restart, and the other values must be set
 * by then. The two resets act at once on the stored settings, while the folder buttons only fill
 * in text that waits for the next save.
 */
#include "UI/Preferences/GeneralPreferencesWidget.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "Utilities/Product.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
void restartLibrary()
{
    if (globals)
        globals->restartDorrin();
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}
} // namespace

void (*GeneralPreferencesWidget::s_restart)() = &restartLibrary;
QString (*GeneralPreferencesWidget::s_chooseFolder)(QWidget*, const QString&, const QString&) = &chooseFolder;

GeneralPreferencesWidget::GeneralPreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
}

void GeneralPreferencesWidget::loadSettings()
{
    if (!globals)
        return;
    m_clickCombo->setCurrentIndex(globals->clicktoolsize);
    m_allowHover->setChecked(globals->allowHover);
    // Held in milliseconds, edited in seconds: 1500 is passed to the control as 1.5, and
    // saveSettings multiplies 1.5 by 1000 to get 1500 again.
    m_hovertime->setValue(double(float(globals->hovertime) / 1000.0f));
    m_bDoAllowCatalogXMPCreation->setChecked(globals->DoAllowCatalogXMPCreation);
    m_bDoCheckForUpdatesOnStartup->setChecked(globals->DoCheckForUpdatesOnStartup);
    m_userFolder_edit->setText(QDir::toNativeSeparators(QString(globals->userHome)));
    m_catalogFolder_edit->setText(QDir::toNativeSeparators(QString(globals->catalogFolder)));
    m_languageCombo->setCurrentIndex(CurrentLanguage::get().index());
}

void GeneralPreferencesWidget::saveSettings()
{
    if (!globals)
        return;
    globals->setClickSize(m_clickCombo->currentIndex());
    globals->setAllowHover(m_allowHover->isChecked());
    globals->setHoverTime(int(m_hovertime->value() * 1000));
    globals->setDoAllowCatalogXMPCreation(m_bDoAllowCatalogXMPCreation->isChecked());
    globals->setDoCheckForUpdatesOnStartup(m_bDoCheckForUpdatesOnStartup->isChecked());
    globals->settings.setValue(QStringLiteral("/Preferences/General/UserFolder"), m_userFolder_edit->text());
    globals->setDBHome(BString(m_catalogFolder_edit->text()));

    const int chosen = m_languageCombo->currentIndex();
    const int old = CurrentLanguage::get().index();
    if (chosen == old)
        return;
    // The combo index is cast straight to Language, so the order of the entries has to match the
    // enum. The new language is set before the question is asked; cancelling must therefore set
    // the old one back.
    CurrentLanguage::set(Language(chosen), false);
    CWarningDialog dialog(QObject::tr("Language Changed"), QStringLiteral("LanguageChanged"), globals->dialogParent(),
                          QObject::tr("Please restart the application to apply the language changes."),
                          QObject::tr("Cancel Language Change"), QObject::tr("Restart Now"));
    dialog.setIgnoreWarning(false);
    qDebug() << "Language Change from" << old << "to" << chosen;
    // True stands for the cancel button: the old language and the old entry return, and no restart
    // happens.
    if (dialog.runWarning()) {
        CurrentLanguage::set(Language(old), false);
        m_languageCombo->setCurrentIndex(old);
    } else {
        s_restart();
    }
}

void GeneralPreferencesWidget::enableWarningDialogs()
{
    // Removing a group name from QSettings removes every key below it, so one call clears the
    // whole WarningDialog group.
    if (globals)
        globals->settings.remove(QStringLiteral("WarningDialog"));
}

void GeneralPreferencesWidget::on_resetDefaultFilesButton_clicked()
{
    if (globals)
        globals->settings.remove(QStringLiteral("DefaultFiles"));
}

void GeneralPreferencesWidget::browse(QLineEdit* edit, const QString& caption)
{
    const QString folder = s_chooseFolder(this, caption, edit->text());
    // An empty result means the chooser was cancelled, and the text stays as it was.
    if (!folder.isEmpty())
        edit->setText(QFileInfo(folder).absoluteFilePath());
}

void GeneralPreferencesWidget::browseForUserFolder()
{
    browse(m_userFolder_edit,
           tr("Choose a storage location for %1 user data").arg(Product::applicationNameShortWithVersion()));
}

void GeneralPreferencesWidget::browseForCatalogFolder()
{
    browse(m_catalogFolder_edit,
           tr("Choose a default location for %1 Catalogs").arg(Product::applicationNameShortWithVersion()));
}
