// The form of the crop panel: the common header ("CROP"), then the aspect-ratio drop-down with
// the crop-mode box, the quarter-turn and flip buttons, the four frame styles and the reset,
// apply and start buttons in one row.
#pragma once

#include "CropWidgetUtils.h"
#include "ToolPanelForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <QSpacerItem>

// Plain pointers to the panel's widgets, unset until setupUi has run. The widgets belong to their
// Qt parents, so deleting this object frees none of them. The private helpers take their parent
// from a member, which fixes the building order: groupBox before iconButton, cropStyleFrame before
// styleButton. Texts are filled in by retranslateUi, apart from the building, so they can be set
// again for another language.
class Ui_CropWidget {
public:
    QVBoxLayout* mainLayout;
    QGroupBox* content;
    QFrame* frame;
    QRadioButton* groupRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBox;
    QVBoxLayout* groupLayout;
    QLabel* aspectRatioLabel;
    QComboBox* aspectRatioComboBox;
    QCheckBox* cropModeCheckBox;
    QPushButton* rotateCWButton;
    QPushButton* horizontalFlipButton;
    QPushButton* verticalFlipButton;
    QFrame* cropStyleFrame;
    QToolButton* gridFrameButton;
    QToolButton* thirdsFrameButton;
    QToolButton* goldenRatioFrameButton;
    QToolButton* goldenSpiralFrameButton;
    QPushButton* resetCropButton;
    QPushButton* applyCropButton;
    QPushButton* startCroppingButton;

    void setupUi(QWidget* panel)
    {
        using namespace panelform;
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("CropWidget"));
        mainLayout = named(new QVBoxLayout(panel), "mainLayout");
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        // The shared header makes its own widgets; they are copied into members so the panel
        // reaches them like the rest.
        const Header h = buildHeader(panel, mainLayout, "groupRadioButton", QString());
        content = h.content;
        frame = h.frame;
        groupRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        label = h.label;
        showButton = h.showButton;

        groupBox = named(new QFrame(content), "groupBox");
        groupBox->setFrameShape(QFrame::NoFrame);
        // toggled reports only changes, so the state before the first switch has to be set here.
        groupBox->setEnabled(false);
        groupLayout = named(new QVBoxLayout(groupBox), "groupLayout");
        groupLayout->setSpacing(8);
        groupLayout->setContentsMargins(8, 6, 8, 14);
        h.contentLayout->addWidget(groupBox);

        auto* ratioRow = named(new QHBoxLayout, "ratioLayout");
        aspectRatioLabel = named(new QLabel(groupBox), "aspectRatioLabel");
        aspectRatioComboBox = named(new QComboBox(groupBox), "aspectRatioComboBox");
        // One empty item for each text, in the order of the AspectRatio values, since CropWidget
        // casts the index to that type. The first item moves the index from -1 to 0; the panel's
        // slots are not connected yet, so this does not start crop mode.
        for (int i = 0; i < CropWidgetUtils::entryTexts().size(); ++i)
            aspectRatioComboBox->addItem(QString());
        cropModeCheckBox = named(new QCheckBox(groupBox), "cropModeCheckBox");
        cropModeCheckBox->setLayoutDirection(Qt::RightToLeft);
        cropModeCheckBox->setTristate(false);
        cropModeCheckBox->setStyleSheet(QStringLiteral(
            "QCheckBox::indicator { width: 18px; height: 18px; image: url(:/Style/Images/crop.svg); }\n"
            "QCheckBox::indicator:checked { image: url(:/Style/Images/crop-on.svg); }"));
        ratioRow->addWidget(aspectRatioLabel);
        ratioRow->addWidget(aspectRatioComboBox, 1);
        ratioRow->addWidget(cropModeCheckBox);
        groupLayout->addLayout(ratioRow);

        auto* turnRow = named(new QHBoxLayout, "transformLayout");
        // The expanding spacer takes the free width and pushes the three buttons to the right.
        turnRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        rotateCWButton = iconButton("rotateCWButton", ":/Style/Images/rotate-CW.svg");
        horizontalFlipButton = iconButton("horizontalFlipButton", ":/Style/Images/horizontal-double-arrow.svg");
        verticalFlipButton = iconButton("verticalFlipButton", ":/Style/Images/vertical-double-arrow.svg");
        turnRow->addWidget(rotateCWButton);
        turnRow->addWidget(horizontalFlipButton);
        turnRow->addWidget(verticalFlipButton);
        groupLayout->addLayout(turnRow);

