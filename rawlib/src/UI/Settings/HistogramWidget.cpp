/*
 * Drives a child frame named "line", looked up on each call, from two sources: Commander's
 * signals, connected in the constructor, hide it, and the RGB status widget's hover signal,
 * connected on the first show that finds that widget, shows and moves it. Without such a child the
 * handlers leave the picture as it is.
 */
#include "UI/Settings/HistogramWidget.h"

#include "UI/Panels/CRGBStatusWidget.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"

#include <QFrame>

HistogramWidget::HistogramWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    Commander* stack = Commander::instance();
    connect(stack, &Commander::hotnessChanged, this, &HistogramWidget::hotnessChanged);
    connect(stack, &Commander::hotnessChangedAWhileAgo, this, &HistogramWidget::hotnessChangedAWhileAgo);
    setBasePriority(200000);
}

void HistogramWidget::hotnessChanged(AssetPtr<VersionAsset>)
{
    // Passes null whatever came in, because the slot below returns early for a real version; so
    // each change hides the line.
    hotnessChangedAWhileAgo(AssetPtr<VersionAsset>());
}

void HistogramWidget::hotnessChangedAWhileAgo(AssetPtr<VersionAsset> newhot)
{
    if (!newhot.isNull())
        return;
    if (auto* line = findChild<QFrame*>(QStringLiteral("line")))
        line->hide();
    update();
}

void HistogramWidget::rgbHover(int, int, int, int l)
{
    auto* line = findChild<QFrame*>(QStringLiteral("line"));
    if (!line)
        return;
    line->show();
    const int w = line->parentWidget() ? line->parentWidget()->width() : 0;
    // A 16-bit level: l = 32768 in a parent 200 wide gives 200 * 128 / 256 = 100.
    line->move(int(double(w * (l >> 8)) / 256.0), 0);
}

void HistogramWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A second connection would run rgbHover twice per signal.
    if (m_connected)
        return;
    QWidget* main = globals ? globals->dialogParent() : nullptr;
    if (auto* status = main ? main->findChild<CRGBStatusWidget*>() : nullptr) {
        connect(status, &CRGBStatusWidget::rgbHover, this, &HistogramWidget::rgbHover);
        m_connected = true;
    }
}

logCurvesWidget::logCurvesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
}
