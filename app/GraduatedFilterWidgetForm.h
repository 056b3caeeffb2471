// The form of the graduated filter panel: below the common header five frames of controls, each
// created disabled: blend, preset, shape and centre; the mask's shape, size, feather and rotation;
// the layer buttons; the ten finishing rows of the shown layer; its sky and foliage looks.
#pragma once

#include "ImagePointSelectionWidget.h"
#include "ToolPanelForm.h"
#include "VisualComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QMetaObject>
#include <QSpacerItem>

// Creates and holds the widgets of the panel. setupUi builds them from top to bottom, makes the
// connections for enabling and folding, sets the texts and last connects the panel's slots by
// object name. The pointers are valid only after setupUi; the widgets belong to their Qt parents,
// so the form deletes none of them. The private helpers put their widgets into containers held in
// members, so a container must exist before the first helper that uses it. Enabling has two
// levels: the header's switch governs the groups, and the check box of a finishing row or look
// governs the controls beside it.
class Ui_GraduatedFilterWidget {
public:
    QVBoxLayout* mainLayout;
    QGroupBox* content;
    QFrame* frame;
    // The switch of the whole panel: its toggled signal enables or disables groupBox and the five
    // boxes inside it.
    QRadioButton* graduatedFilterRadioButton;
    QPushButton* pushButton;
    QPushButton* helpButton;
    QLabel* label;
    QToolButton* showButton;
    QFrame* groupBox;
    // Filled only through box(), so the order of the box() calls in setupUi is the order of the
    // groups on the panel.
    QVBoxLayout* groupLayout;

    QGroupBox* groupGradTop;
    QLabel* labelStrength;
    SliderWrapper* strengthSlider;
    SpinBoxWrapper* strengthSpinBox;
    QLabel* label_7;
    QComboBox* presetComboBox;
    QLabel* label_5;
    QPushButton* radialGradientButton;
    QPushButton* linearGradientButton;
    ImagePointSelectionWidget* centerButton;

    QGroupBox* groupGradControls;
    QLabel* labelShape;
    SliderWrapper* shapeSlider;
    SpinBoxWrapper* shapeSpinBox;
    QLabel* labelSize;
    SliderWrapper* sizeSlider;
    SpinBoxWrapper* sizeSpinBox;
    QLabel* labelFeather;
    SliderWrapper* featherSlider;
    SpinBoxWrapper* featherSpinBox;
    QLabel* labelRotation;
    SliderWrapper* rotationSlider;
    SpinBoxWrapper* rotationSpinBox;

    QGroupBox* groupInOut;
    QPushButton* insideButton;
    QPushButton* invertButton;
    QPushButton* outsideButton;
    // Folds the finishing rows and the looks together; the layer buttons beside it stay in view.
    QToolButton* finishingToolsShowButton;

    QGroupBox* groupControls;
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

    QGroupBox* groupSkyFoliage;
    QCheckBox* skyEnhancementCheckbox;
    VisualComboBox* skyEnhancementComboBox;
    QLabel* skyLabel;
    SliderWrapper* skyEnhancementStrengthSlider;
    SpinBoxWrapper* skyEnhancementStrengthSpinBox;
    // Governs both foliage looks: neither combo box has a check box of its own.
    QCheckBox* foliageEnhancementCheckBox;
    VisualComboBox* foliageEnhancement1ComboBox;
    QLabel* foliageLabel1;
    SliderWrapper* foliageEnhancement1StrengthSlider;
    SpinBoxWrapper* foliageEnhancement1StrengthSpinBox;
    VisualComboBox* foliageEnhancement2ComboBox;
    QLabel* foliageLabel2;
    SliderWrapper* foliageEnhancement2StrengthSlider;
    SpinBoxWrapper* foliageEnhancement2StrengthSpinBox;