        // Auto-exclusive buttons exclude those with the same parent, so a frame of their own keeps
        // the four styles a group by themselves.
        cropStyleFrame = named(new QFrame(groupBox), "cropStyleFrame");
        auto* styleRow = named(new QHBoxLayout(cropStyleFrame), "cropStyleLayout");
        styleRow->setContentsMargins(0, 0, 0, 0);
        gridFrameButton = styleButton("gridFrameButton", "grid-frame");
        thirdsFrameButton = styleButton("thirdsFrameButton", "thirds-frame");
        goldenRatioFrameButton = styleButton("goldenRatioFrameButton", "golden-ratio-frame");
        goldenSpiralFrameButton = styleButton("goldenSpiralFrameButton", "golden-spiral-frame");
        for (QToolButton* b : {gridFrameButton, thirdsFrameButton, goldenRatioFrameButton, goldenSpiralFrameButton})
            styleRow->addWidget(b);
        groupLayout->addWidget(cropStyleFrame);

        auto* buttonRow = named(new QHBoxLayout, "buttonsLayout");
        resetCropButton = named(new QPushButton(groupBox), "resetCropButton");
        applyCropButton = named(new QPushButton(groupBox), "applyCropButton");
        startCroppingButton = named(new QPushButton(groupBox), "startCroppingButton");
        // The three share one row; CropWidget shows either reset and apply or start.
        for (QPushButton* b : {resetCropButton, applyCropButton, startCroppingButton}) {
            b->setMinimumWidth(110);
            buttonRow->addWidget(b);
        }
        groupLayout->addLayout(buttonRow);

        // Hiding and disabling are separate: the show button folds the group away, the group
        // switch greys it out.
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
        QObject::connect(groupRadioButton, &QRadioButton::toggled, groupBox, &QWidget::setEnabled);
        retranslateUi(panel);
        // Must come after the children exist and carry their names: applyCropButton's clicked
        // signal is connected to the panel's on_applyCropButton_clicked. Renaming an object cuts
        // its slot off without a compile error, and connecting such a slot again by hand would run
        // it twice.
        QMetaObject::connectSlotsByName(panel);
    }

    void retranslateUi(QWidget* panel)
    {
        // The English text is the lookup key in the CropWidget context; without a translation,
        // translate returns it unchanged.
        auto tr = [](const QString& text) {
            return QCoreApplication::translate("CropWidget", text.toUtf8().constData());
        };
        panel->setWindowTitle(tr(QStringLiteral("Form")));
        groupRadioButton->setText(tr(QStringLiteral("CROP")));
        aspectRatioLabel->setText(tr(QStringLiteral("Aspect Ratio")));
        const QStringList entries = CropWidgetUtils::entryTexts();
        // setItemText keeps the selected entry, so the texts can be renewed during cropping
        // without a change of ratio.
        for (int i = 0; i < entries.size(); ++i)
            aspectRatioComboBox->setItemText(i, tr(entries.at(i)));
        resetCropButton->setText(tr(QStringLiteral("Reset Crop")));
        applyCropButton->setText(tr(QStringLiteral("Apply Crop")));
        startCroppingButton->setText(tr(QStringLiteral("Start Cropping")));
    }

private:
    QPushButton* iconButton(const char* name, const char* icon)
    {
        auto* b = panelform::named(new QPushButton(groupBox), name);
        b->setFlat(true);
        b->setFixedSize(20, 20);
        b->setStyleSheet(QStringLiteral("background-color: transparent;"));
        b->setIcon(QIcon(QString::fromLatin1(icon)));
        return b;
    }

    // Clicking one style releases the others, and a click on the checked one leaves it checked.
    // None is checked when the form is built; CropWidget checks the stored one if it is valid.
    QToolButton* styleButton(const char* name, const char* picture)
    {
        auto* b = panelform::named(new QToolButton(cropStyleFrame), name);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setIconSize(QSize(45, 30));
        QIcon icon;
        const QString base = QStringLiteral(":/Style/Images/") + QString::fromLatin1(picture);
        // QIcon picks the On picture while the button is checked, so no code has to swap icons.
        icon.addFile(base + QStringLiteral(".svg"), QSize(), QIcon::Normal, QIcon::Off);
        icon.addFile(base + QStringLiteral("-on.svg"), QSize(), QIcon::Normal, QIcon::On);
        b->setIcon(icon);
        return b;
    }
};
