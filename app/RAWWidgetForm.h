// The form of the RAW editor's raw development panel: exposure, highlight recovery, fill light,
// white balance with temperature and tint, lens correction, the identified camera and lens, and
// the reset button. The form links each check box to its controls and keeps the highlight,
// temperature and tint pairs equal both ways without notices.
#pragma once

#include "SliderWrapper.h"
#include "ToolPanelForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// Holds plain pointers that stay unset until setupUi has run, so nothing may read them before
// that. The form has no destructor: the widgets it creates get Qt parents and are deleted by them,
// and deleting the form object frees no widget.
class Ui_RAWWidget {
public:
    QVBoxLayout* mainLayout;
    QGroupBox* content;
    QFrame* frame;
    QRadioButton* RawRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBox;
    QGridLayout* gridLayout;
    QCheckBox* RawExposureCheckBox;
    SliderWrapper* RawExposureSlider;
    DoubleSpinBoxWrapper* RawExposureDoubleSpinBox;
    QCheckBox* RawHighlightsCheckBox;
    SliderWrapper* RawHighlightsSlider;
    SpinBoxWrapper* RawHighlightSpinBox;
    QCheckBox* RawFillCheckBox;
    SliderWrapper* RawFillSlider;
    DoubleSpinBoxWrapper* RawFillDoubleSpinBox;
    QCheckBox* RawWBCheckBox;
    QComboBox* RawWBComboBox;
    QLabel* RawTempLabel;
    SliderWrapper* RawTempSlider;
    SpinBoxWrapper* RawTempSpinBox;
    QLabel* RawTintLabel;
    SliderWrapper* RawTintSlider;
    SpinBoxWrapper* RawTintSpinBox;
    QCheckBox* RawLensCheckBox;
    QLabel* RawCameraLabel;
    QLabel* RawLensLabel;
    QLabel* RawNotSupportedLabel;
    QPushButton* resetRawButton;

    // Builds the tree from the top down: the shared header first, then the group box, then the
    // rows of controls inside it. Texts and connections come last because both need the controls
    // to exist. Call it once per widget; a second call would build a second set of controls and
    // lose the pointers to the first.
    void setupUi(QWidget* widget)
    {
        using namespace panelform;
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("RAWWidget"));
        widget->resize(305, 330);
        mainLayout = named(new QVBoxLayout(widget), "verticalLayout");
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        // The header supplies the parents for the rest: its content frame holds the group box and
        // its content layout places it. The helpers below read groupBox when they are called, so
        // it must be created before their first use.
        Header h = buildHeader(widget, mainLayout, "RawRadioButton", QString());
        content = h.content;
        frame = h.frame;
        RawRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        helpButton->setStyleSheet(QStringLiteral("outline:none;border:none;"));
        label = h.label;
        showButton = h.showButton;
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        h.headerLayout->setContentsMargins(6, 0, 4, 0);

        groupBox = named(new QFrame(content), "groupBox");
        // A disabled parent disables all its children whatever their own state. When it is
        // enabled, Qt still keeps those children off that were disabled explicitly, so the
        // controls of an unticked check box stay grey. Nothing in this form enables the group.
        groupBox->setEnabled(false);
        gridLayout = named(new QGridLayout(groupBox), "gridLayout");
        gridLayout->setContentsMargins(12, 4, 0, 4);
        gridLayout->setHorizontalSpacing(6);
        gridLayout->setVerticalSpacing(4);
        h.contentLayout->addWidget(groupBox);

        auto check = [this](const char* name) {
            auto* box = named(new QCheckBox(groupBox), name);
            box->setFocusPolicy(Qt::NoFocus);
            return box;
        };
        // The decimals are set before the range because QDoubleSpinBox rounds its limits and value
        // to the current number of decimals. The helper leaves the box enabled, so each caller has
        // to disable it to match its unticked check box.
        auto doubleSpin = [this](const char* name, double min, double max, double step, int decimals) {
            auto* s = named(new DoubleSpinBoxWrapper(groupBox), name);
            s->setDecimals(decimals);
            s->setRange(min, max);
            s->setSingleStep(step);
            s->setValue(0.0);
            s->setFixedWidth(48);
            s->setFrame(false);
            s->setButtonSymbols(QAbstractSpinBox::NoButtons);
            s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return s;
        };
        // Without tracking, the slider sends valueChanged when the handle is released and not at
        // each step of a drag, so one drag gives one value to act on. It starts disabled, in line
        // with its unticked check box.
        auto bar = [this](const char* name, int min, int max, int value) {
            SliderWrapper* s = slider(groupBox, name, min, max, value, 150);
            s->setTracking(false);
            s->setEnabled(false);
            return s;
        };
        // The integer counterpart of doubleSpin. It also disables the box, so its callers need no
        // separate setEnabled call.
        auto numbers = [this](const char* name, int min, int max, int value) {
            SpinBoxWrapper* s = spinBox(groupBox, name, min, max, value);
            s->setFixedWidth(48);
            s->setAccelerated(false);
            s->setEnabled(false);
            return s;
        };

