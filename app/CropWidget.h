// The crop panel: crops the current image with a chosen aspect ratio, turns it by quarter turns,
// flips it and chooses the crop frame's guide lines. It edits the image's crop settings, not its
// correction parameters: the main window stores what requestSettingsChange asks for. While crop
// mode is on a crop overlay lies over the active image view and the crop in progress is a global
// operation (accept applies the frame, cancel puts back the crop from before).
#pragma once

#include "CropOverlay.h"
#include "GenericToolWidget.h"
#include "GlobalOperationsManager.h"
#include "TransformModel.h"

#include <QPointer>
#include <QRectF>
#include <QSize>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(CropSettings)

class Ui_CropWidget;

class CropWidget : public GenericToolWidget {
    Q_OBJECT
public:
    explicit CropWidget(QWidget* parent = nullptr);
    ~CropWidget() override;

    void setOverlayTarget(QWidget* target);
    void setGlobalOpsManager(GlobalOperationsManager* manager) { m_manager = manager; }
    void toggleCropMode(bool enabled, bool userTriggered);
    CropSettings getCropSettings() const;
    void setOverlayAspectRatio(const QSizeF& imageSize);
    void setFrameStyle(CropOverlay::FrameStyle style);
    void applyTransformationsToCrop(QTransform previous);

    // Read-outs for the main window's tests and the captures.
    Ui_CropWidget* form() const { return ui; }
    CropOverlay* overlay() const { return m_overlay; }
    QRectF cropRect() const { return m_cropRect; }
    QRectF keptRect() const { return m_keptRect; }
    bool cropModePreference() const { return m_cropModePreference; }
    CropOverlay::FrameStyle frameStyle() const { return CropOverlay::FrameStyle(m_frameStyle); }
    const TransformModel& transformModel() const { return *m_transform; }
    GlobalOperationsManager::GlobalOperation* operation() const { return m_operation.get(); }
    // The full-size image as rotated and flipped.
    QSizeF transformedImageSize() const;

signals:
    void requestSettingsChange(CropSettings newSettings, bool userTriggered = true);
    void requestCropModeChange(bool enabled, bool userTriggered);

public slots:
    void imageWillChange();
    void imageChanged(const QSize& size, const CropSettings& settings);
    void setCropSettings(const CropSettings& settings);
    void on_cropModeCheckBox_toggled(bool checked);
    void on_aspectRatioComboBox_currentIndexChanged(int index);
    void on_applyCropButton_clicked();
    void on_resetCropButton_clicked();
    void on_startCroppingButton_clicked();
    void on_helpButton_clicked();

private:
    void quarterTurn();
    void flip(bool horizontal);
    void groupToggled();
    QRectF mapped(const QRectF& rect, const QTransform& previous) const;

    Ui_CropWidget* ui;
    QPointer<QWidget> m_target;
    // In an optional: the model is not assignable, and a new image's settings replace it.
    std::optional<TransformModel> m_transform{std::in_place};
    // Guarded: the overlay is a child of the target, which may go first.
    QPointer<CropOverlay> m_overlay;
    QSize m_imageSize{-1, -1};
    QRectF m_cropRect{0, 0, 0, 0};
    QRectF m_keptRect{0, 0, 0, 0};
    bool m_cropModePreference = false;
    int m_frameStyle = CropOverlay::Thirds;
    QPointer<GlobalOperationsManager> m_manager;
    std::unique_ptr<GlobalOperationsManager::GlobalOperation> m_operation;
};

