// The raw development panel of the RAW editor window: edits one raw record at a time (exposure,
// highlight recovery, fill light, white balance, lens correction) and keeps none of its own. The
// window shows a record with readParamsRaw, answers changed() with fillParamsRaw into a fresh
// copy, and after each development tells the panel whether the image is a supported raw file
// and which white balance the development used.
#pragma once

#include "GenericToolWidget.h"
#include "LMVPlatform.h"

#include <QSharedPointer>

class Ui_RAWWidget;
class QAction;

class RAWWidget : public GenericToolWidget {
    Q_OBJECT
public:
    // Row 7 of the white-balance list.
    static constexpr int CUSTOM_ROW = 7;

    explicit RAWWidget(QWidget* parent = nullptr);
    ~RAWWidget() override;

    void fillParamsRaw(QSharedPointer<LMVRAWParams> params);
    void readParamsRaw(QSharedPointer<LMVRAWParams> params);
    void postApplyRaw(QSharedPointer<LMVRAWParams> params);
    void setRawProperties(bool isRaw, const QString& camera, const QString& lens);
    int mapWBfromCombo() const;

    Ui_RAWWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }
    bool rawSupported() const { return m_rawSupported; }
    int customTint() const { return m_customTint; }
    int customTemperature() const { return m_customTemperature; }

signals:
    void changed();

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void onComboWBChanged(int index);
    void onTintTemperatureChanged(int i);
    void updateTintTemperatureControls(int iTint, int iTemperature);

private:
    void setupSliderDefaults();
    void switchToggled(bool on);
    void resetCorrections();

    Ui_RAWWidget* ui;
    QAction* m_showAction = nullptr;
    bool m_rawSupported = false;
    int m_customTint;
    int m_customTemperature;
};
