/*
 * Joins the header, the two clipping boxes and the view. Filling and clearing go straight to the
 * view, a click on either box reports both states through changed, and the fold state is kept in
 * the settings.
 */
#include "HistogramWidget.h"

#include "HistogramWidgetForm.h"
#include "lmv/BoundedSetting.h"

#include <QSettings>

HistogramWidget::HistogramWidget(QWidget* parent) : QWidget(parent), ui(new Ui_HistogramWidget)
{
    ui->setupUi(this);
    connect(ui->showButton, &QToolButton::toggled, this, &HistogramWidget::showToggled);
    connect(ui->checkBoxBlacks, &QCheckBox::toggled, this, &HistogramWidget::clippingChanged);
    connect(ui->checkBoxWhites, &QCheckBox::toggled, this, &HistogramWidget::clippingChanged);
    // Must follow the connections: a stored false unchecks the button, which turns the arrow and
    // hides the view. A stored true changes nothing, as the form starts checked.
    ui->showButton->setChecked(lmv::readFlag(QSettings(), QStringLiteral("ShowHistogram"), true));
    clear();
}

HistogramWidget::~HistogramWidget() { delete ui; }

Histogram* HistogramWidget::view() const { return ui->content; }

void HistogramWidget::fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop)
{
    ui->content->fill(platform, original, crop);
}

void HistogramWidget::clear() { ui->content->clear(); }

void HistogramWidget::setClippingButtonsState(bool whites, bool blacks)
{
    // Each box that changes emits changed, so changing both emits twice, the first time with the
    // old state of blacks.
    ui->checkBoxWhites->setChecked(whites);
    ui->checkBoxBlacks->setChecked(blacks);
}

void HistogramWidget::clippingChanged()
{
    emit changed(ui->checkBoxWhites->isChecked(), ui->checkBoxBlacks->isChecked());
}

void HistogramWidget::showToggled(bool shown)
{
    ui->showButton->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
    QSettings().setValue(QStringLiteral("ShowHistogram"), shown);
}
