#pragma once
// The crop tool's panel: shows the hot version's crop options, picks the matching preset, and
// sends every change as one undoable settings change. Its operations (enable, presets, width and
// height, units, lock, swap, fit) live in CropToolOperations.cpp, the presets file in
// CropPresetsFile.cpp.

#include "Asset/AssetRequestor.h"
#include "UI/Tools/CropSettings.h"
#include "UI/Tools/CropToolSettingsWidgetForm.h"

#include <QSize>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

class OptionList;
class QIODevice;
class Settings;
class SettingsAsset;
class VersionAsset;

class CropToolWidget : public QWidget, public AssetRequestor, public Ui::CropToolSettingsWidget
{
    Q_OBJECT
public:
    explicit CropToolWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~CropToolWidget() override;

    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* settings, bool before) override;

    static bool settingsCompatible(const CropSettings& a, const CropSettings& b);
    void sendSettingsChange(OptionList* list, QString text);
    // Largest pixels per unit at which the crop, centred and upright, fits the straightened
    // image; -1 when it cannot be computed (no version, a zero size).
    float calcMaxCropDPI(const CropSettings& s);
    // The geometry of calcMaxCropDPI for an image of `size` straightened by `degrees`.
    static float maxCropScale(double degrees, QSizeF size, double width, double height);

    bool loadSettings();
    // False when the presets file was not written (it stays as it was); `why` (when given) says why.
    [[nodiscard]] bool saveSettings(QString* why = nullptr);

    // The presets file line writer; tests replace it to fail a save mid-way.
    static qint64 (*writePresetLine)(QIODevice& file, const QByteArray& line);

    AssetPtr<VersionAsset> m_version;
    QSize m_imageSize{-1, -1};
    QSizeF m_lastAspect{-1, -1};
    float m_lastDpi = 300;
    QTimer m_pauseTimer;
    CropSettings m_crop;
    QString m_presetsFile;

public Q_SLOTS:
    virtual void updateUI(bool bVisible);
    void hotnessChanged(AssetPtr<VersionAsset> newhot);
    void enableCrop(bool enable);
    void selectSize(int i);
    void fitCrop();
    void setLockAspect(bool lock);
    void swapDimensions();
    void saveCropPreset();
    void setPreset(QString) {}
    void widthChanged();
    void heightChanged();
    void setWidth();
    void setHeight();
    void editingFinished();
    void unitsChanged(int index);
    void cropDone();
    bool reloadSettings();

protected:
    // Asks for a preset name; tests answer it. False when cancelled.
    virtual bool askPresetName(const QString& label, const QString& proposal, QString& name);

private:
    void init();
    void startPause(const char* name);
    void showIcons();
};

// The presets file of the current language under the user data folder.
QString cropPresetsPath();
