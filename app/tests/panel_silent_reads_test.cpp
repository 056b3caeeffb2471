// A tool panel shows a document's settings without reporting them as the user's change: its
// reads (readParams, postApply) keep its signals quiet while they set the controls, and leave
// them as they found them, on for the user's next change and off when the caller had them off.
#include "ColorWidget.h"
#include "DetailsWidget.h"
#include "EyesWidget.h"
#include "FaceWidget.h"
#include "FinishingToolsWidget.h"
#include "GraduatedFilterWidget.h"
#include "GraduatedFilterWidgetForm.h"
#include "LoaderTestHelpers.h"
#include "LooksWidget.h"
#include "MakeupWidget.h"
#include "JobPostprocessingWidget.h"
#include "PageGridView.h"
#include "PageItemWidget.h"
#include "PanelTestHelpers.h"
#include "PreprocessWidget.h"
#include "QuickCorrectWidget.h"
#include "SkinWidget.h"
#include "SliderWrapper.h"
#include "StrengthWidget.h"
#include "ToneWidget.h"

#include <QRadioButton>
#include <QSignalSpy>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

struct Panel {
    std::unique_ptr<GenericToolWidget> widget;
    LMVParamsFill* fill;
    std::function<void()> userChange;
};

// The user's change: the panel's group switch flipped.
template <class T>
Panel make()
{
    auto* p = new T;
    return Panel{std::unique_ptr<GenericToolWidget>(p), p, [p] {
                     QRadioButton* enabler = p->groupEnabler();
                     enabler->setChecked(!enabler->isChecked());
                 }};
}

// The looks' switch says nothing without a looks model: their strength is the change.
Panel makeLooks()
{
    auto* p = new LooksWidget;
    return Panel{std::unique_ptr<GenericToolWidget>(p), p, [p] { p->setStrength(40, false); }};
}

struct PanelCase {
    const char* name;
    std::function<Panel()> make;
};

const PanelCase kPanels[] = {
    {"tone", make<ToneWidget>},
    {"colour", make<ColorWidget>},
    {"details", make<DetailsWidget>},
    {"eyes", make<EyesWidget>},
    {"face", make<FaceWidget>},
    {"finishing tools", make<FinishingToolsWidget>},
    {"graduated filter", make<GraduatedFilterWidget>},
    {"looks", makeLooks},
    {"makeup", make<MakeupWidget>},
    {"preprocess", make<PreprocessWidget>},
    {"skin", make<SkinWidget>},
    {"quick corrections", make<QuickCorrectWidget>},
};

struct ReadCase {
    const char* name;
    std::function<void(LMVParamsFill*, QLMVParams*)> read;
};

const ReadCase kReads[] = {
    {"readParams", [](LMVParamsFill* f, QLMVParams* s) { f->readParams(s); }},
    {"postApply",
     [](LMVParamsFill* f, QLMVParams* s) {
         LMVDetector detector{};
         detector.bTintDetected = true;
         f->postApply(s, &detector);
     }},
};

}  // namespace

TEST(PanelSilentReads, AReadLeavesThePanelsSignalsAsItFoundThem)
{
    loadertest::useStagedEngine();
    for (const PanelCase& pc : kPanels)
        for (const ReadCase& rc : kReads) {
            SCOPED_TRACE(std::string(pc.name) + ", " + rc.name);
            Panel panel = pc.make();
            QLMVParams stack;
            paneltest::makeStack(stack, [](LMVParams* p) { p->bGroupTone = p->bGroupColor = true; });

            rc.read(panel.fill, &stack);
            EXPECT_FALSE(panel.widget->signalsBlocked());
            // and the user's next change is reported
            ASSERT_NE(panel.widget->groupEnabler(), nullptr);
            QSignalSpy changed(panel.widget.get(), SIGNAL(changed(bool)));
            panel.userChange();
            EXPECT_FALSE(changed.isEmpty());

            panel.widget->blockSignals(true);
            rc.read(panel.fill, &stack);
            EXPECT_TRUE(panel.widget->signalsBlocked()) << "a caller's block was lifted";
        }
}

