/*
 * Moves developer preferences between the page's controls, the globals object and its settings
 * store. loadSettings fills most of the page and saveSettings writes the same values back, while
 * the wheel and colour-correction boxes are read in the constructor and stored by their own slots.
 * Folder choices wait in bin and ref until saveSettings.
 */
#include "UI/Devel/DevelPrefs.h"

#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>

namespace {
QString systemChooser(QWidget* parent, const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
}

// An answer that names an existing folder replaces `folder`; anything else leaves it.
bool takeFolder(const QString& answer, QString& folder)
{
    // A cancelled dialog answers with an empty string, so the old path stays.
    if (answer.isEmpty() || !QFileInfo(answer).isDir())
        return false;
    folder = answer;
    return true;
}
} // namespace

// Both folder buttons call through this pointer, so replacing it affects every DevelPrefs page.
QString (*DevelPrefs::s_chooseFolder)(QWidget*, const QString&) = systemChooser;

DevelPrefs::DevelPrefs(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // This box and the next are stored as soon as they are toggled, so saveSettings leaves them
    // out.
    chkWheelUpZoomsIn->setChecked(lmv::readFlag(globals->settings, QStringLiteral("/Preferences/wheelUpZoomsIn"),
                                                true));
    chkAdvancedColorCorrection->setChecked(
        lmv::readFlag(globals->settings, QStringLiteral("/Preferences/SelectiveColorWidget/showAdvancedControls"),
                      false));
    const QString home = QString(globals->systemHome);
    const QPixmap folder = QIcon(home + QStringLiteral("/images/folder.svg")).pixmap(20, 20, QIcon::Normal, QIcon::Off);
    btnBin->setIcon(QIcon(folder));
    btnRef->setIcon(QIcon(folder));
}

void DevelPrefs::loadSettings()
{
    blackSub->setChecked(globals->blackSub);
    inputScale->setChecked(globals->inputScale);
    applyGains->setChecked(globals->applyGains);
    resource_combo->setCurrentIndex(globals->resourceUsage);
    hr_checkbox->setChecked(globals->hrON);
    chkProfilerMode->setChecked(globals->profilerMode);
    globals->settings.beginGroup(QStringLiteral("ArgyllCms"));
    // Inside the group the full key is ArgyllCms/binPath. The group must be closed before LowMem
    // is read, or that key would be looked up under ArgyllCms too.
    bin = lmv::readText(globals->settings, QStringLiteral("binPath"));
    ref = lmv::readText(globals->settings, QStringLiteral("refPath"));
    globals->settings.endGroup();
    txtBin->setText(bin);
    txtRef->setText(ref);
    m_lowMemCheck->setChecked(lmv::readFlag(globals->settings, QStringLiteral("/Preferences/OpenCL/LowMem"), true));
}

void DevelPrefs::saveSettings()
{
    globals->blackSub = blackSub->isChecked();
    globals->inputScale = inputScale->isChecked();
    globals->applyGains = applyGains->isChecked();
    globals->setResourceUsage(resource_combo->currentIndex());
    globals->sethrON(hr_checkbox->isChecked());
    globals->settings.beginGroup(QStringLiteral("ArgyllCms"));
    // Written from the member, which holds the accepted folder; the text box only displays it.
    globals->settings.setValue(QStringLiteral("binPath"), bin);
    globals->settings.setValue(QStringLiteral("refPath"), ref);
    globals->settings.endGroup();
    globals->settings.setValue(QStringLiteral("/Preferences/OpenCL/LowMem"), m_lowMemCheck->isChecked());
    globals->setProfilerMode(chkProfilerMode->isChecked());
}

void DevelPrefs::on_chkWheelUpZoomsIn_toggled(bool b)
{
    globals->settings.setValue(QStringLiteral("/Preferences/wheelUpZoomsIn"), b);
}

void DevelPrefs::on_chkAdvancedColorCorrection_toggled(bool b)
{
    globals->settings.setValue(QStringLiteral("/Preferences/SelectiveColorWidget/showAdvancedControls"), b);
}

void DevelPrefs::on_btnBin_clicked()
{
    // bin and its text box change together, and only when the answer was accepted.
    if (takeFolder(s_chooseFolder(this, tr("Select the Argyll CMS 'bin' Folder")), bin))
        txtBin->setText(bin);
}

void DevelPrefs::on_btnRef_clicked()
{
    if (takeFolder(s_chooseFolder(this, tr("Select the Argyll CMS 'ref' Folder")), ref))
        txtRef->setText(ref);
}
