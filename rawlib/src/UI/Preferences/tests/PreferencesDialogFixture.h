#pragma once
// The preferences fixture with an empty settings store, the rename engine and its templates, a
// copy-set manager, made-up OpenCL lists and the restart answered by a counter.

#include "PreferencesFixture.h"

#include "UI/Preferences/CLSettingsWidget.h"
#include "Commands/CopySetDataController.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "UI/Preferences/GeneralPreferencesWidget.h"
#include "UI/Preferences/PreferencesDialog.h"
#include "Rename/Rename.h"
#include "Rename/RenameFormats.h"

#include <QDir>
#include <QFileInfo>

// OpenCL platforms and their GPU cards as a test lays them out.
struct FedSource : CLPlatformSource {
    static QList<CLPlatformEntry>& platformList()
    {
        static QList<CLPlatformEntry> list;
        return list;
    }
    static QMap<QString, QStringList>& cards()
    {
        static QMap<QString, QStringList> map;
        return map;
    }
    static CLPlatformSource* make() { return new FedSource; }
    QList<CLPlatformEntry> platforms() override { return platformList(); }
    QList<CLDeviceEntry> gpuDevices(const CLPlatformEntry& platform) override
    {
        QList<CLDeviceEntry> out;
        for (const QString& name : cards().value(platform.vendor)) {
            CLDeviceEntry e;
            e.name = name;
            out << e;
        }
        return out;
    }
    cl_context createContext(const CLPlatformEntry&, const CLDeviceEntry&) override { return nullptr; }

    static void add(const QString& vendor, const QString& version, const QStringList& gpus)
    {
        CLPlatformEntry p;
        p.vendor = vendor;
        p.version = version;
        platformList() << p;
        cards()[vendor] += gpus;
    }
};

inline int& restarts()
{
    static int n = 0;
    return n;
}

// The external editor settings are made once per process and keep the store they were made with:
// made while no globals exist, they use a store of the process's own (in the sandbox), which
// outlives every test's globals.
inline void bindExternalEditorSettings()
{
    ASSERT_EQ(globals, nullptr);
    ExternalEditor::Settings::instance();
}

struct DialogFixture : PreferencesFixture {
    void SetUp() override
    {
        bindExternalEditorSettings();
        PreferencesFixture::SetUp();
        globals->settings.clear();
        CWarningDialog::store().remove(QStringLiteral("WarningDialog"));
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        QDir().mkpath(QString(globals->userHome) + QStringLiteral("/locale/en"));
        globals->renameFormats = new RenameFormats;
        globals->rename = new Rename;
        globals->copySetDataController = new CopySetDataController;
        FedSource::platformList().clear();
        FedSource::cards().clear();
        CLSettingsWidget::s_makeSource = &FedSource::make;
        restarts() = 0;
        GeneralPreferencesWidget::s_restart = [] { ++restarts(); };
        CurrentLanguage::set(Language(0), false);
        setMainWindow(&window);
    }
    void TearDown() override
    {
        CurrentLanguage::set(Language(0), false);
        delete globals->copySetDataController;
        globals->copySetDataController = nullptr;
        delete globals->rename;
        globals->rename = nullptr;
        delete globals->renameFormats;
        globals->renameFormats = nullptr;
        CLSettingsWidget::s_makeSource = nullptr;
        PreferencesFixture::TearDown();
    }
    QVariant stored(const char* key) const { return globals->settings.value(QLatin1String(key)); }
    QString user(const QString& relative) const { return QString(globals->userHome) + QLatin1Char('/') + relative; }

    TestMainWindow window;
};
