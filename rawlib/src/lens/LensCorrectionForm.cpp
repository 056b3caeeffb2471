/*
 * Builds the lens correction panel in code: setupUi creates the widgets, lays them out in a
 * three-column grid and wires the controls to the panel's setOption slots. Small helpers give
 * sliders, labels, edit boxes and grids a common look. Order matters: widgets first get their
 * names, ranges and start values, retranslateUi then fills in the texts, and only then are the
 * option connections made, so building the form does not write options. LensCorrectionWidget
 * relies on the widget pointers and on the order of the two tab pages.
 */
#include "lens/LensCorrectionForm.h"

#include "UI/Settings/SettingsWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds a fresh policy for w but carries over its height-for-width flag: setSizePolicy replaces
// the whole policy, so the flag would otherwise be lost. A grid without column stretches of its
// own shares out spare width by the horizontal stretch given here.
QSizePolicy policy(QSizePolicy::Policy h, QSizePolicy::Policy v, int horizontalStretch, QWidget* w)
{
    QSizePolicy p(h, v);
    p.setHorizontalStretch(horizontalStretch);
    p.setVerticalStretch(0);
    p.setHeightForWidth(w->sizePolicy().hasHeightForWidth());
    return p;
}

// The edit boxes all take an I-beam, accept drops and sit vertically centred.
void editBox(QAbstractSpinBox* box, bool fixedSmall)
{
    box->setCursor(QCursor(Qt::IBeamCursor));
    box->setAcceptDrops(true);
    // Equal minimum and maximum sizes pin the box at 48 by 20, whatever the layout offers. Without
    // step buttons the width is left to the digits; the arrow keys still step the value.
    if (fixedSmall) {
        box->setMinimumSize(QSize(48, 20));
        box->setMaximumSize(QSize(48, 20));
        box->setFocusPolicy(Qt::StrongFocus);
        box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
}

// The stretch of 10 lets the slider take the spare width of its row, between the label and the
// fixed box. The range stays at Qt's 0 to 99 until the caller changes it.
QSlider* slider(QWidget* parent, const char* name)
{
    auto* s = new QSlider(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Fixed, 10, s));
    s->setMaximumSize(QSize(32767, 18));
    s->setFocusPolicy(Qt::StrongFocus);
    s->setOrientation(Qt::Horizontal);
    return s;
}

QLabel* rowLabel(QWidget* parent, const char* name, Qt::Alignment horizontal)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(horizontal | Qt::AlignVCenter);
    l->setWordWrap(false);
    return l;
}

// Makes a box for one manual coefficient, limited to -1 to 1. Unlike the small boxes it may grow
// with its column: the maximum width of 16777215 is Qt's value for no limit.
QDoubleSpinBox* coefficientBox(QWidget* parent, const char* name)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setSizePolicy(policy(QSizePolicy::Minimum, QSizePolicy::Fixed, 1, e));
    e->setMinimumSize(QSize(80, 20));
    e->setMaximumSize(QSize(16777215, 20));
    e->setFocusPolicy(Qt::WheelFocus);
    editBox(e, false);
    e->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    e->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    // The decimals matter for the step, because QDoubleSpinBox rounds its value to them. With the
    // default of two, a step of 0.001 from 0 would round back to 0.00 and the box would not move.
    e->setDecimals(6);
    e->setMinimum(-1);
    e->setMaximum(1);
    e->setSingleStep(0.001);
    return e;
}

QGridLayout* groupGrid(QGroupBox* box, const char* name)
{
    auto* g = new QGridLayout(box);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    g->setContentsMargins(2, 0, 2, 0);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

} // namespace

