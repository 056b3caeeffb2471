// The tool panels as they stand in the scrolling panel list. A click on a control that is off
// switches it on. The wheel: over a drop-down, a spin
// box or a slider without the focus it scrolls the list and leaves the value; no control takes the
// focus from the wheel itself (which would let the next turn change it). Their texts: in the
// applications' font and style sheet every one-line caption shows its whole text.
#include "ApplicationFont.h"
#include "ColorWidget.h"
#include "CropWidget.h"
#include "DetailsWidget.h"
#include "EyesWidget.h"
#include "FaceWidget.h"
#include "FinishingToolsWidget.h"
#include "GenericToolWidget.h"
#include "GraduatedFilterWidget.h"
#include "LoaderTestHelpers.h"
#include "LooksWidget.h"
#include "MakeupWidget.h"
#include "PreprocessWidget.h"
#include "RAWWidget.h"
#include "SkinWidget.h"
#include "ToneWidget.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "../../rawlib/src/UI/Kit/tests/ShotCheck.h"

namespace {

// Delivered as Qt delivers a wheel turn: ignored on entry; an event still ignored afterwards
// travels on to the parents, where the panel list scrolls. True when the control took it.
bool wheelTakenBy(QWidget* w)
{
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(p, w->mapToGlobal(p.toPoint()), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.ignore();
    QApplication::sendEvent(w, &wheel);
    return wheel.isAccepted();
}

QString valueOf(QWidget* w)
{
    if (auto* c = qobject_cast<QComboBox*>(w))
        return QString::number(c->currentIndex());
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        return s->text();
    if (auto* s = qobject_cast<QAbstractSlider*>(w))
        return QString::number(s->value());
    return QString();
}

struct PanelCase {
    const char* name;
    std::function<QWidget*()> make;
};

}  // namespace

TEST(PanelWheel, AnUnfocusedControlKeepsItsValueAndTheListScrolls)
{
    loadertest::useStagedEngine();
    const PanelCase panels[] = {
        {"tone", [] { return new ToneWidget; }},
        {"colour", [] { return new ColorWidget; }},
        {"details", [] { return new DetailsWidget; }},
        {"preprocess", [] { return new PreprocessWidget; }},
        {"crop", [] { return new CropWidget; }},
        {"face", [] { return new FaceWidget; }},
        {"eyes", [] { return new EyesWidget; }},
        {"skin", [] { return new SkinWidget; }},
        {"make-up", [] { return new MakeupWidget; }},
        {"finishing", [] { return new FinishingToolsWidget; }},
    };
    for (const PanelCase& c : panels) {
        SCOPED_TRACE(c.name);
        QScrollArea area;
        auto* list = new QWidget;
        auto* layout = new QVBoxLayout(list);
        QWidget* panel = c.make();
        layout->addWidget(panel);
        layout->addSpacing(3000);  // a long list, so that it can scroll
        area.setWidget(list);
        area.setWidgetResizable(true);
        area.resize(340, 600);
        area.show();
        // Everything enabled and shown, as after a click on the panel's switch.
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            w->setEnabled(true);
            w->setVisible(true);
        }
        panel->setEnabled(true);
        int checked = 0;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                                 qobject_cast<QAbstractSlider*>(w);
            if (!control || qobject_cast<QScrollBar*>(w) || w->width() < 2)
                continue;
            if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() < 2) {
                combo->addItem(QStringLiteral("one"));
                combo->addItem(QStringLiteral("two"));
            }
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_NE(w->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "takes the focus from the wheel";
            const QString before = valueOf(w);
            EXPECT_FALSE(wheelTakenBy(w)) << "the list would not scroll";
            EXPECT_EQ(valueOf(w), before);
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

TEST(PanelTexts, EveryCaptionShowsItsWholeText)
{
    loadertest::useStagedEngine();
    const QFont before = QApplication::font();
    // The font the programs that show the panels take: without it they fall back to a wider one.
    ASSERT_TRUE(useWindowFont());
    QFile css(QStringLiteral(":/Style/stylesheet.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    const PanelCase panels[] = {
        {"tone", [] { return new ToneWidget; }},
        {"colour", [] { return new ColorWidget; }},
        {"details", [] { return new DetailsWidget; }},
        {"preprocess", [] { return new PreprocessWidget; }},
        {"crop", [] { return new CropWidget; }},
        {"face", [] { return new FaceWidget; }},
        {"eyes", [] { return new EyesWidget; }},
        {"skin", [] { return new SkinWidget; }},
        {"make-up", [] { return new MakeupWidget; }},
        {"finishing", [] { return new FinishingToolsWidget; }},
        {"graduated filter", [] { return new GraduatedFilterWidget; }},
        {"looks", [] { return new LooksWidget; }},
        {"raw", [] { return new RAWWidget; }},
    };
    for (const PanelCase& c : panels) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> panel(c.make());
        panel->show();
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (w->parentWidget() && !w->isWindow())
                w->setVisible(true);
        QApplication::processEvents();
        // Shown once more, as after the panel's switch: the captions claim their room.
        panel->hide();
        panel->show();
        QApplication::processEvents();
        const QImage shot = panel->grab().toImage();
        EXPECT_TRUE(shotcheck::notBlank(shot));
        EXPECT_EQ(shotcheck::cutLabels(panel.get()), "");
        shot.save(QDir(shotcheck::folder()).filePath(QStringLiteral("panel-%1.png").arg(QString::fromLatin1(c.name))));
    }
    qApp->setStyleSheet(QString());
    QApplication::setFont(before);
}

// A click on a shown control that is off (its panel switched off, its box unticked) makes it
// usable: the panel's switch goes on, the control's own box (if it has one) is ticked, no other;
// a click on a box of a panel that is off leaves the box ticked.
TEST(PanelClicks, AClickOnAControlThatIsOffSwitchesItOn)
{
    loadertest::useStagedEngine();
    const PanelCase panels[] = {
        {"tone", [] { return new ToneWidget; }},
        {"colour", [] { return new ColorWidget; }},
        {"details", [] { return new DetailsWidget; }},
        {"preprocess", [] { return new PreprocessWidget; }},
        {"face", [] { return new FaceWidget; }},
        {"eyes", [] { return new EyesWidget; }},
        {"skin", [] { return new SkinWidget; }},
        {"make-up", [] { return new MakeupWidget; }},
        {"finishing", [] { return new FinishingToolsWidget; }},
        {"graduated filter", [] { return new GraduatedFilterWidget; }},
        {"looks", [] { return new LooksWidget; }},
    };
    for (const PanelCase& c : panels) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> made(c.make());
        auto* panel = qobject_cast<GenericToolWidget*>(made.get());
        ASSERT_NE(panel, nullptr);
        QRadioButton* panelSwitch = panel->groupEnabler();
        ASSERT_NE(panelSwitch, nullptr);
        panel->show();
        QApplication::processEvents();
        const QList<QCheckBox*> boxes = panel->findChildren<QCheckBox*>();
        int checked = 0;
        for (QWidget* w : panel->findChildren<QWidget*>()) {
            auto* box = qobject_cast<QCheckBox*>(w);
            const bool control = box || qobject_cast<QAbstractSpinBox*>(w) ||
                                 (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
            if (!control || !w->isVisibleTo(panel))
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            panelSwitch->setChecked(false);
            for (QCheckBox* b : boxes)
                b->setChecked(false);
            QApplication::processEvents();
            EXPECT_FALSE(w->isEnabled()) << "on before the click";
            const QPoint at(2, w->height() / 2);
            QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(w, &release);
            QApplication::processEvents();
            EXPECT_TRUE(panelSwitch->isChecked());
            EXPECT_TRUE(w->isEnabled());
            QStringList ticked;
            for (QCheckBox* b : boxes)
                if (b->isChecked())
                    ticked << b->objectName();
            if (box)
                EXPECT_EQ(ticked, QStringList{box->objectName()});  // ticked once, not ticked and unticked
            else
                EXPECT_LE(ticked.size(), 1) << ticked.join(' ').toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}
