#include "UI/Preferences/PerformancePreferencesWidget.h"

#include "Globals/Globals.h"
#include "Tasks/ResourceManager.h"

#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QIcon resetIcon()
{
    const QString home = globals ? QString(globals->systemHome) : QString();
    QSvgRenderer renderer(home + QStringLiteral("/images/close16.svg"));
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    return icon;
}
} // namespace

PerformancePreferencesWidget::PerformancePreferencesWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    const QIcon icon = resetIcon();
    for (CIconButton* b : {btnResetCPU, btnResetIO, btnResetBatch})
        b->setIcon(icon);
    QFont small = lblCpuInfo->font();
    small.setPointSize(small.pointSize() - 2);
    for (QLabel* l : {lblCpuInfo, lblIoInfo, lblBatchInfo})
        l->setFont(small);
    cpu_spinbox->setMaximum(ResourceManager::maxCpuThreads());
    io_spinbox->setMaximum(ResourceManager::maxIoThreads());
    batch_spinbox->setMaximum(ResourceManager::maxBatchItems());
}

void PerformancePreferencesWidget::loadSettings()
{
    if (!globals)
        return;
    batch_spinbox->setValue(globals->batchFlight);
    cpu_spinbox->setValue(globals->maxCPU == 0 ? ResourceManager::defaultCpuThreads() : globals->maxCPU);
    io_spinbox->setValue(globals->maxIO == 0 ? ResourceManager::defaultIoThreads() : globals->maxIO);
}

void PerformancePreferencesWidget::saveSettings()
{
    if (!globals)
        return;
    globals->setBatchFlight(batch_spinbox->value());
    const int cpu = cpu_spinbox->value();
    globals->setMaxCPU(cpu == ResourceManager::defaultCpuThreads() ? 0 : cpu);
    const int io = io_spinbox->value();
    globals->setMaxIO(io == ResourceManager::defaultIoThreads() ? 0 : io);
}

void PerformancePreferencesWidget::on_btnResetCPU_clicked()
{
    cpu_spinbox->setValue(ResourceManager::defaultCpuThreads());
}

void PerformancePreferencesWidget::on_btnResetIO_clicked()
{
    io_spinbox->setValue(ResourceManager::defaultIoThreads());
}

void PerformancePreferencesWidget::on_btnResetBatch_clicked()
{
    batch_spinbox->setValue(ResourceManager::defaultBatchItems());
}

void PerformancePreferencesWidget::on_btnResetAll_clicked()
{
    on_btnResetCPU_clicked();
    on_btnResetIO_clicked();
    on_btnResetBatch_clicked();
}
