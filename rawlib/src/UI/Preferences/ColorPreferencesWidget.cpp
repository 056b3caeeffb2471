/*
 * Keeps a working copy of the color profile choices between the global settings and the page's
 * controls. loadSettings fills the controls and two members from globals, the slots change just
 * that working copy, and saveSettings writes it back. The monitor profile is held as a full path
 * in m_monitorProfile while its edit shows the file name; the JPEG and TIFF choices live in their
 * labels' text alone. m_useSystemProfile decides whether the user's own path or the system's
 * applies, and updateUi must follow each change of it.
 */
#include "UI/Preferences/ColorPreferencesWidget.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "UI/Preferences/MainWindowLinks.h"
#include "UI/Preferences/ProfileFileDialog.h"
#include "Utilities/Product.h"

#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The folder icon, drawn once at 20 x 20 from the support files.
QIcon folderIcon()
{
    const QString home = globals ? QString(globals->systemHome) : QString();
    QSvgRenderer renderer(home + QStringLiteral("/images/folder.svg"));
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined contents, so without this fill an unreadable SVG would leave
    // random pixels instead of an empty icon.
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return QIcon(pixmap);
}

} // namespace

ColorPreferencesWidget::ColorPreferencesWidget(QWidget* parent, char const* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(QString::fromUtf8(name ? name : ""));
    setupUi(this);
    const QIcon icon = folderIcon();
    for (CIconButton* button : {m_selectButton, m_selectJPEGProfile, m_selectTIFFProfile}) {
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
    }
}

// Falls back to a fixed file name when ICCManager reports no monitor profile, so the result is
// never empty.
QString ColorPreferencesWidget::systemMonitorProfile()
{
    const QString name = ICCManager::getDefaultMonitorProfileName();
    return name.isEmpty() ? QStringLiteral("DefaultMonitor.icm") : name;
}

// The edit and its two buttons make sense just for a profile of the user's own, so they go grey
// while the system profile is in use.
void ColorPreferencesWidget::updateUi()
{
    const bool own = !m_useSystemProfile;
    m_profileEdit->setEnabled(own);
    m_selectButton->setEnabled(own);
    m_resetButton->setEnabled(own);
}

void ColorPreferencesWidget::loadSettings()
{
    m_useSystemProfile = globals && globals->useSystemProfile;
    m_monitorProfile = m_useSystemProfile ? systemMonitorProfile() : (globals ? QString(globals->monitorProfile) : QString());
    // An empty path or a file that is gone counts as no choice: the system's profile is put in its
    // place, while m_useSystemProfile keeps its value.
    if (QFileInfo::exists(m_monitorProfile))
        m_profileEdit->setText(fileNameOf(m_monitorProfile));
    else
        resetProfile();
    chkSystemDefault->setChecked(m_useSystemProfile);
    m_defaultJPEGProfileEdit->setText(globals ? QString(globals->defaultJPEGProfile) : QString());
    m_defaultTIFFProfileEdit->setText(globals ? QString(globals->defaultTIFFProfile) : QString());
    // Needed although the check box was just set: setChecked emits nothing when the box already
    // has that state.
    updateUi();
}

// Ticking replaces the path at once. Unticking keeps the system path as the starting point for the
// user's own choice.
void ColorPreferencesWidget::on_chkSystemDefault_toggled(bool b)
{
    m_useSystemProfile = b;
    if (b)
        resetProfile();
    updateUi();
}

// Changes the path and its text but not m_useSystemProfile, so it also serves as a plain reset
// while the user picks a file.
void ColorPreferencesWidget::resetProfile()
{
    m_monitorProfile = systemMonitorProfile();
    m_profileEdit->setText(fileNameOf(m_monitorProfile));
}

void ColorPreferencesWidget::resetJpegProfile()
{
    m_defaultJPEGProfileEdit->setText(QStringLiteral("srgb.icm"));
}

void ColorPreferencesWidget::resetTiffProfile()
{
    m_defaultTIFFProfileEdit->setText(QStringLiteral("srgb.icm"));
}

void ColorPreferencesWidget::showFileMissing()
{
    QMessageBox box(QMessageBox::Information, tr("Dorrin"), tr("The selected file could not be opened."),
                    QMessageBox::Ok, MainWindowLinks::mainWindow());
    box.setButtonText(QMessageBox::Ok, tr("OK"));
    box.exec();
}

// Three outcomes: cancelling keeps the current profile, a file that doesn't exist falls back to
// the system profile, and a file that fails validation gives a warning and keeps the current one.
void ColorPreferencesWidget::selectProfile()
{
    const QString path =
        ProfileFileDialog::getOpenFileName(this, tr("Choose a monitor profile"), m_monitorProfile, tr("Monitor Profile (*.*)"));
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        showFileMissing();
        resetProfile();
        return;
    }
    if (ICCManager::validMonitorProfile(path)) {
        m_monitorProfile = path;
        m_profileEdit->setText(fileNameOf(path));
    } else {
        CWarningDialog::inform(nullptr, tr("Not a valid monitor profile."),
                               tr("%1 only supports RGB color profiles.").arg(Product::applicationNameShortWithVersion()));
    }
}

// Shared by the JPEG and TIFF slots. `reset` runs just when the chosen file doesn't exist;
// cancelling or an invalid profile leaves the label alone. The label gets the file name without
// its folder, and saveSettings stores that text.
void ColorPreferencesWidget::selectDefaultProfile(const QString& title, QLabel* label,
                                                  void (ColorPreferencesWidget::*reset)())
{
    const QString start = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/Profiles/");
    const QString path = ProfileFileDialog::getOpenFileName(this, title, start, tr("Profile (*.*)"));
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        showFileMissing();
        (this->*reset)();
        return;
    }
    if (ICCManager::validInputProfile(path))
        label->setText(fileNameOf(path));
    else
        CWarningDialog::inform(nullptr, tr("Not a valid input profile."),
                               tr("%1 only supports RGB color profiles.").arg(Product::applicationNameShortWithVersion()));
}

void ColorPreferencesWidget::selectJPEGProfile()
{
    selectDefaultProfile(tr("Choose a default JPEG profile"), m_defaultJPEGProfileEdit,
                         &ColorPreferencesWidget::resetJpegProfile);
}

void ColorPreferencesWidget::selectTIFFProfile()
{
    selectDefaultProfile(tr("Choose a default TIFF profile"), m_defaultTIFFProfileEdit,
                         &ColorPreferencesWidget::resetTiffProfile);
}

void ColorPreferencesWidget::saveSettings()
{
    // The system profile is asked for again, since the display's profile may have changed while
    // the page was open. This comes before the globals check, so monitorProfilePath() is current
    // even without globals.
    if (m_useSystemProfile)
        m_monitorProfile = systemMonitorProfile();
    if (!globals)
        return;
    // Compared before anything is stored: a refresh only when a profile name changed.
    if (QString(globals->monitorProfile) != QString(m_monitorProfile))
        MainWindowLinks::refreshImageView();
    if (m_defaultJPEGProfileEdit->text() != QString(globals->defaultJPEGProfile))
        MainWindowLinks::refreshImageView();
    if (m_defaultTIFFProfileEdit->text() != QString(globals->defaultTIFFProfile))
        MainWindowLinks::refreshImageView();
    globals->setUseSystemProfile(m_useSystemProfile);
    globals->setMonitorProfile(m_monitorProfile);
    globals->setDefaultJPEGProfile(m_defaultJPEGProfileEdit->text());
    globals->setDefaultTIFFProfile(m_defaultTIFFProfileEdit->text());
}
