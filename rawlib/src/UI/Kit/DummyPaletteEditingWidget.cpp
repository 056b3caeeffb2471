/*
 * Builds a form whose palette comes from a fixed colour table. The widget's constructor counts
 * itself and calls setupUi, which applies formPalette, creates the children and lets retranslateUi
 * fill in their texts. formPalette is static and needs no form, so the colours can also be had
 * without building one.
 */
#include "UI/Kit/DummyPaletteEditingWidget.h"

#include <QAtomicInt>

namespace {

// Never decreased: it counts constructions, not living forms.
QAtomicInt s_constructions;

// One role's colour in each of the three palette groups, as 0xRRGGBB. QColor ignores the alpha
// byte of a QRgb, so leaving it zero still gives opaque colours.
struct RoleColours {
    QPalette::ColorRole role;
    QRgb active;
    QRgb inactive;
    QRgb disabled;
};

// Rows are matched by role, not position, so their order is free. Light is darker than Dark in all
// three groups (active 0x303030 against 0xC5C5C5), so don't infer brightness from the role names.
const RoleColours kColours[] = {
    {QPalette::WindowText, 0x3D3D3D, 0x3D3D3D, 0x4A4A4A},
    {QPalette::Button, 0x757575, 0x5C5C5C, 0x646464},
    {QPalette::Light, 0x303030, 0x3D3D3D, 0x505050},
    {QPalette::Midlight, 0x838383, 0x787878, 0x6F6F6F},
    {QPalette::Dark, 0xC5C5C5, 0xABABAB, 0x828282},
    {QPalette::Mid, 0x646464, 0x2F2F2F, 0x2F2F2F},
    {QPalette::Text, 0xCCCCCC, 0xCCCCCC, 0x7E7E7E},
    {QPalette::BrightText, 0xFFFFFF, 0xF0F0F0, 0x9C9C9C},
    {QPalette::ButtonText, 0xCCCCCC, 0xCCCCCC, 0x8F8F8F},
    {QPalette::Base, 0x2F2F2F, 0x3D3D3D, 0x474747},
    {QPalette::Window, 0x474747, 0x474747, 0x474747},
    {QPalette::Shadow, 0x000000, 0x000000, 0x000000},
    {QPalette::Highlight, 0x5C5C5C, 0x5C5C5C, 0x424242},
    {QPalette::HighlightedText, 0xFFFFFF, 0xDDDDDD, 0x9F9F9F},
    {QPalette::AlternateBase, 0x808080, 0x808080, 0x535353},
    {QPalette::NoRole, 0x7D1A31, 0x7D1A31, 0x7D1A31},
    {QPalette::ToolTipBase, 0x353535, 0x353535, 0x353535},
    {QPalette::ToolTipText, 0xDCDCDC, 0xDCDCDC, 0xDCDCDC},
};

} // namespace

QPalette Ui_DummyPaletteEditingWidget::formPalette()
{
    // Roles without a row, such as Link, keep what a default-constructed palette gives them.
    QPalette palette;
    for (const RoleColours& c : kColours) {
        // The groups are set one by one because they differ: Text is 0xCCCCCC when active but
        // 0x7E7E7E when disabled.
        palette.setBrush(QPalette::Active, c.role, QBrush(QColor(c.active), Qt::SolidPattern));
        palette.setBrush(QPalette::Inactive, c.role, QBrush(QColor(c.inactive), Qt::SolidPattern));
        palette.setBrush(QPalette::Disabled, c.role, QBrush(QColor(c.disabled), Qt::SolidPattern));
    }
    return palette;
}

void Ui_DummyPaletteEditingWidget::setupUi(QWidget* form)
{
    // A name the caller has already set is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DummyPaletteEditingWidget"));
    form->resize(457, 166);
    form->setPalette(formPalette());
    // Without this a child widget would not paint its background in the palette's Window colour.
    form->setAutoFillBackground(true);
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label = new QLabel(form);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    verticalLayout->addWidget(label);
    // Created without a parent; addLayout below hands it to the vertical layout.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pushButton = new QPushButton(form);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    horizontalLayout->addWidget(pushButton);
    pushButton_2 = new QPushButton(form);
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    horizontalLayout->addWidget(pushButton_2);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    pushButton_3 = new QPushButton(form);
    pushButton_3->setObjectName(QStringLiteral("pushButton_3"));
    pushButton_3->setEnabled(false);
    horizontalLayout->addWidget(pushButton_3);
    verticalLayout->addLayout(horizontalLayout);
    label_2 = new QLabel(form);
    label_2->setObjectName(QStringLiteral("label_2"));
    verticalLayout->addWidget(label_2);
    // Has to come last, since retranslateUi uses the labels and buttons without null checks.
    retranslateUi(form);
}

// Touches texts only, so it can run again after a language change.
void Ui_DummyPaletteEditingWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("DummyPaletteEditingWidget", "Form"));
    // Context and source text together form the translation key; changing either loses existing
    // translations.
    label->setText(QCoreApplication::translate(
        "DummyPaletteEditingWidget",
        "<span style=\"color:#ffffff;\">This widget is not part of the visible interface. It only carries "
        "the palette edited in the form designer.</span>"));
    pushButton->setText(QCoreApplication::translate("DummyPaletteEditingWidget", "Button 1"));
    pushButton_2->setText(QCoreApplication::translate("DummyPaletteEditingWidget", "Button 2"));
    pushButton_3->setText(QCoreApplication::translate("DummyPaletteEditingWidget", "Disabled Button"));
    label_2->setText(QCoreApplication::translate("DummyPaletteEditingWidget", "This is a QLabel."));
}

DummyPaletteEditingWidget::DummyPaletteEditingWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui_DummyPaletteEditingWidget)
{
    s_constructions.fetchAndAddRelaxed(1);
    ui->setupUi(this);
}

DummyPaletteEditingWidget::~DummyPaletteEditingWidget()
{
    // Frees just the struct of pointers. The child widgets belong to the form and are deleted by
    // the QWidget destructor.
    delete ui;
}

int DummyPaletteEditingWidget::constructions()
{
    return s_constructions.loadAcquire();
}