// Must run before any other member is used, since the pointers have no value until it assigns
// them. Qt's parent and layout ownership deletes the widgets with the panel, so this class frees
// nothing.
void Ui_LensCorrection::setupUi(SettingsWidget* panel)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName(QStringLiteral("LensCorrection"));
    panel->resize(364, 363);
    gridLayout_4 = new QGridLayout(panel);
    gridLayout_4->setSpacing(2);
    gridLayout_4->setContentsMargins(2, 2, 2, 2);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));

    warpon_check = new QCheckBox(panel);
    warpon_check->setObjectName(QStringLiteral("warpon_check"));
    warpon_check->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Fixed, 10, warpon_check));
    // The grid has three columns: this box spans the first two and warpresize_check takes the
    // third. The tabs, the groups and the button row below span all three.
    gridLayout_4->addWidget(warpon_check, 0, 0, 1, 2);

    warpresize_check = new QCheckBox(panel);
    warpresize_check->setObjectName(QStringLiteral("warpresize_check"));
    warpresize_check->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Fixed, 0, warpresize_check));
    gridLayout_4->addWidget(warpresize_check, 0, 2, 1, 1);

    tabWidget = new QTabWidget(panel);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, 0, tabWidget));
    tabWidget->setFocusPolicy(Qt::StrongFocus);

    ProfileDB = new QWidget();
    ProfileDB->setObjectName(QStringLiteral("ProfileDB"));
    verticalLayout = new QVBoxLayout(ProfileDB);
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Makes a drop-down and appends it to the page's layout at once, so the order of the three
    // calls below is the order on screen.
    auto combo = [&](const char* name, int visible) {
        auto* c = new QComboBox(ProfileDB);
        c->setObjectName(QString::fromLatin1(name));
        c->setMaximumSize(QSize(16777215, 24));
        c->setFocusPolicy(Qt::StrongFocus);
        c->setMaxVisibleItems(visible);
        // Keeps the width independent of the entries, so a long lens name in the list does not
        // widen the panel.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        verticalLayout->addWidget(c);
        return c;
    };
    profilemake_combo = combo("profilemake_combo", 25);
    profilemodel_combo = combo("profilemodel_combo", 35);
    profilelens_combo = combo("profilelens_combo", 35);
    uncalibrated = new QLabel(ProfileDB);
    uncalibrated->setObjectName(QStringLiteral("uncalibrated"));
    uncalibrated->setMaximumSize(QSize(200, 16777215));
    uncalibrated->setTextFormat(Qt::RichText);
    uncalibrated->setAlignment(Qt::AlignCenter);
    // The panel opens the help itself when the link is activated.
    uncalibrated->setOpenExternalLinks(false);
    // The keyboard flag also makes the label take focus, so the link can be reached with Tab and
    // opened without a mouse.
    uncalibrated->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    uncalibrated->setVisible(false);
    verticalLayout->addWidget(uncalibrated);
    // This page must be added first and Manual second: setCurrentIndex(0) below and
    // switchToManualTab, which selects index 1, count on it. The empty title is filled in by
    // retranslateUi.
    tabWidget->addTab(ProfileDB, QString());

    Manual = new QWidget();
    Manual->setObjectName(QStringLiteral("Manual"));
    gridLayout_3 = new QGridLayout(Manual);
    gridLayout_3->setHorizontalSpacing(0);
    gridLayout_3->setVerticalSpacing(2);
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    warpc_label = new QLabel(Manual);
    warpc_label->setObjectName(QStringLiteral("warpc_label"));
    warpc_label->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, 2, warpc_label));
    gridLayout_3->addWidget(warpc_label, 0, 0, 1, 1);
    warpc_edit = coefficientBox(Manual, "warpc_edit");
    gridLayout_3->addWidget(warpc_edit, 0, 1, 1, 1);
    warpb_label = new QLabel(Manual);
    warpb_label->setObjectName(QStringLiteral("warpb_label"));
    gridLayout_3->addWidget(warpb_label, 1, 0, 1, 1);
    warpb_edit = coefficientBox(Manual, "warpb_edit");
    gridLayout_3->addWidget(warpb_edit, 1, 1, 1, 1);
    warpa_label = new QLabel(Manual);
    warpa_label->setObjectName(QStringLiteral("warpa_label"));
    gridLayout_3->addWidget(warpa_label, 2, 0, 1, 1);
    warpa_edit = coefficientBox(Manual, "warpa_edit");
    gridLayout_3->addWidget(warpa_edit, 2, 1, 1, 1);
    manualSpacer = new QSpacerItem(20, 26, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_3->addItem(manualSpacer, 3, 1, 1, 1);
    tabWidget->addTab(Manual, QString());
    gridLayout_4->addWidget(tabWidget, 1, 0, 1, 3);

    warpfocal_label = new QLabel(panel);
    warpfocal_label->setObjectName(QStringLiteral("warpfocal_label"));
    warpfocal_label->setSizePolicy(policy(QSizePolicy::Preferred, QSizePolicy::Preferred, 10, warpfocal_label));
    warpfocal_label->setMaximumSize(QSize(16777215, 22));
    warpfocal_label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    warpfocal_label->setWordWrap(false);
    gridLayout_4->addWidget(warpfocal_label, 2, 0, 1, 1);
    warpfocal_edit = new QDoubleSpinBox(panel);
    warpfocal_edit->setObjectName(QStringLiteral("warpfocal_edit"));
    editBox(warpfocal_edit, true);
    // QDoubleSpinBox stops at 99.99 by default, which would cut a focal length of 200 down to
    // 99.99. The minimum stays at the default of 0.
    warpfocal_edit->setMaximum(100000);
    warpfocal_edit->setSingleStep(1);
    gridLayout_4->addWidget(warpfocal_edit, 2, 1, 1, 1);
    BPTLreadEXIF_button = new QPushButton(panel);
    BPTLreadEXIF_button->setObjectName(QStringLiteral("BPTLreadEXIF_button"));
    BPTLreadEXIF_button->setMaximumSize(QSize(16777215, 24));
    BPTLreadEXIF_button->setFocusPolicy(Qt::StrongFocus);
    gridLayout_4->addWidget(BPTLreadEXIF_button, 2, 2, 1, 1);

    groupBox = new QGroupBox(panel);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    gridLayout = groupGrid(groupBox, "gridLayout");
    warpcaon_check = new QCheckBox(groupBox);
    warpcaon_check->setObjectName(QStringLiteral("warpcaon_check"));
    warpcaon_check->setFocusPolicy(Qt::StrongFocus);
    gridLayout->addWidget(warpcaon_check, 0, 0, 1, 3);
    warpcarc_label = rowLabel(groupBox, "warpcarc_label", Qt::AlignRight | Qt::AlignTrailing);
    gridLayout->addWidget(warpcarc_label, 1, 0, 1, 1);
    warpcarc_slider = slider(groupBox, "warpcarc_slider");
    // A slider holds whole numbers, so its range is a hundred times that of the box beside it:
    // position 25 of -50 to 50 matches 0.25 of -0.5 to 0.5. Change the two ranges together.
    warpcarc_slider->setMinimum(-50);
    warpcarc_slider->setMaximum(50);
    warpcarc_slider->setPageStep(10);
    warpcarc_slider->setTickInterval(20);
    gridLayout->addWidget(warpcarc_slider, 1, 1, 1, 1);
    warpcaby_label = rowLabel(groupBox, "warpcaby_label", Qt::AlignRight | Qt::AlignTrailing);
    gridLayout->addWidget(warpcaby_label, 2, 0, 1, 1);
    warpcaby_slider = slider(groupBox, "warpcaby_slider");
    warpcaby_slider->setMinimum(-50);
    warpcaby_slider->setMaximum(50);
    warpcaby_slider->setTickInterval(20);
    gridLayout->addWidget(warpcaby_slider, 2, 1, 1, 1);
    // Three decimals let a value such as 0.125 be typed, which falls between two slider positions;
    // the arrow keys step by 0.01, the worth of one position.
    auto shiftBox = [&](const char* name) {
        auto* e = new QDoubleSpinBox(groupBox);
        e->setObjectName(QString::fromLatin1(name));
        editBox(e, true);
        e->setDecimals(3);
        e->setMinimum(-0.5);
        e->setMaximum(0.5);
        e->setSingleStep(0.01);
        return e;
    };
    warpcarc_edit = shiftBox("warpcarc_edit");
    gridLayout->addWidget(warpcarc_edit, 1, 2, 1, 1);
    warpcaby_edit = shiftBox("warpcaby_edit");
    gridLayout->addWidget(warpcaby_edit, 2, 2, 1, 1);
    gridLayout_4->addWidget(groupBox, 3, 0, 1, 3);

    groupBox_2 = new QGroupBox(panel);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    gridLayout_2 = groupGrid(groupBox_2, "gridLayout_2");
    vignetteon_check = new QCheckBox(groupBox_2);
    vignetteon_check->setObjectName(QStringLiteral("vignetteon_check"));
    vignetteon_check->setFocusPolicy(Qt::StrongFocus);
    gridLayout_2->addWidget(vignetteon_check, 0, 0, 1, 3);
    vignetteamt_label = rowLabel(groupBox_2, "vignetteamt_label", Qt::AlignLeading | Qt::AlignLeft);
    gridLayout_2->addWidget(vignetteamt_label, 1, 0, 1, 1);
    vignetteamt_slider = slider(groupBox_2, "vignetteamt_slider");
    // The same scale of a hundred as above: -150 to 150 here and -1.5 to 1.5 in vignetteamt_edit,
    // so position 75 matches 0.75.
    vignetteamt_slider->setMinimum(-150);
    vignetteamt_slider->setMaximum(150);
    vignetteamt_slider->setPageStep(5);
    vignetteamt_slider->setValue(0);
    vignetteamt_slider->setTickInterval(20);
    gridLayout_2->addWidget(vignetteamt_slider, 1, 1, 1, 1);
    vignetterad_label = rowLabel(groupBox_2, "vignetterad_label", Qt::AlignLeading | Qt::AlignLeft);
    gridLayout_2->addWidget(vignetterad_label, 2, 0, 1, 1);
    vignetterad_slider = slider(groupBox_2, "vignetterad_slider");
    vignetterad_slider->setMaximum(100);
    vignetterad_slider->setValue(50);
    vignetterad_slider->setTickInterval(10);
    gridLayout_2->addWidget(vignetterad_slider, 2, 1, 1, 1);
    vignetteamt_edit = new QDoubleSpinBox(groupBox_2);
    vignetteamt_edit->setObjectName(QStringLiteral("vignetteamt_edit"));
    editBox(vignetteamt_edit, true);
    vignetteamt_edit->setMinimum(-1.5);
    vignetteamt_edit->setMaximum(1.5);
    vignetteamt_edit->setSingleStep(0.01);
    gridLayout_2->addWidget(vignetteamt_edit, 1, 2, 1, 1);
    vignetterad_edit = new QSpinBox(groupBox_2);
    vignetterad_edit->setObjectName(QStringLiteral("vignetterad_edit"));
    editBox(vignetterad_edit, true);
    vignetterad_edit->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    vignetterad_edit->setMaximum(100);
    vignetterad_edit->setValue(0);
    gridLayout_2->addWidget(vignetterad_edit, 2, 2, 1, 1);
    gridLayout_4->addWidget(groupBox_2, 4, 0, 1, 3);

    // Row 5 takes up spare height, which keeps the controls together above it and the buttons of
    // row 6 at the bottom.
    bottomSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout_4->addItem(bottomSpacer, 5, 0, 1, 3);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto button = [&](const char* name) {
        auto* b = new QPushButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        horizontalLayout->addWidget(b);
        return b;
    };
    editButton = button("editButton");
    loadButton = button("loadButton");
    saveButton = button("saveButton");
    resetButton = button("resetButton");
    gridLayout_4->addLayout(horizontalLayout, 6, 0, 1, 3);

    // Each call puts the second widget right after the first, so the calls form one chain and must
    // keep this order. The manual boxes come last, and Tab passes over them while their page is
    // hidden.
    QWidget::setTabOrder(warpon_check, warpresize_check);
    QWidget::setTabOrder(warpresize_check, tabWidget);
    QWidget::setTabOrder(tabWidget, profilemake_combo);
    QWidget::setTabOrder(profilemake_combo, profilemodel_combo);
    QWidget::setTabOrder(profilemodel_combo, profilelens_combo);
    QWidget::setTabOrder(profilelens_combo, warpfocal_edit);
    QWidget::setTabOrder(warpfocal_edit, BPTLreadEXIF_button);
    QWidget::setTabOrder(BPTLreadEXIF_button, warpcaon_check);
    QWidget::setTabOrder(warpcaon_check, warpcarc_slider);
    QWidget::setTabOrder(warpcarc_slider, warpcarc_edit);
    QWidget::setTabOrder(warpcarc_edit, warpcaby_slider);
    QWidget::setTabOrder(warpcaby_slider, warpcaby_edit);
    QWidget::setTabOrder(warpcaby_edit, vignetteon_check);
    QWidget::setTabOrder(vignetteon_check, vignetteamt_slider);
    QWidget::setTabOrder(vignetteamt_slider, vignetteamt_edit);
    QWidget::setTabOrder(vignetteamt_edit, vignetterad_slider);
    QWidget::setTabOrder(vignetterad_slider, vignetterad_edit);
    QWidget::setTabOrder(vignetterad_edit, warpc_edit);
    QWidget::setTabOrder(warpc_edit, warpb_edit);
    QWidget::setTabOrder(warpb_edit, warpa_edit);

    // Needs every widget and both tab pages in place, because it writes to them. Run before the
    // connections, it also cannot reach setOption.
    retranslateUi(panel);

    // Text-based connections, as the form loader makes them, so that the framework's own
    // unique connections of the same pairs are not doubled.
    QObject::connect(warpon_check, SIGNAL(toggled(bool)), panel, SLOT(setOption(bool)));
    QObject::connect(warpresize_check, SIGNAL(toggled(bool)), panel, SLOT(setOption(bool)));
    QObject::connect(warpcaon_check, SIGNAL(toggled(bool)), panel, SLOT(setOption(bool)));
    // The slider sends its whole-number position, not the scaled value of its box; the box sends
    // its text through the loop below. The slot's argument type keeps the two apart.
    QObject::connect(warpcarc_slider, SIGNAL(valueChanged(int)), panel, SLOT(setOption(int)));
    QObject::connect(warpcaby_slider, SIGNAL(valueChanged(int)), panel, SLOT(setOption(int)));
    // Sends the chosen text, not its index, since the model and lens lists are refilled and an
    // index would not keep its meaning. Code that refills a list has to block its signals, or the
    // placeholder would be sent as a choice.
    QObject::connect(profilemake_combo, SIGNAL(currentIndexChanged(QString)), panel, SLOT(setOption(QString)));
    QObject::connect(profilemodel_combo, SIGNAL(currentIndexChanged(QString)), panel, SLOT(setOption(QString)));
    QObject::connect(profilelens_combo, SIGNAL(currentIndexChanged(QString)), panel, SLOT(setOption(QString)));
    QObject::connect(vignetteon_check, SIGNAL(toggled(bool)), panel, SLOT(setOption(bool)));
    QObject::connect(vignetteamt_slider, SIGNAL(valueChanged(int)), panel, SLOT(setOption(int)));
    QObject::connect(vignetterad_slider, SIGNAL(valueChanged(int)), panel, SLOT(setOption(int)));
    // QAbstractSpinBox has no valueChanged signal; QSpinBox and QDoubleSpinBox each declare their
    // own. The text form looks the signal up in the real class at run time, so one loop over base
    // pointers serves both, but a misspelt signature gives a run-time warning instead of a compile
    // error.
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(warpfocal_edit), static_cast<QAbstractSpinBox*>(warpcarc_edit),
                                  static_cast<QAbstractSpinBox*>(warpcaby_edit), static_cast<QAbstractSpinBox*>(vignetteamt_edit),
                                  static_cast<QAbstractSpinBox*>(vignetterad_edit), static_cast<QAbstractSpinBox*>(warpc_edit),
                                  static_cast<QAbstractSpinBox*>(warpb_edit), static_cast<QAbstractSpinBox*>(warpa_edit)})
        QObject::connect(box, SIGNAL(valueChanged(QString)), panel, SLOT(setOption(QString)));

    tabWidget->setCurrentIndex(0);
    // Finds children by object name and connects them to panel slots called on_name_signal, so it
    // has to follow the naming of the widgets.
    QMetaObject::connectSlotsByName(panel);
}

