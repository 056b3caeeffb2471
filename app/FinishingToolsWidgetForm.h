// The form of the finishing tools panel: the blend row and ten rows of a check box, a slider and
// a spin box (-100 to 100) in one grid below the common header.
#pragma once

#include "ToolPanelForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMetaObject>

// Builds the panel's widget tree and wires the parts that need no knowledge of the image. setupUi
// takes the common header from buildHeader, puts a grid frame below it, fills row 0 with the blend
// and rows 1 to 10 with the adjustments, then connects the switches and sets the texts. The
// pointers have no value until setupUi has run, so it must come before any other use of the form.
// The widgets made here belong to their Qt parents, so deleting the form deletes none of them.
class Ui_FinishingToolsWidget {
public:
    // Stacks vertically, whatever the name says: the header on top, the content below.
    QVBoxLayout* horizontalLayout_4;
    QGroupBox* content;
    QFrame* frame;
    QRadioButton* finishingToolsRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBox;
    QGridLayout* gridLayout;
    QLabel* strengthLabel;
    SliderWrapper* strengthSlider;
    SpinBoxWrapper* strengthSpinBox;
    QCheckBox* colorTempCheckbox;
    SliderWrapper* colorTempSlider;
    SpinBoxWrapper* colorTempSpinBox;
    QCheckBox* tintCheckbox;
    SliderWrapper* tintSlider;
    SpinBoxWrapper* tintSpinBox;
    QCheckBox* exposureCheckbox;
    SliderWrapper* exposureSlider;
    SpinBoxWrapper* exposureSpinBox;
    QCheckBox* contrastCheckbox;
    SliderWrapper* contrastSlider;
    SpinBoxWrapper* contrastSpinBox;
    QCheckBox* highlightsCheckbox;
    SliderWrapper* highlightsSlider;
    SpinBoxWrapper* highlightsSpinBox;
    QCheckBox* shadowsCheckbox;
    SliderWrapper* shadowsSlider;
    SpinBoxWrapper* shadowsSpinBox;
    QCheckBox* whitesCheckbox;
    SliderWrapper* whitesSlider;
    SpinBoxWrapper* whitesSpinBox;
    QCheckBox* blacksCheckbox;
    SliderWrapper* blacksSlider;
    SpinBoxWrapper* blacksSpinBox;
    QCheckBox* colorVibranceCheckbox;
    SliderWrapper* colorVibranceSlider;
    SpinBoxWrapper* colorVibranceSpinBox;
    QCheckBox* saturationCheckbox;
    SliderWrapper* saturationSlider;
    SpinBoxWrapper* saturationSpinBox;

    void setupUi(QWidget* panel)
    {
        using namespace panelform;
        // A name the caller has already given the panel is kept.
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("FinishingToolsWidget"));
        horizontalLayout_4 = named(new QVBoxLayout(panel), "horizontalLayout_4");
        horizontalLayout_4->setSpacing(0);
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        const Header h = buildHeader(panel, horizontalLayout_4, "finishingToolsRadioButton", QString());
        content = h.content;
        frame = h.frame;
        finishingToolsRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        label = h.label;
        showButton = h.showButton;

        groupBox = named(new QFrame(content), "groupBox");
        groupBox->setFrameShape(QFrame::NoFrame);
        // Starts disabled and follows finishingToolsRadioButton from its first toggle on. A
        // disabled parent also disables its children, so the blend row needs no switch of its own.
        groupBox->setEnabled(false);
        gridLayout = named(new QGridLayout(groupBox), "gridLayout");
        gridLayout->setHorizontalSpacing(0);
        gridLayout->setVerticalSpacing(6);
        // Only the left, right and bottom margins are replaced; the top one stays as the style set
        // it.
        gridLayout->setContentsMargins(8, gridLayout->contentsMargins().top(), 8, 14);
        h.contentLayout->addWidget(groupBox);

        strengthLabel = named(new QLabel(groupBox), "strengthLabel");
        // The blend runs from 0 to 100 and starts at 100, unlike the adjustments, which run from
        // -100 to 100 around a neutral 0.
        strengthSlider = slider(groupBox, "strengthSlider", 0, 100, 100);
        strengthSpinBox = spinBox(groupBox, "strengthSpinBox", 0, 100, 100);
        gridLayout->addWidget(strengthLabel, 0, 0);
        gridLayout->addWidget(strengthSlider, 0, 1);
        gridLayout->addWidget(strengthSpinBox, 0, 2);
        link(strengthSlider, strengthSpinBox);

