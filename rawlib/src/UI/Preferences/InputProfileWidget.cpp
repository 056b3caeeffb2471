/*
 * Shows and edits the input profile options of the hot version. hotnessChanged takes over a new
 * version and registers for it and its settings; settingsChanged copies the settings, and updateUi
 * shows them with the controls' signals blocked. In the other direction a slot builds a partial
 * Settings, which postSettings pushes to the Commander as a command. The profile list is a file
 * system model that fills in the background, and folderChanged repeats the display when entries
 * come or go. m_version links these steps; while it is null, edits are dropped.
 */
#include "UI/Preferences/InputProfileWidget.h"

#include "UI/Dialogs/CWarningDialog.h"
#include "Commands/Commander.h"
#include "Utilities/FileUtilities.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QPainter>
#include <QSvgRenderer>

#include <lcms2.h>

namespace {
// In spite of the key's name, the full path of the last chosen file is stored here;
// getOpenFileName then starts in that file's folder.
const char* const kLastDirKey = "/LastPrompt/lastIccProfileDialogDir";

QString chooseFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QIcon folderIcon()
{
    const QString home = globals ? QString(globals->systemHome) : QString();
    QSvgRenderer renderer(home + QStringLiteral("/images/folder.svg"));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return QIcon(pixmap);
}

QString profilesFolder()
{
    return globals ? globals->userProfilesFolder() : QString();
}

// A partial change: a main layer whose option list sets nothing yet.
Settings* changeWith(OptionList*& options)
{
    // The caller owns the new object until it hands it to postSettings. `options` is reached
    // through it, so it has to be filled in before that call.
    auto* s = new Settings(true);
    options = s->layerByID(Settings::kMainLayerId)->options;
    return s;
}
} // namespace

QString (*InputProfileWidget::s_chooseFile)(QWidget*, const QString&, const QString&, const QString&) = &chooseFile;

InputProfileWidget::InputProfileWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    btnChoose->setIcon(folderIcon());
    btnChoose->setIconSize(QSize(16, 16));
    // The controls whose change signals lead to a command. btnChoose is left out, since refreshing
    // the panel only enables or disables it and emits no click.
    m_controls = {chkInputProfile, cbbProfiles};

    const QString root = profilesFolder();
    // Only read here: a folder that cannot be made lists no profile, and a copy into it says so.
    (void)checkAndCreate(root);
    m_profiles = new QFileSystemModel(this);
    m_profiles->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_profiles->setNameFilters({QStringLiteral("*.icc"), QStringLiteral("*.icm")});
    m_profiles->setReadOnly(true);
    const QModelIndex rootIndex = m_profiles->setRootPath(root);
    blockControlSignals(true);
    if (globals)
        cbbProfiles->setView(globals->getComboListView(cbbProfiles));
    cbbProfiles->setModel(m_profiles);
    cbbProfiles->setRootModelIndex(rootIndex);
    cbbProfiles->setCurrentIndex(-1);
    blockControlSignals(false);
    connect(Commander::instance(), &Commander::hotnessChanged, this, &InputProfileWidget::hotnessChanged);
    // The folder is listed in the background: an entry that appears or goes must not pass for a
    // choice of the user, and the hot version's profile is looked up again among the new entries.
    connect(m_profiles, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { blockControlSignals(true); });
    connect(m_profiles, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { blockControlSignals(true); });
    // Connected after setModel, so the combo box has handled the same signal before folderChanged
    // runs and looks up the name: Qt calls slots in the order of connection.
    connect(m_profiles, &QAbstractItemModel::rowsInserted, this, &InputProfileWidget::folderChanged);
    connect(m_profiles, &QAbstractItemModel::rowsRemoved, this, &InputProfileWidget::folderChanged);
}