        // The counter moves on with the last widget of a row only, so a slider and its number box
        // share one row. Exposure takes row 0 for the check box and row 1 for the pair, highlights
        // 2 and 3, fill light 4 and 5, and white balance 6 to 9. A new widget must keep this
        // pattern, or two widgets land in one cell.
        int row = 0;
        RawExposureCheckBox = check("RawExposureCheckBox");
        gridLayout->addWidget(RawExposureCheckBox, row++, 0, 1, 3);
        // The slider holds whole numbers and the number box fractions. Their ranges match at 100
        // slider units to 1.0: 300 stands against 3.0, and the slider step of 10 against the box
        // step of 0.1. A change to one range or step needs the same change in the other.
        RawExposureSlider = bar("RawExposureSlider", -300, 300, 0);
        RawExposureSlider->setSingleStep(10);
        RawExposureDoubleSpinBox = doubleSpin("RawExposureDoubleSpinBox", -3.0, 3.0, 0.1, 2);
        RawExposureDoubleSpinBox->setAccelerated(true);
        RawExposureDoubleSpinBox->setEnabled(false);
        gridLayout->addWidget(RawExposureSlider, row, 1);
        gridLayout->addWidget(RawExposureDoubleSpinBox, row++, 2);

        RawHighlightsCheckBox = check("RawHighlightsCheckBox");
        gridLayout->addWidget(RawHighlightsCheckBox, row++, 0, 1, 3);
        RawHighlightsSlider = bar("RawHighlightsSlider", 0, 99, 0);
        RawHighlightSpinBox = numbers("RawHighlightSpinBox", 0, 100, 0);
        gridLayout->addWidget(RawHighlightsSlider, row, 1);
        gridLayout->addWidget(RawHighlightSpinBox, row++, 2);

        RawFillCheckBox = check("RawFillCheckBox");
        gridLayout->addWidget(RawFillCheckBox, row++, 0, 1, 3);
        // The slider runs from 0 to 100 but the box from 0.0 to 2.5, so a value cannot be copied
        // across unchanged. For that reason this pair, like exposure, is not among the linked
        // pairs below; the user of the form has to convert.
        RawFillSlider = bar("RawFillSlider", 0, 100, 0);
        RawFillDoubleSpinBox = doubleSpin("RawFillDoubleSpinBox", 0.0, 2.5, 0.1, 1);
        RawFillDoubleSpinBox->setEnabled(false);
        gridLayout->addWidget(RawFillSlider, row, 1);
        gridLayout->addWidget(RawFillDoubleSpinBox, row++, 2);

        RawWBCheckBox = check("RawWBCheckBox");
        RawWBComboBox = named(new QComboBox(groupBox), "RawWBComboBox");
        // The list is created empty, and its rows must be added by the user of the form.
        RawWBComboBox->setEnabled(false);
        gridLayout->addWidget(RawWBCheckBox, row++, 0, 1, 3);
        gridLayout->addWidget(RawWBComboBox, row++, 1, 1, 2);
        RawTempLabel = named(new QLabel(groupBox), "RawTempLabel");
        RawTempLabel->setEnabled(false);
        RawTempSlider = bar("RawTempSlider", 1500, 10000, 5000);
        RawTempSlider->setSingleStep(10);
        RawTempSlider->setPageStep(500);
        RawTempSpinBox = numbers("RawTempSpinBox", 1500, 10000, 5000);
        gridLayout->addWidget(RawTempLabel, row, 0);
        gridLayout->addWidget(RawTempSlider, row, 1);
        gridLayout->addWidget(RawTempSpinBox, row++, 2);
        RawTintLabel = named(new QLabel(groupBox), "RawTintLabel");
        RawTintLabel->setEnabled(false);
        RawTintSlider = bar("RawTintSlider", -150, 150, 0);
        RawTintSpinBox = numbers("RawTintSpinBox", -150, 150, 0);
        gridLayout->addWidget(RawTintLabel, row, 0);
        gridLayout->addWidget(RawTintSlider, row, 1);
        gridLayout->addWidget(RawTintSpinBox, row++, 2);

