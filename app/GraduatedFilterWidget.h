// The graduated filter panel: edits layers 1 and 2 of the stack, which share one mask geometry
// (the inside and outside of an ellipse, or the top and bottom of a linear gradient) and carry
// their own finishing adjustments and sky and foliage looks. The panel shows one layer at a time
// and keeps the whole stack in a storage of its own, so the hidden layer's values survive until
// fillParams hands both layers back. The mask's centre is picked on the image.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"
#include "LMVRecords.h"

#include <QList>
#include <QString>

class GlobalOperationsManager;
class ImageArea;
class LookGroup;
class QLMVParams;
class Ui_GraduatedFilterWidget;

class GraduatedFilterWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit GraduatedFilterWidget(QWidget* parent = nullptr);
    ~GraduatedFilterWidget() override;

    // Stacks without the four layers are left alone.
    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams*, LMVDetector*) override {}

    void setGlobalOpsManager(GlobalOperationsManager* manager);
    void setBuiltinLooksSky(QList<LookGroup*> groups);
    void setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown);
    void updateUI();

    void fillParamsMaskFromUI(LMVMask* mask, int layer);
    void readParamsMask(const LMVMask* mask);
    void fillParamsFinishingToolsFromUI(LMVParams* block);
    void readParamsFinishingTools(const LMVParams* block);
    void fillParamsLUTFromUI(LMVParams* block);
    void readParamsLUT(const LMVParams* block);
    void fillParamsMaskFromStorage(LMVMask* mask, int layer);
    void fillParamsFinishingToolsFromStorage(LMVParams* block, int layer);
    void fillParamsLUTFromStorage(LMVParams* block, int layer);
    void readParamsPreset(const QLMVParams* stack);
    bool isMaskSlider(QObject* object) const;

    Ui_GraduatedFilterWidget* form() const { return ui; }
    const QLMVParams* storage() const { return m_storage; }
    int activeLayer() const { return m_activeLayer; }

signals:
    void changed(bool moving);
    void skip();
    void maskChanging();
    void maskChangeFinished();

public slots:
    void activeImageAreaChanged(int, ImageArea* newArea);
    void on_graduatedFilterRadioButton_toggled(bool checked);
    void on_helpButton_clicked();
    void on_radialGradientButton_clicked();
    void on_linearGradientButton_clicked();
    void on_insideButton_clicked();
    void on_outsideButton_clicked();
    void on_invertButton_clicked();
    void on_presetComboBox_activated(QString presetName);

private:
    void setupShowButtons();
    void setupChangedConnections();
    void setupSliderDefaults();
    void setupGraduatedFilterPresets();
    void onControlChanged(bool flag, QObject* sender);

    Ui_GraduatedFilterWidget* ui;
    QLMVParams* m_storage;
    int m_activeLayer = 2;
};