void InputProfileWidget::folderChanged()
{
    if (m_version.isNull()) {
        // No version yet: the list keeps showing no entry.
        cbbProfiles->setCurrentIndex(-1);
        blockControlSignals(false);
        return;
    }
    // Ends the block set by the about-to signals. This cannot be left to updateUi, because
    // settingsChanged may return before reaching it.
    blockControlSignals(false);
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    if (!settings.isNull())
        settingsChanged(settings, m_version, nullptr, false);
}

InputProfileWidget::~InputProfileWidget()
{
    // Undoes the registrations made in hotnessChanged. The settings asset is fetched first, as it
    // is reached only through the version.
    if (!m_version.isNull()) {
        AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
        removeAsset(BaseAssetPtr(m_version));
        if (!settings.isNull())
            removeAsset(BaseAssetPtr(settings));
    }
    m_version = AssetPtr<VersionAsset>();
}

void InputProfileWidget::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    // The registrations of the previous version go first: settingsChanged shows whatever settings
    // asset it is given without comparing versions, so a late change of the old one would appear
    // in the panel.
    if (!m_version.isNull()) {
        AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
        removeAsset(BaseAssetPtr(m_version));
        if (!settings.isNull())
            removeAsset(BaseAssetPtr(settings));
        m_version = AssetPtr<VersionAsset>();
    }
    m_version = version;
    if (m_version.isNull()) {
        updateUi(nullptr);
        return;
    }
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    addAsset(BaseAssetPtr(m_version), 0);
    if (!settings.isNull())
        addAsset(BaseAssetPtr(settings), 0);
    AutoUser user;
    m_version->waitBlock(user);
    if (settings.isNull()) {
        updateUi(nullptr);
        return;
    }
    settingsChanged(settings, m_version, nullptr, false);
}

void InputProfileWidget::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                         Settings*, bool before)
{
    // The call made ahead of a change is ignored: the values are read from the asset itself, not
    // from the Settings argument, and would still be the old ones.
    if (before || settingsAsset.isNull())
        return;
    AutoUser user;
    if (settingsAsset->waitBlock(user) != 0)
        return;
    Settings current(false);
    {
        // Only the copy is made under the data lock, which is free again before the controls are
        // updated.
        QMutexLocker lock(settingsAsset->dataLock());
        current = settingsAsset->settings;
    }
    updateUi(&current);
}

void InputProfileWidget::updateUi(Settings* settings)
{
    blockControlSignals(true);
    SettingsLayer* main = settings ? settings->layerByID(Settings::kMainLayerId) : nullptr;
    if (main && main->options) {
        OptionList* o = main->options;
        bool found = false;
        const bool enabled = o->getBool(QStringLiteral("enableInputProfile"), 0, found);
        chkInputProfile->setChecked(found && enabled);
        const QString stored = QString(o->getString(QStringLiteral("inputProfile"), 0, found));
        const QString name = found ? stored : QString();
        // MatchFixedString ignores case, so a stored Studio.icc finds studio.ICC. A name with no
        // file in the folder gives -1, an empty selection.
        cbbProfiles->setCurrentIndex(name.isEmpty() ? -1
                                                    : cbbProfiles->findText(name, Qt::MatchFixedString));
        const bool onMain = settings->curLayer == Settings::kMainLayerId;
        for (QWidget* w : {static_cast<QWidget*>(chkInputProfile), static_cast<QWidget*>(cbbProfiles),
                           static_cast<QWidget*>(btnChoose)})
            w->setEnabled(onMain);
        // With no name stored there is nothing to switch on. A stored name whose file is missing
        // also has index -1, but leaves the check box enabled, so the profile can still be
        // switched off.
        if (onMain && cbbProfiles->currentIndex() < 0 && name.isEmpty())
            chkInputProfile->setEnabled(false);
    } else {
        cbbProfiles->setCurrentIndex(-1);
        chkInputProfile->setChecked(false);
        for (QWidget* w : {static_cast<QWidget*>(chkInputProfile), static_cast<QWidget*>(cbbProfiles),
                           static_cast<QWidget*>(btnChoose)})
            w->setEnabled(false);
    }
    blockControlSignals(false);
}

