/*
 * Shows the raw exposure and input profile from the main settings layer of the hot version, and
 * turns each edit into a settings command. hotnessChanged moves the asset registrations to the new
 * version, and settingsChanged then passes the stored options through updateUi into the controls.
 * Edits go the other way: a slot fills a fresh Settings with just the changed options and
 * postSettings hands it to the Commander. updateUi blocks the controls' signals while it writes,
 * or a refresh would push commands of its own.
 */
#include "UI/Devel/CameraProfilingWidget.h"

#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "UI/Panels/SplineWidget.h"
#include "Asset/VersionAsset.h"

#include <QFileSystemModel>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QIcon folderIcon()
{
    const QString home = globals ? QString(globals->systemHome) : QString();
    QSvgRenderer renderer(home + QStringLiteral("/images/folder.svg"));
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined content. The fill also covers an SVG that cannot be loaded: the
    // button then gets a blank icon.
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return QIcon(pixmap);
}

// New settings holding an empty main layer, and that layer's options.
Settings* changeWith(OptionList*& options)
{
    auto* s = new Settings(true);
    // The pointer is borrowed from s and lasts only as long as s does, so callers set their values
    // before postSettings.
    options = s->layerByID(0)->options;
    return s;
}
} // namespace

CameraProfilingWidget::CameraProfilingWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    btnInputProfile->setIcon(folderIcon());
    // updateUi blocks signals through this list, so it must be filled before the hotnessChanged
    // call at the end of the constructor.
    m_controls = {chkInputProfile, txtInputProfile, chkEqualizer, sldrExposure, spinExposure,
                  radEqualizer,    radCustomSpline, txtSplineIn,  txtSplineOut};
    if (!connect(Commander::instance(), &Commander::hotnessChanged, this, &CameraProfilingWidget::hotnessChanged))
        qDebug("CameraProfilingWidget::CameraProfilingWidget(): Couldn't connect to hotnessChanged.");

    m_profiles = new QFileSystemModel(this);
    m_profiles->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    m_profiles->setNameFilters({QStringLiteral("*.icc"), QStringLiteral("*.icm")});
    m_profiles->setNameFilterDisables(true);
    m_profiles->setReadOnly(false);
    const QString root = QString(globals ? QString(globals->userHome) : QString()) + QStringLiteral("/") +
                         QStringLiteral("Generated Profiles");
    // A missing root would list the working folder instead.
    // A folder that cannot be made fails the write into it, which says so.
    (void)QDir().mkpath(root);
    // setModel gives the view a new selection model, so it must come before the connection below
    // and before clearSelection in hotnessChanged.
    lstGeneratedProfiles->setModel(m_profiles);
    lstGeneratedProfiles->setRootIndex(m_profiles->setRootPath(root));
    connect(lstGeneratedProfiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CameraProfilingWidget::generatedProfiles_selectionChanged);
    hotnessChanged(Commander::instance()->hotVersion);
}

CameraProfilingWidget::~CameraProfilingWidget()
{
    dropVersion();
    // The popout is created without a parent, so it has to be deleted here; it is null if it was
    // never opened.
    delete m_popout;
}

// Undoes the registrations made by hotnessChanged. It must run while m_version is still the old
// version, because the settings asset is looked up through it. With no version it does nothing.
void CameraProfilingWidget::dropVersion()
{
    if (m_version.isNull())
        return;
    removeAsset(BaseAssetPtr(m_version));
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    if (!settings.isNull())
        removeAsset(BaseAssetPtr(settings));
    m_version = AssetPtr<VersionAsset>();
}

void CameraProfilingWidget::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    dropVersion();
    m_version = version;
    // Choosing the same profile afterwards is a new selection.
    lstGeneratedProfiles->selectionModel()->clearSelection();
    if (m_version.isNull())
        return;
    AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
    addAsset(BaseAssetPtr(m_version), 0);
    AutoUser user;
    m_version->waitBlock(user);
    if (settings.isNull())
        return;
    addAsset(BaseAssetPtr(settings), 0);
    // Fills the controls at once instead of waiting for a change. The null Settings is never read,
    // since settingsChanged takes the data from the asset.
    settingsChanged(settings, m_version, nullptr, false);
}