        // Holds the addresses of the form's pointers, not the pointers, because the widgets do not
        // exist yet: the loop below creates them and stores them through these addresses.
        struct Row {
            QCheckBox** box;
            SliderWrapper** slider;
            SpinBoxWrapper** spin;
            const char* names[3];
        };
        // The order sets the grid rows and matches finishingFields(), temperature first and
        // saturation last. A change of order here has to be made there too wherever code pairs the
        // two by index.
        const Row rows[] = {
            {&colorTempCheckbox, &colorTempSlider, &colorTempSpinBox,
             {"colorTempCheckbox", "colorTempSlider", "colorTempSpinBox"}},
            {&tintCheckbox, &tintSlider, &tintSpinBox, {"tintCheckbox", "tintSlider", "tintSpinBox"}},
            {&exposureCheckbox, &exposureSlider, &exposureSpinBox,
             {"exposureCheckbox", "exposureSlider", "exposureSpinBox"}},
            {&contrastCheckbox, &contrastSlider, &contrastSpinBox,
             {"contrastCheckbox", "contrastSlider", "contrastSpinBox"}},
            {&highlightsCheckbox, &highlightsSlider, &highlightsSpinBox,
             {"highlightsCheckbox", "highlightsSlider", "highlightsSpinBox"}},
            {&shadowsCheckbox, &shadowsSlider, &shadowsSpinBox, {"shadowsCheckbox", "shadowsSlider", "shadowsSpinBox"}},
            {&whitesCheckbox, &whitesSlider, &whitesSpinBox, {"whitesCheckbox", "whitesSlider", "whitesSpinBox"}},
            {&blacksCheckbox, &blacksSlider, &blacksSpinBox, {"blacksCheckbox", "blacksSlider", "blacksSpinBox"}},
            {&colorVibranceCheckbox, &colorVibranceSlider, &colorVibranceSpinBox,
             {"colorVibranceCheckbox", "colorVibranceSlider", "colorVibranceSpinBox"}},
            {&saturationCheckbox, &saturationSlider, &saturationSpinBox,
             {"saturationCheckbox", "saturationSlider", "saturationSpinBox"}},
        };
        // Row 0 is taken by the blend, so the ten adjustments fill rows 1 to 10.
        int r = 1;
        for (const Row& row : rows) {
            QCheckBox* box = named(new QCheckBox(groupBox), row.names[0]);
            box->setFocusPolicy(Qt::NoFocus);
            SliderWrapper* s = slider(groupBox, row.names[1], -100, 100, 0);
            SpinBoxWrapper* b = spinBox(groupBox, row.names[2], -100, 100, 0);
            // Matches the new check box, which is unchecked. Being disabled explicitly, slider and
            // spin box stay so when groupBox is enabled; they need both the group switch and their
            // own box.
            s->setEnabled(false);
            b->setEnabled(false);
            gridLayout->addWidget(box, r, 0);
            gridLayout->addWidget(s, r, 1);
            gridLayout->addWidget(b, r, 2);
            link(s, b);
            // toggled fires only when the state changes, so the two setEnabled(false) calls above
            // are what covers the time before the first toggle.
            QObject::connect(box, &QCheckBox::toggled, s, &QWidget::setEnabled);
            QObject::connect(box, &QCheckBox::toggled, b, &QWidget::setEnabled);
            *row.box = box;
            *row.slider = s;
            *row.spin = b;
            ++r;
        }

        // Showing and enabling are independent: a collapsed panel keeps its switch state, and a
        // switched-off one can still be unfolded.
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
        QObject::connect(finishingToolsRadioButton, &QRadioButton::toggled, groupBox, &QWidget::setEnabled);
        // Comes after the rows are built, since it writes through their pointers.
        retranslateUi(panel);
        // Finds children by object name and connects them to slots such as on_helpButton_clicked,
        // so it has to run last, and renaming a widget silently cuts its slot off.
        QMetaObject::connectSlotsByName(panel);
    }

    void retranslateUi(QWidget* panel)
    {
        // The context is part of the key under which a translation is found; changing it leaves
        // the texts untranslated.
        auto tr = [](const char* text) { return QCoreApplication::translate("FinishingToolsWidget", text); };
        panel->setWindowTitle(tr("Form"));
        finishingToolsRadioButton->setText(tr("FINISHING TOOLS"));
        strengthLabel->setText(tr("Blend"));
        colorTempCheckbox->setText(tr("Color Temp"));
        tintCheckbox->setText(tr("Tint"));
        exposureCheckbox->setText(tr("Exposure"));
        contrastCheckbox->setText(tr("Contrast"));
        highlightsCheckbox->setText(tr("Highlights"));
        shadowsCheckbox->setText(tr("Shadows"));
        whitesCheckbox->setText(tr("Whites"));
        blacksCheckbox->setText(tr("Blacks"));
        colorVibranceCheckbox->setText(tr("Vibrance"));
        saturationCheckbox->setText(tr("Saturation"));
    }
};
