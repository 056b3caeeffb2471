#pragma once
// The camera profiling tab of the developer panel: the raw exposure compensation that the
// built-in equalizer applies before a profile image is taken, and the generated profiles, one of
// which becomes the version's input profile. Every change is one undoable settings command.

#include "Asset/AssetRequestor.h"
#include "ui_CameraProfiling.h"

#include <QFileInfo>
#include <QList>
#include <QWidget>

class QFileSystemModel;
class QItemSelection;
class Settings;
class SettingsAsset;
class SplineWidget;
class VersionAsset;

class CameraProfilingWidget : public QWidget, private Ui::CameraProfiling, public AssetRequestor
{
    Q_OBJECT
public:
    explicit CameraProfilingWidget(QWidget* parent = nullptr);
    ~CameraProfilingWidget() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;
    void assetComplete(const BaseAssetPtr&, int) override {}

    void updateUi(Settings* settings);
    void postSettings(Settings* settings, QString text);
    void blockControlSignals(bool block);

    QFileSystemModel* profilesModel() const { return m_profiles; }
    const AssetPtr<VersionAsset>& version() const { return m_version; }

public slots:
    void hotnessChanged(const AssetPtr<VersionAsset>& version);
    void on_chkEqualizer_toggled(bool on);
    void on_sldrExposure_valueChanged(int value);
    void on_spinExposure_valueChanged(double value);
    void on_lblRawExposure_doubleClicked();
    void on_btnSplinePopout_clicked();
    void generatedProfiles_selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void on_chkInputProfile_toggled(bool on);

private:
    void dropVersion();

    QList<QWidget*> m_controls;
    AssetPtr<VersionAsset> m_version;
    SplineWidget* m_popout = nullptr;
    QFileSystemModel* m_profiles = nullptr;
    QFileInfo m_inputProfile;
};
