/*
 * Builds three Qt forms in code: each setupUi creates the children of the given form, stores them
 * in public fields, lays them out, fills in the texts through retranslateUi and then lets Qt
 * connect slots by name. The helpers at the top give wells, sliders, edits and labels their common
 * settings. The form objects hold plain pointers, as the widgets belong to their Qt parents, so
 * the fields are usable from setupUi until the form is destroyed. Call setupUi once per form,
 * since it adds a new set of children each time; retranslateUi can run again after a language
 * change.
 */
#include "UI/Settings/SelectiveColorForms.h"

#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CIconButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>

namespace {
// Kept as plain literals because both texts are translated in two contexts, SelectiveColor and
// ColorPanel, each with its own translation.
const char kWellTip[] = "Color Well. Select an adjustment color.";
const char kWellWhatsThis[] = "The Color Well lets you choose an adjustment color.";

void noMargins(QLayout* l)
{
    l->setSpacing(0);
    l->setContentsMargins(0, 0, 0, 0);
}

CColorWell* newWell(QWidget* parent, const char* name, const QColor& colour)
{
    auto* w = new CColorWell(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setMinimumSize(QSize(10, 10));
    // setProperty finds a property by name at run time, so a misspelt name still compiles and
    // merely adds a dynamic property to the well.
    w->setProperty("checkable", true);
    w->setProperty("color", colour);
    return w;
}

// Each slider gets the same limits as the edit beside it, so a value valid in one is valid in the
// other; change both calls together. A new slider starts at 0, which lies in each range used here.
QSlider* newSlider(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = new QSlider(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setOrientation(Qt::Horizontal);
    s->setRange(lo, hi);
    s->setFocusPolicy(Qt::StrongFocus);
    return s;
}

QSpinBox* newEdit(QWidget* parent, const char* name, int lo, int hi)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedSize(QSize(48, 20));
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setCursor(QCursor(Qt::IBeamCursor));
    e->setRange(lo, hi);
    e->setValue(0);
    // Focus comes by tab and click, not by the wheel as a spin box allows by default, so scrolling
    // over the panel doesn't move the focus into an edit.
    e->setFocusPolicy(Qt::StrongFocus);
    return e;
}

QLabel* newLabel(QWidget* parent, const char* name, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // These flags replace QLabel's default alignment, so a caller passing AlignLeft alone also
    // gives up vertical centring and gets its text at the top.
    l->setAlignment(align);
    return l;
}

// The form classes aren't QObjects and have no tr of their own. The context is part of the lookup
// key: under a name the translations don't use, the source text is shown unchanged.
QString tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}
} // namespace

// ---- the wells, the panel area and the text field ----

void Ui_SelectiveColor::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("SelectiveColor"));
    form->resize(196, 194);
    // Passing form installs this as its layout. Qt allows one layout per widget, so form must come
    // without one.
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    noMargins(verticalLayout);
    // Created without a parent; the addLayout calls below hand both grids over to the outer
    // layout.
    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setVerticalSpacing(5);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setVerticalSpacing(5);
    // The spacers in columns 0 and 7 take the spare width on either side of the six wells in
    // columns 1 to 6.
    for (int row = 0; row < 2; ++row) {
        gridLayout->addItem(new QSpacerItem(1, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, 0);
        gridLayout->addItem(new QSpacerItem(1, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), row, 7);
    }
    btnRed = newWell(form, "btnRed", QColor(215, 0, 8));
    btnYlw = newWell(form, "btnYlw", QColor(217, 219, 11));
    btnGrn = newWell(form, "btnGrn", QColor(25, 222, 7));
    btnCyn = newWell(form, "btnCyn", QColor(24, 207, 205));
    btnBlu = newWell(form, "btnBlu", QColor(0, 0, 204));
    btnMag = newWell(form, "btnMag", QColor(202, 0, 205));
    btnCstm1 = newWell(form, "btnCstm1", Qt::white);
    btnCstm2 = newWell(form, "btnCstm2", Qt::white);
    btnCstm3 = newWell(form, "btnCstm3", Qt::white);
    btnCstm4 = newWell(form, "btnCstm4", Qt::white);
    btnCstm5 = newWell(form, "btnCstm5", Qt::white);
    btnCstm6 = newWell(form, "btnCstm6", Qt::white);
    // Six wells a row: i = 8 is btnCstm3 and goes to row 1, column 3. The loop has to follow the
    // twelve assignments, as well() reads those fields.
    for (int i = 0; i < 12; ++i)
        gridLayout->addWidget(well(i), i / 6, 1 + i % 6);
    gridLayout_2->addLayout(gridLayout, 0, 0);
    groupBox = new QGroupBox(form);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    verticalLayout_2 = new QVBoxLayout(groupBox);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    noMargins(verticalLayout_2);
    innerPanel = new QWidget(groupBox);
    innerPanel->setObjectName(QStringLiteral("innerPanel"));
    verticalLayout_2->addWidget(innerPanel);
    gridLayout_2->addWidget(groupBox, 1, 0);
    verticalLayout->addLayout(gridLayout_2);
    selective_color_edit = new QLineEdit(form);
    selective_color_edit->setObjectName(QStringLiteral("selective_color_edit"));
    verticalLayout->addWidget(selective_color_edit);
    // Comes after the last widget is made, as retranslateUi dereferences the wells and groupBox
    // without a check.
    retranslateUi(form);
    // Matches slots of form named on_objectName_signalName with the children's object names. It
    // therefore has to follow their creation, and renaming an object cuts off such a slot without
    // a compile error.
    QMetaObject::connectSlotsByName(form);
}