    // Meant for one run on a fresh panel: a second run would build another set of widgets and move
    // the pointers to it.
    void setupUi(QWidget* panel)
    {
        using namespace panelform;
        if (panel->objectName().isEmpty())
            panel->setObjectName(QStringLiteral("GraduatedFilterWidget"));
        mainLayout = named(new QVBoxLayout(panel), "mainLayout");
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        // buildHeader creates the header's widgets; their pointers are copied so that the panel
        // reaches them through the form like the others. The switch's object name is handed in
        // because the slot on_graduatedFilterRadioButton_toggled is found by it.
        const Header h = buildHeader(panel, mainLayout, "graduatedFilterRadioButton", QString());
        content = h.content;
        frame = h.frame;
        graduatedFilterRadioButton = h.groupSwitch;
        pushButton = h.pushButton;
        helpButton = h.helpButton;
        label = h.label;
        showButton = h.showButton;

        groupBox = named(new QFrame(content), "groupBox");
        groupBox->setFrameShape(QFrame::NoFrame);
        groupBox->setEnabled(false);
        groupLayout = named(new QVBoxLayout(groupBox), "groupLayout");
        groupLayout->setSpacing(6);
        groupLayout->setContentsMargins(8, 0, 8, 14);
        h.contentLayout->addWidget(groupBox);

        // Blend, preset, shape and centre.
        groupGradTop = box("groupGradTop");
        // Three columns: caption, slider, spin box. Controls without a spin box span columns 1 and
        // 2, so their left edge lines up with the sliders.
        auto* top = named(new QGridLayout(groupGradTop), "gridLayoutTop");
        top->setHorizontalSpacing(0);
        top->setContentsMargins(0, 0, 0, 0);
        labelStrength = named(new QLabel(groupGradTop), "labelStrength");
        strengthSlider = slider(groupGradTop, "strengthSlider", 0, 100, 100);
        strengthSpinBox = spinBox(groupGradTop, "strengthSpinBox", 0, 100, 100);
        link(strengthSlider, strengthSpinBox);
        top->addWidget(labelStrength, 0, 0);
        top->addWidget(strengthSlider, 0, 1);
        top->addWidget(strengthSpinBox, 0, 2);
        label_7 = named(new QLabel(groupGradTop), "label_7");
        // The slot on_presetComboBox_activated depends on this object name. With another name it
        // would stay unconnected, which shows only as a warning at run time.
        presetComboBox = named(new QComboBox(groupGradTop), "presetComboBox");
        presetComboBox->setFixedWidth(164);
        top->addWidget(label_7, 1, 0);
        top->addWidget(presetComboBox, 1, 1, 1, 2);
        label_5 = named(new QLabel(groupGradTop), "label_5");
        // Created without a parent: addLayout below gives it to the grid. The expanding spacer
        // takes the spare width, which keeps the two buttons at the left.
        auto* shapes = named(new QHBoxLayout, "shapeButtonsLayout");
        radialGradientButton = shapeButton("radialGradientButton", ":/Style/Images/radial-gradient.svg");
        // Auto-exclusive buttons start with none checked, so one is checked here. From then on a
        // click on one releases the other, and a click on the checked one cannot release it.
        radialGradientButton->setChecked(true);
        linearGradientButton = shapeButton("linearGradientButton", ":/Style/Images/linear-gradient.svg");
        shapes->addWidget(radialGradientButton);
        shapes->addWidget(linearGradientButton);
        shapes->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        top->addWidget(label_5, 2, 0);
        top->addLayout(shapes, 2, 1, 1, 2);
        centerButton = named(new ImagePointSelectionWidget(groupGradTop), "centerButton");
        centerButton->setFlat(true);
        centerButton->setFixedWidth(134);
        centerButton->setIcon(QIcon(QStringLiteral(":/Style/Images/crosshair.png")));
        top->addWidget(centerButton, 3, 1, 1, 2);

        // The mask.
        groupGradControls = box("groupGradControls");
        auto* mask = named(new QGridLayout(groupGradControls), "gridLayoutMask");
        mask->setHorizontalSpacing(0);
        mask->setContentsMargins(0, 0, 0, 0);
        // All four rows start in the middle of their range: shape 0 in -100 to 100, size 100 in 0
        // to 200, feather 50 in 0 to 100, rotation 0 in -90 to 90.
        maskRow(mask, 0, labelShape, shapeSlider, shapeSpinBox, "labelShape", "shapeSlider", "shapeSpinBox", -100, 100, 0);
        maskRow(mask, 1, labelSize, sizeSlider, sizeSpinBox, "labelSize", "sizeSlider", "sizeSpinBox", 0, 200, 100);
        maskRow(mask, 2, labelFeather, featherSlider, featherSpinBox, "labelFeather", "featherSlider",
                "featherSpinBox", 0, 100, 50);
        maskRow(mask, 3, labelRotation, rotationSlider, rotationSpinBox, "labelRotation", "rotationSlider",
                "rotationSpinBox", -90, 90, 0);
        // With the suffix the longest text is the four characters of -90°; this spin box gets a
        // width of its own.
        rotationSpinBox->setSuffix(QStringLiteral("°"));
        rotationSpinBox->setFixedWidth(36);

        // The layer buttons.
        groupInOut = box("groupInOut");
        auto* inOut = named(new QHBoxLayout(groupInOut), "inOutLayout");
        inOut->setContentsMargins(0, 0, 0, 0);
        insideButton = named(new QPushButton(groupInOut), "insideButton");
        insideButton->setFlat(true);
        insideButton->setCheckable(true);
        // Inside and outside share a parent and are both auto-exclusive, so once outsideButton is
        // checked below, exactly one of them stays checked. invertButton between them is not
        // checkable and takes no part.
        insideButton->setAutoExclusive(true);
        invertButton = named(new QPushButton(groupInOut), "invertButton");
        invertButton->setFlat(true);
        invertButton->setFixedSize(16, 16);
        invertButton->setIcon(QIcon(QStringLiteral(":/Style/Images/horizontal-double-arrow-gray.svg")));
        outsideButton = named(new QPushButton(groupInOut), "outsideButton");
        outsideButton->setFlat(true);
        outsideButton->setCheckable(true);
        outsideButton->setAutoExclusive(true);
        outsideButton->setChecked(true);
        finishingToolsShowButton = named(new QToolButton(groupInOut), "finishingToolsShowButton");
        finishingToolsShowButton->setCheckable(true);
        // Checked before its toggled signal is connected, so nothing runs here. The state agrees
        // with the two groups it folds, which start unfolded.
        finishingToolsShowButton->setChecked(true);
        finishingToolsShowButton->setArrowType(Qt::DownArrow);
        finishingToolsShowButton->setIconSize(QSize(10, 10));
        finishingToolsShowButton->setFixedHeight(20);
        finishingToolsShowButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        // This stretch and the one after outsideButton share the spare width equally, which
        // centres the three buttons in the space left of the fold button.
        inOut->addStretch();
        inOut->addWidget(insideButton);
        inOut->addWidget(invertButton);
        inOut->addWidget(outsideButton);
        inOut->addStretch();
        inOut->addWidget(finishingToolsShowButton);

        // The finishing rows of the shown layer.
        groupControls = box("groupControls");
        auto* rows = named(new QGridLayout(groupControls), "gridLayoutFinishing");
        rows->setHorizontalSpacing(0);
        rows->setContentsMargins(0, 0, 0, 0);
        // The last argument is the stem of the object names and has to agree with the member names
        // by hand. Each row needs a number of its own: two calls with the same number would lay
        // their widgets on top of each other.
        finishingRow(rows, 0, colorTempCheckbox, colorTempSlider, colorTempSpinBox, "colorTemp");
        finishingRow(rows, 1, tintCheckbox, tintSlider, tintSpinBox, "tint");
        finishingRow(rows, 2, exposureCheckbox, exposureSlider, exposureSpinBox, "exposure");
        finishingRow(rows, 3, contrastCheckbox, contrastSlider, contrastSpinBox, "contrast");
        finishingRow(rows, 4, highlightsCheckbox, highlightsSlider, highlightsSpinBox, "highlights");
        finishingRow(rows, 5, shadowsCheckbox, shadowsSlider, shadowsSpinBox, "shadows");
        finishingRow(rows, 6, whitesCheckbox, whitesSlider, whitesSpinBox, "whites");
        finishingRow(rows, 7, blacksCheckbox, blacksSlider, blacksSpinBox, "blacks");
        finishingRow(rows, 8, colorVibranceCheckbox, colorVibranceSlider, colorVibranceSpinBox, "colorVibrance");
        finishingRow(rows, 9, saturationCheckbox, saturationSlider, saturationSpinBox, "saturation");

        // The looks of the shown layer.
        groupSkyFoliage = box("groupSkyFoliage");
        auto* looks = named(new QGridLayout(groupSkyFoliage), "gridLayoutLooks");
        looks->setHorizontalSpacing(0);
        looks->setContentsMargins(0, 0, 0, 0);
        skyEnhancementCheckbox = named(new QCheckBox(groupSkyFoliage), "skyEnhancementCheckbox");
        skyEnhancementCheckbox->setFocusPolicy(Qt::NoFocus);
        skyEnhancementComboBox = lookBox("skyEnhancementComboBox");
        skyLabel = named(new QLabel(groupSkyFoliage), "skyLabel");
        // The strengths of the looks run from 0 to 200 and start at 100, unlike the finishing
        // rows, which run from -100 to 100 around 0.
        skyEnhancementStrengthSlider = slider(groupSkyFoliage, "skyEnhancementStrengthSlider", 0, 200, 100);
        skyEnhancementStrengthSpinBox = spinBox(groupSkyFoliage, "skyEnhancementStrengthSpinBox", 0, 200, 100);
        link(skyEnhancementStrengthSlider, skyEnhancementStrengthSpinBox);
        // Spelled with a capital B, unlike skyEnhancementCheckbox. Object names are compared with
        // case, so a lookup by name must use each spelling as it stands.
        foliageEnhancementCheckBox = named(new QCheckBox(groupSkyFoliage), "foliageEnhancementCheckBox");
        foliageEnhancementCheckBox->setFocusPolicy(Qt::NoFocus);
        foliageEnhancement1ComboBox = lookBox("foliageEnhancement1ComboBox");
        foliageLabel1 = named(new QLabel(groupSkyFoliage), "foliageLabel1");
        foliageEnhancement1StrengthSlider = slider(groupSkyFoliage, "foliageEnhancement1StrengthSlider", 0, 200, 100);
        foliageEnhancement1StrengthSpinBox =
            spinBox(groupSkyFoliage, "foliageEnhancement1StrengthSpinBox", 0, 200, 100);
        link(foliageEnhancement1StrengthSlider, foliageEnhancement1StrengthSpinBox);
        foliageEnhancement2ComboBox = lookBox("foliageEnhancement2ComboBox");
        foliageLabel2 = named(new QLabel(groupSkyFoliage), "foliageLabel2");
        foliageEnhancement2StrengthSlider = slider(groupSkyFoliage, "foliageEnhancement2StrengthSlider", 0, 200, 100);
        foliageEnhancement2StrengthSpinBox =
            spinBox(groupSkyFoliage, "foliageEnhancement2StrengthSpinBox", 0, 200, 100);
        link(foliageEnhancement2StrengthSlider, foliageEnhancement2StrengthSpinBox);
        // Rows 0 and 1 hold the sky look, rows 2 to 5 the two foliage looks, each combo box with
        // its strength in the row below. Column 0 of row 4 stays empty because the second foliage
        // look shares the check box of the first.
        looks->addWidget(skyEnhancementCheckbox, 0, 0);
        looks->addWidget(skyEnhancementComboBox, 0, 1, 1, 2);
        looks->addWidget(skyLabel, 1, 0);
        looks->addWidget(skyEnhancementStrengthSlider, 1, 1);
        looks->addWidget(skyEnhancementStrengthSpinBox, 1, 2);
        looks->addWidget(foliageEnhancementCheckBox, 2, 0);
        looks->addWidget(foliageEnhancement1ComboBox, 2, 1, 1, 2);
        looks->addWidget(foliageLabel1, 3, 0);
        looks->addWidget(foliageEnhancement1StrengthSlider, 3, 1);
        looks->addWidget(foliageEnhancement1StrengthSpinBox, 3, 2);
        looks->addWidget(foliageEnhancement2ComboBox, 4, 1, 1, 2);
        looks->addWidget(foliageLabel2, 5, 0);
        looks->addWidget(foliageEnhancement2StrengthSlider, 5, 1);
        looks->addWidget(foliageEnhancement2StrengthSpinBox, 5, 2);
        // Disabled by hand first: the check box starts unchecked and toggled is emitted only on a
        // change, so the connection alone would leave these enabled until the first click. The
        // comma makes both calls one statement, the body of the loop.
        for (QWidget* w : std::initializer_list<QWidget*>{skyEnhancementComboBox, skyLabel,
                                                         skyEnhancementStrengthSlider, skyEnhancementStrengthSpinBox})
            w->setEnabled(false), QObject::connect(skyEnhancementCheckbox, &QCheckBox::toggled, w, &QWidget::setEnabled);
        // Eight widgets follow the one foliage check box. The list names its element type because
        // the pointers are of different classes, from which the compiler could not deduce a common
        // one.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 foliageEnhancement1ComboBox, foliageEnhancement2ComboBox, foliageEnhancement1StrengthSlider,
                 foliageEnhancement1StrengthSpinBox, foliageEnhancement2StrengthSlider,
                 foliageEnhancement2StrengthSpinBox, foliageLabel1, foliageLabel2})
            w->setEnabled(false),
                QObject::connect(foliageEnhancementCheckBox, &QCheckBox::toggled, w, &QWidget::setEnabled);

        // Hiding groupBox does not touch the fold of the finishing section: a group hidden by
        // finishingToolsShowButton is still hidden when the panel is unfolded again.
        QObject::connect(showButton, &QToolButton::toggled, groupBox, &QWidget::setVisible);
        QObject::connect(finishingToolsShowButton, &QToolButton::toggled, groupControls, &QWidget::setVisible);
        QObject::connect(finishingToolsShowButton, &QToolButton::toggled, groupSkyFoliage, &QWidget::setVisible);
        // All six are connected because each was disabled by a call of its own, and Qt does not
        // enable such a child along with its parent. With groupBox alone connected, the inner
        // boxes would stay grey. For the same reason the controls of an unchecked finishing row
        // stay disabled when the switch goes on.
        for (QWidget* w : std::initializer_list<QWidget*>{groupSkyFoliage, groupInOut, groupGradControls, groupGradTop,
                                                         groupControls, groupBox})
            QObject::connect(graduatedFilterRadioButton, &QRadioButton::toggled, w, &QWidget::setEnabled);
        // Writes through the widget pointers, so it has to follow the creation of the last widget.
        retranslateUi(panel);
        // Searches the panel's children by object name, so it must come after all names are set.
        // insideButton with its signal clicked is connected to the slot on_insideButton_clicked.
        // Connecting such a slot by hand as well would run it twice for each click.
        QMetaObject::connectSlotsByName(panel);
    }

    // Sets texts and tool tips only, no values or states, so it can run again after a change of
    // language without losing what the user has set.
    void retranslateUi(QWidget* panel)
    {
        // The translation is found by the context and the exact source text, and the source text
        // itself is returned when there is none. An edited literal therefore loses its translation
        // until the translation files follow. Equal texts share one entry: "Shape" serves both
        // label_5 and labelShape, and "Strength" serves three labels.
        auto tr = [](const char* text) { return QCoreApplication::translate("GraduatedFilterWidget", text); };
        panel->setWindowTitle(tr("Form"));
        graduatedFilterRadioButton->setText(tr("GRADUATED FILTER"));
        labelStrength->setText(tr("Blend"));
        label_7->setText(tr("Preset"));
        label_5->setText(tr("Shape"));
        radialGradientButton->setToolTip(tr("Radial Gradient"));
        linearGradientButton->setToolTip(tr("Linear Gradient"));
        centerButton->setText(tr("Place Center"));
        labelShape->setText(tr("Shape"));
        labelSize->setText(tr("Size"));
        labelFeather->setText(tr("Feather"));
        labelRotation->setText(tr("Rotation"));
        insideButton->setText(tr("INSIDE"));
        outsideButton->setText(tr("OUTSIDE"));
        invertButton->setToolTip(tr("Swap settings on layers, and select the other layer"));
        colorTempCheckbox->setText(tr("Color Temp"));
        tintCheckbox->setText(tr("Tint"));
        exposureCheckbox->setText(tr("Exposure"));
        contrastCheckbox->setText(tr("Contrast"));
        highlightsCheckbox->setText(tr("Highlights"));
        shadowsCheckbox->setText(tr("Shadows"));
        whitesCheckbox->setText(tr("Whites"));
        blacksCheckbox->setText(tr("Blacks"));
        colorVibranceCheckbox->setText(tr("Color Vibrance"));
        saturationCheckbox->setText(tr("Saturation"));
        skyEnhancementCheckbox->setText(tr("Sky Enhance"));
        skyLabel->setText(tr("Strength"));
        foliageEnhancementCheckBox->setText(tr("Foliage Enhance"));
        foliageLabel1->setText(tr("Strength"));
        foliageLabel2->setText(tr("Strength"));
    }

