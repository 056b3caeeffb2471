// The quick-corrections bar: strength, exposure and red, green and blue buttons that report a
// press (which value, mouse button and modifiers) for the main window to turn into one correction
// step, a skip button, the detected scene's preset and sync, copy and paste. Of the main block it
// writes only its group switch and the three colour offsets.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"
#include "LmvImage.h"
#include "QuickCorrectAction.h"

#include <QPointer>

class PresetManager;
class QAction;
class Ui_QuickCorrectWidget;

class QuickCorrectWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit QuickCorrectWidget(QWidget* parent = nullptr);
    ~QuickCorrectWidget() override;

    void setupActions(QAction* sync, QAction* copy, QAction* paste, QAction* skip);
    void setImage(QSharedPointer<LmvImage> image);
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    // Shows a value without a signal of the bar; the exposure is bounded to -100..150.
    void setQuickCorrectValue(QuickCorrectAction action, int value);

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    Ui_QuickCorrectWidget* form() const { return ui; }
    QSharedPointer<LmvImage> image() const { return m_image; }

signals:
    void changed(bool moving);
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);
    void skip();

private slots:
    void on_quickCorrectionsRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_syncButton_clicked();
    void on_copyButton_clicked();
    void on_pasteButton_clicked();
    void on_skipButton_clicked();

private:
    void connectQCButtons();
    void applyScenePreset();

    Ui_QuickCorrectWidget* ui;
    bool m_autoExposureShown = false;
    int m_autoExposureValue = 0;
    QSharedPointer<LmvImage> m_image;
    QList<QMetaObject::Connection> m_imageConnections;
    QPointer<QAction> m_sync;
    QPointer<QAction> m_copy;
    QPointer<QAction> m_paste;
    QPointer<QAction> m_skip;
    PresetManager* m_presetManager = nullptr;
};