void Ui_SelectiveColor::retranslateUi(QWidget* form)
{
    form->setWindowTitle(tr("SelectiveColor", "Form"));
    for (int i = 0; i < 12; ++i) {
        well(i)->setToolTip(tr("SelectiveColor", kWellTip));
        well(i)->setWhatsThis(tr("SelectiveColor", kWellWhatsThis));
    }
    groupBox->setTitle(QString());
}

// The table is rebuilt from the fields on each call, so before setupUi its entries are null.
// Indices 0 to 5 are the wells with fixed colours, 6 to 11 the btnCstm ones that start white, and
// an index outside 0 to 11 gives null.
CColorWell* Ui_SelectiveColor::well(int i) const
{
    CColorWell* const wells[12] = {btnRed,   btnYlw,   btnGrn,   btnCyn,   btnBlu,   btnMag,
                                   btnCstm1, btnCstm2, btnCstm3, btnCstm4, btnCstm5, btnCstm6};
    return i >= 0 && i < 12 ? wells[i] : nullptr;
}

// ---- the sliders of one range ----

void Ui_ColorPanel::setupUi(QWidget* form)
{
    // The grid's columns are 0 label, 1 well, 2 dropper, 3 spacer, 5 slider and 6 edit. Column 4
    // holds nothing of its own; the labels of the lower rows span columns 0 to 4, so the sliders
    // of all four rows line up.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("ColorPanel"));
    form->resize(253, 100);
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    noMargins(horizontalLayout);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(2);
    sc_hue_label = newLabel(form, "sc_hue_label", Qt::AlignRight | Qt::AlignVCenter);
    gridLayout->addWidget(sc_hue_label, 0, 0);
    btnColor = new CColorWell(form);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnColor->setMinimumSize(QSize(19, 19));
    btnColor->setProperty("color", QColor(Qt::white));
    gridLayout->addWidget(btnColor, 0, 1);
    btnColorDropper = new CIconButton(form);
    btnColorDropper->setObjectName(QStringLiteral("btnColorDropper"));
    btnColorDropper->setMaximumSize(QSize(19, 19));
    // Without focus of its own, the dropper doesn't take the keyboard from an edit when clicked.
    btnColorDropper->setFocusPolicy(Qt::NoFocus);
    btnColorDropper->setProperty("iconSize", QSize(19, 19));
    gridLayout->addWidget(btnColorDropper, 0, 2);
    gridLayout->addItem(new QSpacerItem(3, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    sc_hue_slider = newSlider(form, "sc_hue_slider", -180, 180);
    gridLayout->addWidget(sc_hue_slider, 0, 5);
    sc_hue_edit = newEdit(form, "sc_hue_edit", -180, 180);
    gridLayout->addWidget(sc_hue_edit, 0, 6);
    sc_sat_label = newLabel(form, "sc_sat_label", Qt::AlignLeft | Qt::AlignVCenter);
    gridLayout->addWidget(sc_sat_label, 1, 0, 1, 5);
    sc_sat_slider = newSlider(form, "sc_sat_slider", -100, 100);
    gridLayout->addWidget(sc_sat_slider, 1, 5);
    sc_sat_edit = newEdit(form, "sc_sat_edit", -100, 100);
    gridLayout->addWidget(sc_sat_edit, 1, 6);
    sc_lum_label = newLabel(form, "sc_lum_label", Qt::AlignLeft);
    gridLayout->addWidget(sc_lum_label, 2, 0, 1, 5);
    sc_lum_slider = newSlider(form, "sc_lum_slider", -100, 100);
    gridLayout->addWidget(sc_lum_slider, 2, 5);
    sc_lum_edit = newEdit(form, "sc_lum_edit", -100, 100);
    gridLayout->addWidget(sc_lum_edit, 2, 6);
    sc_range_label = newLabel(form, "sc_range_label", Qt::AlignLeft);
    gridLayout->addWidget(sc_range_label, 3, 0, 1, 5);
    sc_range_slider = newSlider(form, "sc_range_slider", 0, 120);
    gridLayout->addWidget(sc_range_slider, 3, 5);
    sc_range_edit = newEdit(form, "sc_range_edit", 0, 120);
    gridLayout->addWidget(sc_range_edit, 3, 6);
    horizontalLayout->addLayout(gridLayout);
    // Each call places its second widget after its first, so the pairs must run in this order to
    // form one chain: slider, then edit, row by row. A new row has to be linked in here too, or
    // tabbing reaches it out of turn.
    QWidget::setTabOrder(sc_hue_slider, sc_hue_edit);
    QWidget::setTabOrder(sc_hue_edit, sc_sat_slider);
    QWidget::setTabOrder(sc_sat_slider, sc_sat_edit);
    QWidget::setTabOrder(sc_sat_edit, sc_lum_slider);
    QWidget::setTabOrder(sc_lum_slider, sc_lum_edit);
    QWidget::setTabOrder(sc_lum_edit, sc_range_slider);
    QWidget::setTabOrder(sc_range_slider, sc_range_edit);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_ColorPanel::retranslateUi(QWidget* form)
{
    form->setWindowTitle(tr("ColorPanel", "Form"));
    sc_hue_label->setText(tr("ColorPanel", "Hue"));
    btnColor->setToolTip(tr("ColorPanel", kWellTip));
    btnColor->setWhatsThis(tr("ColorPanel", kWellWhatsThis));
    btnColorDropper->setProperty("text", QString());
    sc_sat_label->setText(tr("ColorPanel", "Saturation"));
    sc_lum_label->setText(tr("ColorPanel", "Luminance"));
    sc_range_label->setText(tr("ColorPanel", "Range"));
}

// ---- the advanced controls of one range ----

void Ui_AdvancedColorPanel::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("AdvancedColorPanel"));
    form->resize(218, 92);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    noMargins(verticalLayout);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(2);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    sc_dist_label = newLabel(form, "sc_dist_label", right);
    gridLayout->addWidget(sc_dist_label, 0, 0);
    sc_dist_slider = newSlider(form, "sc_dist_slider", 0, 180);
    gridLayout->addWidget(sc_dist_slider, 0, 1);
    sc_dist_edit = newEdit(form, "sc_dist_edit", 0, 180);
    gridLayout->addWidget(sc_dist_edit, 0, 2);
    sc_satFalloff_label = newLabel(form, "sc_satFalloff_label", right);
    gridLayout->addWidget(sc_satFalloff_label, 1, 0);
    sc_satFalloff_slider = newSlider(form, "sc_satFalloff_slider", 0, 100);
    gridLayout->addWidget(sc_satFalloff_slider, 1, 1);
    sc_satFalloff_edit = newEdit(form, "sc_satFalloff_edit", 0, 100);
    gridLayout->addWidget(sc_satFalloff_edit, 1, 2);
    sc_valFalloff_label = newLabel(form, "sc_valFalloff_label", right);
    gridLayout->addWidget(sc_valFalloff_label, 2, 0);
    sc_valFalloff_slider = newSlider(form, "sc_valFalloff_slider", 0, 100);
    gridLayout->addWidget(sc_valFalloff_slider, 2, 1);
    sc_valFalloff_edit = newEdit(form, "sc_valFalloff_edit", 0, 100);
    gridLayout->addWidget(sc_valFalloff_edit, 2, 2);
    sc_showMask_check = new QCheckBox(form);
    sc_showMask_check->setObjectName(QStringLiteral("sc_showMask_check"));
    sc_showMask_check->setFocusPolicy(Qt::StrongFocus);
    // Column 1 puts the box under the sliders; its row has no label or edit.
    gridLayout->addWidget(sc_showMask_check, 3, 1);
    verticalLayout->addLayout(gridLayout);
    QWidget::setTabOrder(sc_dist_slider, sc_dist_edit);
    QWidget::setTabOrder(sc_dist_edit, sc_satFalloff_slider);
    QWidget::setTabOrder(sc_satFalloff_slider, sc_satFalloff_edit);
    QWidget::setTabOrder(sc_satFalloff_edit, sc_valFalloff_slider);
    QWidget::setTabOrder(sc_valFalloff_slider, sc_valFalloff_edit);
    QWidget::setTabOrder(sc_valFalloff_edit, sc_showMask_check);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_AdvancedColorPanel::retranslateUi(QWidget* form)
{
    form->setWindowTitle(tr("AdvancedColorPanel", "Form"));
    sc_dist_label->setText(tr("AdvancedColorPanel", "Distance"));
    sc_satFalloff_label->setText(tr("AdvancedColorPanel", "Sat. Falloff"));
    sc_valFalloff_label->setText(tr("AdvancedColorPanel", "Val. Falloff"));
    sc_showMask_check->setText(tr("AdvancedColorPanel", "Show Mask"));
}