void CameraProfilingWidget::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                            const AssetPtr<VersionAsset>&, Settings*, bool before)
{
    if (before || settingsAsset.isNull())
        return;
    AutoUser user;
    if (settingsAsset->waitBlock(user) != 0)
        return;
    // Held while updateUi reads the options; declared after user, it is released first.
    QMutexLocker lock(settingsAsset->dataLock());
    updateUi(&settingsAsset->settings);
}

void CameraProfilingWidget::updateUi(Settings* settings)
{
    if (!settings || settings->layers.isEmpty())
        return;
    SettingsLayer* main = settings->layerByID(0);
    if (!main || !main->options)
        return;
    OptionList* o = main->options;
    // Blocking starts after the early returns, so each path that blocks also unblocks.
    blockControlSignals(true);
    bool found = false;
    const bool equalizer = o->getBool(QStringLiteral("enableRawExposure"), 0, found);
    chkEqualizer->setChecked(found && equalizer);
    double ev = o->getDouble(QStringLiteral("rawExposure"), 0, found);
    // Each lookup overwrites found, so it is tested before the next one.
    if (!found)
        ev = 0;
    // The slider counts hundredths: a stored 1.25 puts it at 125, and on_sldrExposure_valueChanged
    // turns 125 back into 1.25.
    sldrExposure->setValue(int(ev * 100));
    spinExposure->setValue(ev);
    const bool input = o->getBool(QStringLiteral("enableInputProfile"), 0, found);
    chkInputProfile->setChecked(found && input);
    const QString path = QString(o->getString(QStringLiteral("inputProfile"), 0, found));
    m_inputProfile = QFileInfo(found ? path : QString());
    txtInputProfile->setText(found && !path.isEmpty() ? m_inputProfile.fileName() : QString());
    blockControlSignals(false);
}

void CameraProfilingWidget::blockControlSignals(bool block)
{
    for (QWidget* w : m_controls)
        w->blockSignals(block);
}

// Takes over settings in both cases: without a version it is deleted here, otherwise it goes to
// the command. Callers must not touch it, or the options taken from it, afterwards.
void CameraProfilingWidget::postSettings(Settings* settings, QString text)
{
    if (m_version.isNull()) {
        delete settings;
        return;
    }
    Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings, text, QStringList()));
}

void CameraProfilingWidget::on_chkEqualizer_toggled(bool on)
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setBool(QStringLiteral("enableRawExposure"), 0, on);
    postSettings(s, on ? QStringLiteral("Enable Equalizer") : QStringLiteral("Disable Equalizer"));
}

void CameraProfilingWidget::on_sldrExposure_valueChanged(int value)
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setDouble(QStringLiteral("rawExposure"), 0, value * 0.01);
    postSettings(s, QStringLiteral("RAW Exposure"));
}

void CameraProfilingWidget::on_spinExposure_valueChanged(double value)
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setDouble(QStringLiteral("rawExposure"), 0, value);
    postSettings(s, QStringLiteral("RAW Exposure"));
}

// Resets the exposure to zero by command. The slider and spin box are not moved here; updateUi
// does that when settingsChanged arrives.
void CameraProfilingWidget::on_lblRawExposure_doubleClicked()
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setDouble(QStringLiteral("rawExposure"), 0, 0.0);
    postSettings(s, QStringLiteral("RAW Exposure"));
}

void CameraProfilingWidget::on_chkInputProfile_toggled(bool on)
{
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setBool(QStringLiteral("enableInputProfile"), 0, on);
    postSettings(s, on ? QStringLiteral("Enable Input Profile") : QStringLiteral("Disable Input Profile"));
}

void CameraProfilingWidget::on_btnSplinePopout_clicked()
{
    if (!m_popout)
        m_popout = new SplineWidget;
    m_popout->show();
    m_popout->activateWindow();
    m_popout->raise();
}

void CameraProfilingWidget::generatedProfiles_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // Only newly selected entries are in selected. It is empty when hotnessChanged clears the
    // list, so clearing pushes no command.
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty())
        return;
    const QFileInfo file(m_profiles->filePath(indexes.first()));
    if (!file.exists() || !file.isFile())
        return;
    OptionList* o = nullptr;
    Settings* s = changeWith(o);
    o->setString(QStringLiteral("inputProfile"), 0, file.absoluteFilePath());
    // Path and flag share one Settings, so a single command both chooses the profile and turns it
    // on.
    o->setBool(QStringLiteral("enableInputProfile"), 0, true);
    postSettings(s, QStringLiteral("Input Profile"));
}