// A graduated filter panel showing a document's filters, on: its layer buttons take clicks.
Panel makeGraduatedOn()
{
    Panel panel = make<GraduatedFilterWidget>();
    QLMVParams stack(4);
    paneltest::makeStack(stack, [](LMVParams*) {});
    stack.setGradFiltersEnabled(true);
    panel.fill->readParams(&stack);
    return panel;
}

// The same for what a panel shows outside a read: the graduated filter's other layer chosen, the
// quick corrections' strength set by the window.
TEST(PanelSilentReads, ShowingALayerOrAValueLeavesThePanelsSignalsAsItFoundThem)
{
    loadertest::useStagedEngine();
    const struct {
        const char* name;
        std::function<Panel()> make;
        std::function<void(GenericToolWidget*)> show;
    } cases[] = {
        {"graduated filter, inside", makeGraduatedOn,
         [](GenericToolWidget* w) { static_cast<GraduatedFilterWidget*>(w)->form()->insideButton->click(); }},
        {"graduated filter, outside", makeGraduatedOn,
         [](GenericToolWidget* w) { static_cast<GraduatedFilterWidget*>(w)->form()->outsideButton->click(); }},
        {"quick corrections, strength", make<QuickCorrectWidget>,
         [](GenericToolWidget* w) { static_cast<QuickCorrectWidget*>(w)->setQuickCorrectValue(QC_STRENGTH, 100); }},
        {"quick corrections, exposure", make<QuickCorrectWidget>,
         [](GenericToolWidget* w) { static_cast<QuickCorrectWidget*>(w)->setQuickCorrectValue(QC_EXPOSURE, 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel panel = c.make();
        c.show(panel.widget.get());
        EXPECT_FALSE(panel.widget->signalsBlocked());
        QSignalSpy changed(panel.widget.get(), SIGNAL(changed(bool)));
        panel.userChange();
        EXPECT_FALSE(changed.isEmpty());

        panel.widget->blockSignals(true);
        c.show(panel.widget.get());
        EXPECT_TRUE(panel.widget->signalsBlocked()) << "a caller's block was lifted";
    }
}

// The other widgets that set their controls quietly: a strength set or cleared, a spin box's value
// set, the background panel and the page grid showing a document.
TEST(PanelSilentReads, QuietSettersOfOtherWidgetsLeaveTheirSignalsAsTheyFoundThem)
{
    loadertest::useStagedEngine();
    QLMVParams stack;
    paneltest::makeStack(stack, [](LMVParams* p) { p->ASSOn = true; });
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> set;
    } cases[] = {
        {"strength set", [] { return new StrengthWidget; },
         [](QWidget* w) { static_cast<StrengthWidget*>(w)->setValue(40); }},
        {"strength cleared", [] { return new StrengthWidget; },
         [](QWidget* w) { static_cast<StrengthWidget*>(w)->clearValue(); }},
        {"spin box", [] { return new SpinBoxWrapper; }, [](QWidget* w) { static_cast<SpinBoxWrapper*>(w)->setValue(7); }},
        {"background panel", [] { return new JobPostprocessingWidget; },
         [&stack](QWidget* w) { static_cast<JobPostprocessingWidget*>(w)->readParams(&stack); }},
        {"page grid, read", [] { return new PageGridView; },
         [&stack](QWidget* w) { static_cast<PageGridView*>(w)->readParams(&stack); }},
        {"page grid, after applying", [] { return new PageGridView; },
         [&stack](QWidget* w) {
             LMVDetector detector{};
             detector.bAutoExposureDone = true;
             static_cast<PageGridView*>(w)->postApply(&stack, &detector);
         }},
        {"page grid, a quick correction", [] { return new PageGridView; },
         [](QWidget* w) { static_cast<PageGridView*>(w)->setQuickCorrectValue(QC_STRENGTH, 100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w(c.make());
        c.set(w.get());
        EXPECT_FALSE(w->signalsBlocked());
        w->blockSignals(true);
        c.set(w.get());
        EXPECT_TRUE(w->signalsBlocked()) << "a caller's block was lifted";
    }
    // and a spin box set quietly still tells the user's step
    SpinBoxWrapper box;
    box.setValue(7);
    QSignalSpy stepped(&box, QOverload<int, bool>::of(&SpinBoxWrapper::valueChanged));
    box.stepUp();
    ASSERT_EQ(stepped.count(), 1);
    EXPECT_EQ(stepped.last().at(0).toInt(), 8);
}