// Sets texts and neither creates nor connects anything, so it can run again after a change of
// language.
void Ui_LensCorrection::retranslateUi(SettingsWidget* panel)
{
    auto tr = [](const char* s) { return QApplication::translate("LensCorrection", s); };
    panel->setWindowTitle(tr("Lens Correction"));
    warpon_check->setText(tr("Enable correction"));
    warpresize_check->setText(tr("Resize image"));
    uncalibrated->setText(tr("<em>Uncalibrated Lens</em> <a href=\"https://www.orvalis.com/lens-profiles\">Learn More</a>"));
    tabWidget->setTabText(tabWidget->indexOf(ProfileDB), tr("Database"));
    warpc_label->setText(tr("1st Order (c)"));
    warpb_label->setText(tr("2nd Order (b)"));
    warpa_label->setText(tr("3rd Order (a)"));
    tabWidget->setTabText(tabWidget->indexOf(Manual), tr("Manual"));
    warpfocal_label->setText(tr("Focal Length"));
    BPTLreadEXIF_button->setText(tr("Reload EXIF"));
    groupBox->setTitle(QString());
    warpcaon_check->setText(tr("Chromatic Aberration Correction"));
    warpcarc_label->setText(tr("R / C"));
    warpcaby_label->setText(tr("B / Y"));
    groupBox_2->setTitle(QString());
    vignetteon_check->setText(tr("Enable vignette correction"));
    vignetteamt_label->setText(tr("Strength"));
    vignetterad_label->setText(tr("Radius"));
    editButton->setText(tr("Edit"));
    loadButton->setText(tr("Load"));
    saveButton->setText(tr("Save"));
    resetButton->setText(tr("Reset"));
}
