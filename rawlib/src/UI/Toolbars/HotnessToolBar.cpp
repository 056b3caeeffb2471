// The hot version as a tool bar follows it.
#include "UI/Toolbars/HotnessToolBar.h"

#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"

// Keeps the bar registered with the hot version, its settings and its image master. Commander's
// signal leads to hotnessChanged, which drops the old set, registers the new one, waits for the
// data and hands it on through the virtual calls settingsChanged and then assetChanged.
HotnessToolBar::HotnessToolBar(QWidget* parent) : QToolBar(parent)
{
    if (globals && globals->style)
        globals->style->applyTo(this);
    connect(Commander::instance(), &Commander::hotnessChanged, this, &HotnessToolBar::hotnessChanged);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

HotnessToolBar::~HotnessToolBar()
{
    if (m_hot.isNull())
        return;
    AssetPtr<SettingsAsset> settings = m_hot->settingsAsset();
    if (!settings.isNull())
        removeAsset(settings);
    removeAsset(m_hot);
    m_hot = AssetPtr<VersionAsset>();
}

void HotnessToolBar::hotnessChanged(const AssetPtr<VersionAsset>& newhot)
{
    // A copy: the argument may be the member of whoever announced it.
    const AssetPtr<VersionAsset> version = newhot;
    if (!m_hot.isNull()) {
        removeAsset(m_hot);
        // Settings and master are reached through m_hot, so it is cleared last.
        AssetPtr<SettingsAsset> settings = m_hot->settingsAsset();
        if (!settings.isNull())
            removeAsset(settings);
        AssetPtr<ImageMasterAsset> master = m_hot->imageMaster();
        if (!master.isNull())
            removeAsset(master);
        m_hot = AssetPtr<VersionAsset>();
    }
    // Set before the waits below, so a nested change finds this version and can unregister it.
    m_hot = version;
    if (version.isNull())
        return;
    addAsset(version, 0);
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    if (!settings.isNull())
        addAsset(settings, 0);
    AutoUser user;
    version->waitBlock(user);
    if (!settings.isNull()) {
        settings->waitBlock(user);
        settingsChanged(settings, version, &settings->settings, false);
    }
    // The wait may have let another hotness change in: that one is in force now.
    if (m_hot != version)
        return;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (!master.isNull())
        addAsset(master, 0);
    // Called even when the master is null, so a subclass can still refresh its state.
    assetChanged(master);
}
