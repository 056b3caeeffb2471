// The form of the main window's RAW panel: the header with the raw-open menu button, the two
// reprocess buttons, lens correction and the identified camera and lens.
#pragma once

#include "ToolPanelForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// Creates the panel's widgets and leaves their pointers to the owning widget, with the Qt parents
// as owners. setupUi builds the header, slips the menu button into it, and stacks the raw controls
// and the unsupported notice in one body, where the owner shows one or the other. The body starts
// disabled, as for an image not yet known to be raw. Texts are set before the slots are connected
// by name, and the pointers are valid only after setupUi.
class Ui_RAWAdjustmentsWidget {
public:
    QVBoxLayout* mainLayout;
    QGroupBox* content;
    QFrame* frame;
    QRadioButton* RawRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QToolButton* rawMenuButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBox;
    QVBoxLayout* bodyLayout;
    QFrame* frame_2;
    QVBoxLayout* frame2Layout;
    QPushButton* reprocessButton;
    QPushButton* reprocessAllButton;
    QCheckBox* RawLensCheckBox;
    QLabel* RawCameraLabel;
    QLabel* RawLensLabel;
    QLabel* RawNotSupportedLabel;

    void setupUi(QWidget* widget)
    {
        using namespace panelform;
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("RAWAdjustmentsWidget"));
        widget->resize(305, 180);
        mainLayout = named(new QVBoxLayout(widget), "verticalLayout");
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);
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
        rawMenuButton = named(new QToolButton(frame), "rawMenuButton");
        rawMenuButton->setFixedSize(21, 16);
        rawMenuButton->setIconSize(QSize(16, 16));
        // A press opens the menu at once; the button has no action of its own, and the menu is
        // attached by the owner.
        rawMenuButton->setPopupMode(QToolButton::InstantPopup);
        // Goes in at the label's place and moves the label one on: with the label at index 3 the
        // button takes 3 and the label 4.
        h.headerLayout->insertWidget(h.headerLayout->indexOf(label), rawMenuButton);

        groupBox = named(new QFrame(content), "groupBox");
        // Disabling the body disables the controls in it, whatever their own state, until
        // setRawProperties or the switch enables it.
        groupBox->setEnabled(false);
        bodyLayout = named(new QVBoxLayout(groupBox), "verticalLayout_3");
        bodyLayout->setContentsMargins(12, 4, 0, 4);
        bodyLayout->setSpacing(4);
        h.contentLayout->addWidget(groupBox);

        frame_2 = named(new QFrame(groupBox), "frame_2");
        frame2Layout = named(new QVBoxLayout(frame_2), "verticalLayout_4");
        frame2Layout->setContentsMargins(0, 0, 0, 0);
        reprocessButton = named(new QPushButton(frame_2), "reprocessButton");
        reprocessButton->setFlat(true);
        reprocessAllButton = named(new QPushButton(frame_2), "reprocessAllButton");
        reprocessAllButton->setFlat(true);
        // With an alignment the button keeps its preferred width instead of filling the row.
        frame2Layout->addWidget(reprocessButton, 0, Qt::AlignHCenter);
        frame2Layout->addWidget(reprocessAllButton, 0, Qt::AlignHCenter);
        bodyLayout->addWidget(frame_2);

        RawLensCheckBox = named(new QCheckBox(groupBox), "RawLensCheckBox");
        RawLensCheckBox->setFixedWidth(140);
        bodyLayout->addWidget(RawLensCheckBox);
        RawCameraLabel = named(new QLabel(groupBox), "RawCameraLabel");
        RawCameraLabel->setFixedSize(164, 22);
        bodyLayout->addWidget(RawCameraLabel);
        RawLensLabel = named(new QLabel(groupBox), "RawLensLabel");
        RawLensLabel->setFixedSize(164, 22);
        RawLensLabel->setWordWrap(true);
        bodyLayout->addWidget(RawLensLabel);
        RawNotSupportedLabel = named(new QLabel(groupBox), "RawNotSupportedLabel");
        RawNotSupportedLabel->setFixedHeight(22);
        RawNotSupportedLabel->setAlignment(Qt::AlignCenter);
        // Disabled in its own right, so enabling the body would not take it out of its grey look.
        RawNotSupportedLabel->setEnabled(false);
        bodyLayout->addWidget(RawNotSupportedLabel);

        retranslateUi(widget);
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
        // Connects on_RawRadioButton_toggled during setup, ahead of the owner's own toggled()
        // handler; Qt runs slots in the order they were connected.
        QMetaObject::connectSlotsByName(widget);
    }

    // A second run puts the camera and lens labels back to not identified, so setRawProperties has
    // to supply the names again.
    void retranslateUi(QWidget*)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("RAWAdjustmentsWidget", text); };
        RawRadioButton->setText(tr("RAW ADJUSTMENTS"));
        reprocessButton->setText(tr("Reprocess RAW File"));
        reprocessAllButton->setText(tr("Reprocess All RAW Files"));
        RawLensCheckBox->setText(tr("Lens Correction"));
        RawCameraLabel->setText(tr("camera not identified"));
        RawLensLabel->setText(tr("lens not identified"));
        RawNotSupportedLabel->setText(tr("RAW Adjustments not supported on this image"));
    }
};
