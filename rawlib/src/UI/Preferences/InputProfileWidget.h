#pragma once
// A small panel that gives the hot version a custom camera input profile from the user profiles
// folder: switched on or off, chosen from the folder's list, or imported into it. Every change is
// one undoable settings change of the hot version.

#include "Asset/AssetRequestor.h"
#include "ui_InputProfile.h"

#include <QList>
#include <QWidget>

class QFileSystemModel;
class Settings;
class SettingsAsset;
class VersionAsset;

class InputProfileWidget : public QWidget, public Ui::InputProfile, public AssetRequestor
{
    Q_OBJECT
public:
    explicit InputProfileWidget(QWidget* parent = nullptr);
    ~InputProfileWidget() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;
    void updateUi(Settings* settings);
    void blockControlSignals(bool block);
    void setProfile(QString fileName);
    void postSettings(Settings* settings, QString text);

    QFileSystemModel* profilesModel() const { return m_profiles; }

    // The file chooser; tests answer in its place (empty: cancelled).
    static QString (*s_chooseFile)(QWidget* parent, const QString& caption, const QString& start,
                                   const QString& filter);

public Q_SLOTS:
    void hotnessChanged(const AssetPtr<VersionAsset>& version);
    void on_btnChoose_clicked();
    void on_cbbProfiles_currentIndexChanged(int index);
    void on_chkInputProfile_toggled(bool on);

private:
    void folderChanged();
    void warn(const QString& id, const QString& heading, const QString& message);

    AssetPtr<VersionAsset> m_version;
    QFileSystemModel* m_profiles;
    QList<QWidget*> m_controls;
};