private:
    // Adds an untitled flat group below the groups made so far; groupBox and groupLayout must
    // exist. The group starts disabled, so a new one also has to join the list connected to the
    // switch in setupUi, or it will never be enabled.
    QGroupBox* box(const char* name)
    {
        auto* g = panelform::named(new QGroupBox(groupBox), name);
        g->setTitle(QString());
        g->setFlat(true);
        g->setEnabled(false);
        groupLayout->addWidget(g);
        return g;
    }

    // Needs groupGradTop, the common parent that makes the auto-exclusive buttons one set. The
    // icon of 60 by 37 in a button of 62 by 39 leaves one pixel on each side.
    QPushButton* shapeButton(const char* name, const char* icon)
    {
        auto* b = panelform::named(new QPushButton(groupGradTop), name);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFixedSize(62, 39);
        b->setIconSize(QSize(60, 37));
        b->setIcon(QIcon(QString::fromLatin1(icon)));
        return b;
    }

    // Fills one line of the mask grid. The label, slider and spin box come in as references to
    // pointers, so the new widgets land directly in the form's members. Both controls get the same
    // range and starting value, so they agree from the start.
    void maskRow(QGridLayout* grid, int row, QLabel*& label, SliderWrapper*& s, SpinBoxWrapper*& b,
                 const char* labelName, const char* sliderName, const char* spinName, int min, int max, int value)
    {
        label = panelform::named(new QLabel(groupGradControls), labelName);
        label->setStyleSheet(QStringLiteral("padding-left:16px"));
        s = panelform::slider(groupGradControls, sliderName, min, max, value);
        b = panelform::spinBox(groupGradControls, spinName, min, max, value);
        panelform::link(s, b);
        grid->addWidget(label, row, 0);
        grid->addWidget(s, row, 1);
        grid->addWidget(b, row, 2);
    }

    // Fills one line of the finishing grid and stores the three widgets in the members passed by
    // reference. groupControls must exist.
    void finishingRow(QGridLayout* grid, int row, QCheckBox*& box, SliderWrapper*& s, SpinBoxWrapper*& b,
                      const char* stem)
    {
        // The object names are the stem with a fixed ending: "tint" gives tintCheckbox, tintSlider
        // and tintSpinBox.
        const QByteArray base(stem);
        box = panelform::named(new QCheckBox(groupControls), (base + "Checkbox").constData());
        box->setMaximumWidth(140);
        // Neither the Tab key nor a click moves the keyboard focus to the check box; it can still
        // be clicked.
        box->setFocusPolicy(Qt::NoFocus);
        s = panelform::slider(groupControls, (base + "Slider").constData(), -100, 100, 0);
        b = panelform::spinBox(groupControls, (base + "SpinBox").constData(), -100, 100, 0);
        // The check box starts unchecked, so its row must start disabled; the connections below
        // act only when the box changes.
        s->setEnabled(false);
        b->setEnabled(false);
        panelform::link(s, b);
        QObject::connect(box, &QCheckBox::toggled, s, &QWidget::setEnabled);
        QObject::connect(box, &QCheckBox::toggled, b, &QWidget::setEnabled);
        grid->addWidget(box, row, 0);
        grid->addWidget(s, row, 1);
        grid->addWidget(b, row, 2);
    }

    // Needs groupSkyFoliage. The box comes back without entries and outside the grid; setupUi
    // places it.
    VisualComboBox* lookBox(const char* name)
    {
        auto* c = panelform::named(new VisualComboBox(groupSkyFoliage), name);
        // At most 164: beside the captions the group has less room than that.
        c->setMaximumWidth(164);
        return c;
    }
};
