// The form of the looks panel: the common header, then the look switch, the group and look
// drop-downs and the strength slider with its spin box.
#pragma once

#include "SmallWidgets.h"
#include "ToolPanelForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>

// Builds the looks panel's widgets and wires what they can do among themselves. setupUi takes the
// shared header parts from buildHeader, lays a grid of four rows under them and then makes the
// connections. Two switches stand one behind the other: the header's radio button enables the
// whole middle frame, and the check box inside it enables the drop-downs and the strength
// controls, so these can be used only while both are on. The pointers are plain members filled by
// setupUi, so none may be read before it has run.
class Ui_LooksWidget {
public:
    QHBoxLayout* horizontalLayout;
    QGroupBox* content;
    QVBoxLayout* verticalLayout_2;
    QFrame* frame;
    QRadioButton* looksRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBoxMiddle;
    QGridLayout* gridLayout;
    QCheckBox* lookCheckBox;
    QLabel* groupLabel;
    TreeComboBox* groupLookComboBox;
    QLabel* lookLabel;
    TreeComboBox* lookComboBox;
    QLabel* strengthLabelOut;
    SliderWrapper* lookStrengthSliderOut;
    SpinBoxWrapper* strengthSpinBoxOut;

    void setupUi(QWidget* panel)
    {
        using namespace panelform;
        // A name that the caller has already given the panel is kept; only a nameless panel gets
        // this one.
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("LooksWidget"));
        horizontalLayout = named(new QHBoxLayout(panel), "horizontalLayout");
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        const Header h = buildHeader(panel, horizontalLayout, "looksRadioButton",
                                     QCoreApplication::translate("LooksWidget", "LOOKS"));
        content = h.content;
        verticalLayout_2 = h.contentLayout;
        frame = h.frame;
        looksRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        label = h.label;
        showButton = h.showButton;

        groupBoxMiddle = named(new QFrame(content), "groupBoxMiddle");
        // The toggled connection further down reports changes only, so the first state is set by
        // hand. It belongs to a header switch that starts switched off.
        groupBoxMiddle->setEnabled(false);
        gridLayout = named(new QGridLayout(groupBoxMiddle), "gridLayout");
        gridLayout->setContentsMargins(12, 6, 0, 6);
        lookCheckBox = named(new QCheckBox(groupBoxMiddle), "lookCheckBox");
        lookCheckBox->setFocusPolicy(Qt::NoFocus);
        lookCheckBox->setText(QCoreApplication::translate("LooksWidget", "LOOKs"));
        gridLayout->addWidget(lookCheckBox, 0, 0, 1, 3);
        groupLabel = named(new QLabel(groupBoxMiddle), "groupLabel");
        groupLabel->setText(QCoreApplication::translate("LooksWidget", "Group"));
        groupLabel->setStyleSheet(QStringLiteral("margin-left:16px"));
        gridLayout->addWidget(groupLabel, 1, 0);
        groupLookComboBox = named(new TreeComboBox(groupBoxMiddle), "groupLookComboBox");
        groupLookComboBox->setEnabled(false);
        gridLayout->addWidget(groupLookComboBox, 1, 1, 1, 2);
        lookLabel = named(new QLabel(groupBoxMiddle), "lookLabel");
        lookLabel->setText(QCoreApplication::translate("LooksWidget", "LOOK"));
        lookLabel->setStyleSheet(QStringLiteral("margin-left:16px"));
        gridLayout->addWidget(lookLabel, 2, 0);
        lookComboBox = named(new TreeComboBox(groupBoxMiddle), "lookComboBox");
        lookComboBox->setEnabled(false);
        gridLayout->addWidget(lookComboBox, 2, 1, 1, 2);
        strengthLabelOut = named(new QLabel(groupBoxMiddle), "strengthLabelOut");
        strengthLabelOut->setText(QCoreApplication::translate("LooksWidget", "Strength"));
        strengthLabelOut->setStyleSheet(QStringLiteral("margin-left:16px"));
        strengthLabelOut->setEnabled(false);
        gridLayout->addWidget(strengthLabelOut, 3, 0);
        // Slider and spin box must keep the same range, 0 to 200, because each passes its value to
        // the other; a narrower one would clip the value and send the clipped number back.
        lookStrengthSliderOut = slider(groupBoxMiddle, "lookStrengthSliderOut", 0, 200, 100);
        lookStrengthSliderOut->setEnabled(false);
        gridLayout->addWidget(lookStrengthSliderOut, 3, 1);
        strengthSpinBoxOut = spinBox(groupBoxMiddle, "strengthSpinBoxOut", 0, 200, 100);
        strengthSpinBoxOut->setEnabled(false);
        gridLayout->addWidget(strengthSpinBoxOut, 3, 2);
        verticalLayout_2->addWidget(groupBoxMiddle);

        QObject::connect(showButton, &QToolButton::toggled, groupBoxMiddle, &QWidget::setVisible);
        QObject::connect(looksRadioButton, &QRadioButton::toggled, groupBoxMiddle, &QWidget::setEnabled);
        // The group and look captions are not in this list and stay enabled, while the strength
        // caption follows the check box. The widgets listed are disabled one by one above, to
        // match an unchecked box.
        for (QWidget* w : std::initializer_list<QWidget*>{lookComboBox, groupLookComboBox, lookStrengthSliderOut,
                                                          strengthSpinBoxOut, strengthLabelOut})
            QObject::connect(lookCheckBox, &QCheckBox::toggled, w, &QWidget::setEnabled);
        // The slider sets the spin box silently; the spin box moves the slider as a plain change.
        QObject::connect(lookStrengthSliderOut, QOverload<int>::of(&QSlider::valueChanged), strengthSpinBoxOut,
                         &SpinBoxWrapper::setValue);
        // A typed 150 moves the slider, whose own signal sets 150 on the spin box again; the value
        // is equal by then, so the exchange ends. The cast picks QSlider's setValue instead of one
        // that the wrapper may declare.
        QObject::connect(strengthSpinBoxOut, QOverload<int>::of(&QSpinBox::valueChanged), lookStrengthSliderOut,
                         [s = lookStrengthSliderOut](int v) { static_cast<QSlider*>(s)->setValue(v); });
    }
};