        RawLensCheckBox = named(new QCheckBox(groupBox), "RawLensCheckBox");
        gridLayout->addWidget(RawLensCheckBox, row++, 0, 1, 3);
        RawCameraLabel = named(new QLabel(groupBox), "RawCameraLabel");
        RawCameraLabel->setWordWrap(true);
        gridLayout->addWidget(RawCameraLabel, row++, 0, 1, 3);
        RawLensLabel = named(new QLabel(groupBox), "RawLensLabel");
        RawLensLabel->setWordWrap(true);
        gridLayout->addWidget(RawLensLabel, row++, 0, 1, 3);
        RawNotSupportedLabel = named(new QLabel(groupBox), "RawNotSupportedLabel");
        RawNotSupportedLabel->setWordWrap(true);
        RawNotSupportedLabel->setMinimumHeight(44);
        // Disabled explicitly, so enabling the group box does not enable this label. It needs its
        // own setEnabled call.
        RawNotSupportedLabel->setEnabled(false);
        gridLayout->addWidget(RawNotSupportedLabel, row++, 0, 1, 3);
        resetRawButton = named(new QPushButton(groupBox), "resetRawButton");
        resetRawButton->setFlat(true);
        resetRawButton->setMaximumWidth(110);
        gridLayout->addWidget(resetRawButton, row++, 0, 1, 3, Qt::AlignRight);
        // Keeps the left column at least 40 pixels wide, so the sliders in column 1 stay indented
        // under check boxes that span all three columns.
        gridLayout->setColumnMinimumWidth(0, 40);

        retranslateUi(widget);

        // Each check box switches its controls.
        const auto follow = [](QCheckBox* box, std::initializer_list<QWidget*> widgets) {
            // The toggled signal comes only when the state changes and not at connection time.
            // This works because the boxes start unticked and their controls were created
            // disabled. A control added to one of these lists must also start disabled, or it
            // stays usable until the first toggle.
            for (QWidget* w : widgets)
                QObject::connect(box, &QCheckBox::toggled, w, &QWidget::setEnabled);
        };
        follow(RawExposureCheckBox, {RawExposureSlider, RawExposureDoubleSpinBox});
        follow(RawHighlightsCheckBox, {RawHighlightsSlider, RawHighlightSpinBox});
        follow(RawFillCheckBox, {RawFillSlider, RawFillDoubleSpinBox});
        follow(RawWBCheckBox, {RawWBComboBox, RawTempSlider, RawTempSpinBox, RawTintSlider, RawTintSpinBox,
                               RawTempLabel, RawTintLabel});
        // Only pairs that hold the same integer on both sides are linked: a temperature of 5000 is
        // 5000 in the slider and in the number box.
        link(RawHighlightsSlider, RawHighlightSpinBox);
        link(RawTempSlider, RawTempSpinBox);
        link(RawTintSlider, RawTintSpinBox);
        // Folding hides the group box but leaves the header, and with it the button that unfolds
        // it again.
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
    }

    // Sets texts only and may run again after a language change. A repeated call also puts the
    // camera and lens labels back to "not identified", so the identified names must then be set
    // once more.
    void retranslateUi(QWidget*)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("RAWWidget", text); };
        RawRadioButton->setText(tr("RAW ADJUSTMENTS"));
        RawExposureCheckBox->setText(tr("Exposure"));
        RawHighlightsCheckBox->setText(tr("Highlight Recovery"));
        RawFillCheckBox->setText(tr("Fill Light"));
        RawWBCheckBox->setText(tr("White Balance"));
        RawTempLabel->setText(tr("Temp"));
        RawTintLabel->setText(tr("Tint"));
        RawLensCheckBox->setText(tr("Lens Correction"));
        RawCameraLabel->setText(tr("camera not identified"));
        RawLensLabel->setText(tr("lens not identified"));
        RawNotSupportedLabel->setText(tr("RAW Adjustments not supported on this image"));
        resetRawButton->setText(tr("Reset Corrections"));
    }
};