void InputProfileWidget::blockControlSignals(bool block)
{
    // A plain switch, not a counter: one call with false ends every earlier block, however many
    // there were.
    for (QWidget* w : m_controls)
        w->blockSignals(block);
}

void InputProfileWidget::postSettings(Settings* settings, QString text)
{
    // Takes ownership of `settings`: without a version it is deleted here, otherwise it is handed
    // to the command.
    if (m_version.isNull()) {
        delete settings;
        return;
    }
    Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings, text, QStringList()));
}

void InputProfileWidget::setProfile(QString fileName)
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    // Name and switch go into one change, so one undo reverts both. Studio.icc gives that name and
    // true; an empty name gives false.
    o->setString(QStringLiteral("inputProfile"), 0, BString(fileName));
    o->setBool(QStringLiteral("enableInputProfile"), 0, !fileName.isEmpty());
    postSettings(s, tr("Set Camera Profile :%1").arg(fileName));
}

void InputProfileWidget::on_chkInputProfile_toggled(bool on)
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setBool(QStringLiteral("enableInputProfile"), 0, on);
    postSettings(s, on ? tr("Enable Camera Profile") : tr("Disable Camera Profile"));
}

void InputProfileWidget::on_cbbProfiles_currentIndexChanged(int)
{
    // With no entry selected the text is empty, which makes setProfile switch the profile off.
    setProfile(cbbProfiles->currentText());
}

void InputProfileWidget::warn(const QString& id, const QString& heading, const QString& message)
{
    CWarningDialog dialog(heading, id, globals ? globals->dialogParent() : nullptr, message);
    dialog.setIgnoreWarning(false);
    dialog.runInform();
}

void InputProfileWidget::on_btnChoose_clicked()
{
    QString start = QString(globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/Profiles/Cameras");
    if (globals && globals->settings.contains(QLatin1String(kLastDirKey)))
        start = lmv::readText(globals->settings, QLatin1String(kLastDirKey));
    const QString chosen = s_chooseFile(globals ? globals->dialogParent() : nullptr, tr("Select a Profile"), start,
                                        tr("Color Profiles (*.icc *.icm)"));
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    const QFileInfo file(chosen);
    if (globals)
        globals->settings.setValue(QLatin1String(kLastDirKey), file.absoluteFilePath());

    QFile in(chosen);
    if (!in.open(QIODevice::ReadOnly)) {
        warn(QStringLiteral("file.unableToRead"), tr("Unable to open file."),
             tr("Unable to read the selected file (%1). Please check the file permissions.").arg(file.fileName()));
        return;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    // Opening the bytes is the validity test; an empty file fails without asking the library. The
    // handle is not needed beyond that and is closed at once.
    cmsHPROFILE profile = bytes.isEmpty() ? nullptr : cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (!profile) {
        warn(QStringLiteral("iccProfile.invalid"), tr("Invalid ICC Profile."),
             tr("The selected profile is not a valid ICC profile."));
        return;
    }
    cmsCloseProfile(profile);

    QString copied;
    const QString folder = profilesFolder();
    if (dorrin::copyAndRename(file.absoluteFilePath(), folder + QLatin1Char('/') + file.fileName(), copied)) {
        // The name is taken from the path that copyAndRename reports, not from the chosen file,
        // since the two may differ. If the model has not listed the copy yet, the combo shows no
        // entry until rowsInserted runs folderChanged.
        setProfile(QFileInfo(copied).fileName());
        return;
    }
    warn(QStringLiteral("iccProfile.copyFailed"), tr("Unable to copy profile."),
         (tr("The profile could not be copied to the User Profiles folder:\n\n %1\n") +
          QStringLiteral("Please check the file permissions."))
             .arg(folder));
}
