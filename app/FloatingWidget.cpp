/*
 * Passes the changes of both strength controls on as the panel's own signals and hands the values
 * set from outside to the matching control.
 */
#include "FloatingWidget.h"

#include "FloatingWidgetForm.h"

FloatingWidget::FloatingWidget(QWidget* parent) : QWidget(parent), ui(new Ui_FloatingWidget)
{
    ui->setupUi(this);
    connect(ui->uberStrength, &StrengthWidget::valueChanged, this, &FloatingWidget::uberChanged);
    connect(ui->looksStrength, &StrengthWidget::valueChanged, this, &FloatingWidget::looksChanged);
    ui->looksStrength->setLabel(tr("LOOKS"));
    // Hidden until setLooksVisible(true) is called.
    ui->looksStrength->hide();
}

FloatingWidget::~FloatingWidget() { delete ui; }

void FloatingWidget::setUber(int value) { ui->uberStrength->setValue(value); }

void FloatingWidget::setLooks(int value) { ui->looksStrength->setValue(value); }

void FloatingWidget::setLooksDefault(int value) { ui->looksStrength->setDefault(value); }

void FloatingWidget::setLooksVisible(bool visible)
{
    ui->looksStrength->setVisible(visible);
    // The form caps the height at 88, so a taller size here would need a higher cap there.
    resize(width(), visible ? 88 : 44);
}
