// The object interfaces of the heads-up, popup and context-view widgets walked against their
// meta-objects (class names, superclasses, signals and slots in order with their access, the extra
// names a cast answers, the colour well's property, the context view types), and the settings
// layers box: its grid, its copy-set exclusivity, its read-only switch and its hidden state.
#include "../../../Globals/tests/XdgSandbox.h"

#include "UI/Panels/BLabel.h"
#include "UI/Panels/CAntKillerView.h"
#include "UI/Panels/CBaseSettingsWidget.h"
#include "UI/Panels/CColorDropper.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CFloatingTool.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/CIconButton.h"
#include "UI/Panels/CImageCountWidget.h"
#include "UI/Panels/CMinimizableWidget.h"
#include "UI/Panels/CPositionGrid.h"
#include "UI/Panels/CRGBStatusWidget.h"
#include "UI/Panels/CSettingsLayersWidget.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "UI/Panels/ColorStatusWidget.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Panels/LayerContextView.h"
#include "UI/Panels/RegionContextViews.h"
#include "UI/Panels/RegionPopups.h"
#include "UI/Panels/ShapeContextViews.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMetaMethod>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes the shared Globals on first use and keeps it, so the tests that need it can run alone or
// in any order. They all see the same instance, and nothing here deletes it.
void ensureGlobals()
{
    if (!globals)
        globals = new Globals;
}

// "+name" a public method, "#name" a protected one; "!" before the name marks a signal.
QStringList methodsOf(const QMetaObject& mo)
{
    QStringList out;
    // Starting at methodOffset skips the methods inherited from the superclass, so a row in the
    // table names only what the class itself declares. The type check then drops plain invokable
    // methods, which are neither signals nor slots.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        if (m.methodType() != QMetaMethod::Signal && m.methodType() != QMetaMethod::Slot)
            continue;
        // Private gets "-", a mark used by no expected row, so a slot that becomes private fails
        // the comparison instead of passing as public or protected.
        QString entry = m.access() == QMetaMethod::Protected ? "#" : m.access() == QMetaMethod::Private ? "-" : "+";
        if (m.methodType() == QMetaMethod::Signal)
            entry += "!";
        // methodSignature gives Qt's normalized form, without spaces or const references, and the
        // expected strings must be written the same way: a parameter declared as const QColor&
        // reads as QColor.
        out << entry + QString::fromLatin1(m.methodSignature());
    }
    return out;
}

// One expected class. The methods list uses the notation of methodsOf and is compared in order; an
// empty list means that the class adds no signals or slots of its own.
struct ClassRow {
    const QMetaObject* mo;
    const char* name;
    const char* super;
    QStringList methods;
};

// The meta-object compiler puts signals first and slots after them, each group in declaration
// order. Reordering declarations in a header therefore breaks this test just as adding or removing
// one does.
TEST(PanelInterfaces, ClassesSignalsAndSlotsInMetaObjectOrder)
{
    // Reading staticMetaObject needs no instance, so this test builds no widget and does without
    // ensureGlobals. A method with a default argument takes two entries, the full signature and
    // then the shorter one, as with versionHover in the CAntKillerView row.
    const ClassRow rows[] = {
        {&CHudWidget::staticMetaObject, "CHudWidget", "QWidget",
         {"+!closed()", "+beginClose()", "+beginShowNormal()", "+beginShowLight()", "+fade(double)", "+fadeDone()",
          "+setAlpha(double)", "+setDoAlphaFades(bool)", "+togglePinState(bool)", "+minimizeHud()", "+maximizeHud()",
          "+setVisible(bool)"}},
        {&CHudPopup::staticMetaObject, "CHudPopup", "CHudWidget", {}},
        {&CBaseShapePopup::staticMetaObject, "CBaseShapePopup", "CHudPopup", {}},
        {&CBrushPopup::staticMetaObject, "CBrushPopup", "CBaseShapePopup",
         {"#sizeAction()", "#intensityAction()", "#showStrokes(bool)", "#setBrushColor(QColor)", "#setBrushMode(int)"}},
        {&CCirclePopup::staticMetaObject, "CCirclePopup", "CHudPopup",
         {"#featherAction()", "#sizeAction()", "#featherSliderMoved(int)", "#sizeSliderMoved(int)"}},
        {&CShapePopup::staticMetaObject, "CShapePopup", "CBaseShapePopup",
         {"+sizeAction()", "+sizeSliderMoved(int)", "+createDebugImage()"}},
        {&CFloatingTool::staticMetaObject, "CFloatingTool", "CHudWidget",
         {"+revertToDefaultPosition()", "+moveAnimationFinished(QWidget*)"}},
        {&IHudTitleBar::staticMetaObject, "IHudTitleBar", "QWidget", {"+!closed()"}},
        {&CHudTitleBar::staticMetaObject, "CHudTitleBar", "IHudTitleBar", {}},
        {&CFloatingTitleBar::staticMetaObject, "CFloatingTitleBar", "IHudTitleBar",
         {"+!revertClicked()", "+!pinStateToggled(bool)"}},
        {&CMinimizableWidget::staticMetaObject, "CMinimizableWidget", "QWidget", {"+minimize()", "+maximize()"}},
        {&BrushContextView::staticMetaObject, "BrushContextView", "QWidget",
         {"#blockControlSignals(bool)", "#sizeAction()", "#intensityAction()", "#showStrokes(bool)",
          "#setBrushColor(QColor)", "#setBrushMode(int)", "#blendingChanged(int)"}},
        {&CircleContextView::staticMetaObject, "CircleContextView", "QWidget",
         {"#blockControlSignals(bool)", "#featherAction()", "#sizeAction()", "#featherSliderMoved(int)",
          "#sizeSliderMoved(int)", "#blendingChanged(int)"}},
        {&CircleCloneContextView::staticMetaObject, "CircleCloneContextView", "QWidget", {"#blockControlSignals(bool)"}},
        {&LayerContextView::staticMetaObject, "LayerContextView", "QWidget",
         {"#blockControlSignals(bool)", "#on_sldrOpacity_valueChanged(int)", "#on_sldrOpacity_sliderMoved(int)",
          "#on_spinOpacity_valueChanged(double)"}},
        {&ShapeContextView::staticMetaObject, "ShapeContextView", "QWidget",
         {"+blockControlSignals(bool)", "+sizeAction()", "+sizeSliderMoved(int)", "+blendingChanged(int)"}},
        {&ShapeCloneContextView::staticMetaObject, "ShapeCloneContextView", "QWidget", {"+blockControlSignals(bool)"}},
        {&CloneContextViewController::staticMetaObject, "CloneContextViewController", "QObject",
         {"+onSwapSourceClicked()", "+onCompositionModeIndexChanged(int)"}},
        {&CColorWell::staticMetaObject, "CColorWell", "QToolButton",
         {"+!colorChanged(QColor)", "+!colorChanged(QString)", "+setColor(QColor)", "#clickAction()"}},
        {&CColorDropper::staticMetaObject, "CColorDropper", "QWidget", {"+!closed()"}},
        {&ColorStatusWidget::staticMetaObject, "ColorStatusWidget", "QWidget", {}},
        {&CRGBStatusWidget::staticMetaObject, "CRGBStatusWidget", "QWidget",
         {"+!rgbHover(int,int,int,int)", "+hotnessChanged(AssetPtr<VersionAsset>)",
          "+hotnessChangedAWhileAgo(AssetPtr<VersionAsset>)", "+mouseHover(DbID,QPointF)", "+showPopup()",
          "+showAdvancedPopup()", "+setSampleSize(eSampleSize)", "+setSampleSize(QAction*)",
          "+setDisplayFormat(eDisplayFormat)", "+setDisplayFormat(QAction*)", "+setSourceStep(eSourceStep)",
          "+setSourceStep(QAction*)", "+setGamma(eGamma)", "+setGamma(QAction*)", "+updateUi()"}},
        {&BLabel::staticMetaObject, "BLabel", "QLabel", {"+!doubleClicked()"}},
        {&CIconButton::staticMetaObject, "CIconButton", "QAbstractButton", {}},
        {&IconGroupButton::staticMetaObject, "IconGroupButton", "QWidget",
         {"+!buttonClicked(CIconButton*)", "+!buttonClicked(int)", "#groupBtnClicked(QAbstractButton*)",
          "#groupBtnToggled(bool)", "#groupBtnPressed(int)", "#groupBtnReleased(int)"}},
        {&CPositionGrid::staticMetaObject, "CPositionGrid", "QWidget", {"+!positionChanged(int)", "+setPosition(int)"}},
        {&CImageCountWidget::staticMetaObject, "CImageCountWidget", "QWidget", {"+imageCountChanged()"}},
        {&CAntKillerView::staticMetaObject, "CAntKillerView", "QGraphicsView",
         {"+hotnessChanged(AssetPtr<VersionAsset>)", "+versionHover(DbID,QPointF,bool)", "+versionHover(DbID,QPointF)",
          "+hoverLeave()", "+increaseSize()", "+decreaseSize()", "+increaseZoom()", "+decreaseZoom()"}},
        {&CBaseSettingsWidget::staticMetaObject, "CBaseSettingsWidget", "QWidget",
         {"+layerChanged(int)", "+enableAll()", "+enableNone()", "+resetEnabled()"}},
    };
    for (const ClassRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(r.mo->className(), r.name);
        // An assertion, because the next line follows this pointer.
        ASSERT_NE(r.mo->superClass(), nullptr);
        EXPECT_STREQ(r.mo->superClass()->className(), r.super);
        EXPECT_EQ(methodsOf(*r.mo), r.methods);
        // propertyCount includes inherited properties and propertyOffset is how many of them are
        // inherited, so the difference is the class's own count: one for CColorWell, zero for the
        // other rows.
        EXPECT_EQ(r.mo->propertyCount(), r.mo->propertyOffset() + (QString(r.name) == "CColorWell" ? 1 : 0));
    }
}

TEST(PanelInterfaces, TheColourWellsColourProperty)
{
    const QMetaObject& mo = CColorWell::staticMetaObject;
    // The first index past the inherited properties. It is valid only while CColorWell declares a
    // property of its own, which the previous test checks.
    const QMetaProperty p = mo.property(mo.propertyOffset());
    EXPECT_STREQ(p.name(), "color");
    EXPECT_STREQ(p.typeName(), "QColor");
    EXPECT_TRUE(p.isReadable());
    EXPECT_TRUE(p.isWritable());
    EXPECT_TRUE(p.isDesignable());
    EXPECT_TRUE(p.isScriptable());
    EXPECT_TRUE(p.isStored());
    // The property names no notify signal, although the class has two colorChanged signals, so
    // code that watches properties through the meta-object gets no signal from this one.
    EXPECT_FALSE(p.hasNotifySignal());
}

TEST(PanelInterfaces, CastsAnswerTheFormAndRequestorBasesAndContextViewTypes)
{
    ensureGlobals();
    BrushContextView brush(nullptr, true);
    CircleContextView circle(nullptr, true);
    CircleCloneContextView circleClone(nullptr);
    LayerContextView layer(nullptr);
    ShapeContextView shape(nullptr, true);
    ShapeCloneContextView shapeClone(nullptr);
    CCirclePopup popup(nullptr);
    CRGBStatusWidget rgb(nullptr);
    ColorStatusWidget status(nullptr);
    // Names that qt_metacast should answer besides the QObject classes. They belong to further
    // base classes, which the meta-object compiler adds to the cast when they are listed as bases.
    // The rgb widget stands here twice because it answers two such names.
    const struct {
        QObject* object;
        const char* name;
    } casts[] = {{&brush, "Ui::BrushPopup"},
                 {&circle, "Ui::CirclePopup"},
                 {&circleClone, "Ui::CircleCloneContext"},
                 {&layer, "Ui::LayerContext"},
                 {&popup, "Ui::CirclePopup"},
                 {&rgb, "Ui::RGBStatus"},
                 {&rgb, "AssetRequestor"},
                 {&status, "Ui::ColorStatus"}};
    for (const auto& c : casts) {
        SCOPED_TRACE(c.name);
        // Only non-null is checked. The result points to the base part of the object, whose
        // address can differ from that of the QObject.
        EXPECT_NE(c.object->qt_metacast(c.name), nullptr);
    }
    // The interface has no meta-object of its own: only a language cast reaches it.
    EXPECT_EQ(brush.qt_metacast("ILayerContextView"), nullptr);
    // The counter-check: a form name that the circle view answers gives null on the brush view, so
    // the matches above depend on the class asked.
    EXPECT_EQ(brush.qt_metacast("Ui::CirclePopup"), nullptr);

    // The views are held as ILayerContextView pointers, so the type numbers and the fields below
    // are read through the interface alone. Code that tells views apart by these numbers depends
    // on them staying as they are.
    const struct {
        ILayerContextView* view;
        int type;
    } types[] = {{&layer, 2}, {&circle, 3}, {&shape, 6}, {&brush, 7}, {&circleClone, 8}, {&shapeClone, 11}};
    for (const auto& t : types)
        EXPECT_EQ(t.view->contextViewType(), t.type);
    // None of these views has been given a layer or region yet, and -1 in both fields marks that
    // state.
    for (const auto& t : types) {
        EXPECT_EQ(t.view->layerIndex, -1);
        EXPECT_EQ(t.view->regionId, -1);
    }
    // The test sets no object name, so this one has to come from the popup's own construction.
    EXPECT_EQ(popup.objectName(), "CCirclePopup");
    // Popups hide when another window takes the focus.
    EXPECT_TRUE(popup.flags() & CHudWidget::kHideOnDeactivate);
}

TEST(PanelInterfaces, VersionHoverWithoutTheThirdArgumentIsNotForced)
{
    ensureGlobals();
    CHudWidget hud(QString(), QStringLiteral("antKillerTool"), nullptr, CHudWidget::kNoTitleBar | CHudWidget::kFreeSize);
    // The view is a child of hud and is destroyed with it, which is why it has no delete.
    auto* view = new CAntKillerView(&hud);
    hud.setWidget(view);
    EXPECT_EQ(view->sizeHint(), QSize(300, 300));
    EXPECT_EQ(view->hud(), &hud);
    // Hidden and not forced: remembered, nothing built.
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "versionHover", Q_ARG(DbID, DbID(3, 4)), Q_ARG(QPointF, QPointF(1, 2))));
    EXPECT_EQ(view->hoverVersion(), DbID(3, 4));
    // Still the default id, while hoverVersion already holds the new one: the two are kept apart
    // until the view really shows something.
    EXPECT_EQ(view->shownVersion(), DbID());
    CAntKillerView orphan(nullptr);
    EXPECT_EQ(orphan.hud(), nullptr);
}

// ---- the settings layers box ----

class NamedLayers : public CSettingsTreeController
{
public:
    // The test's own layer names, changed freely between steps. A change reaches the widget only
    // with the next setupLayerPosCheckStateMap or dataChanged call.
    QList<QString> names;
    // In copy-set mode the base class supplies its fixed choices and names is ignored.
    QList<QString> layerNames() override { return copySetMode ? CSettingsTreeController::layerNames() : names; }
};

// Returns the row and writes the column through the pointer. For a widget that is not in the grid,
// indexOf gives -1 and getItemPosition leaves its outputs alone, so the row stays -1 and the
// column keeps the caller's value.
int rowOf(QGridLayout* grid, QWidget* w, int* column)
{
    int row = -1, rs, cs;
    grid->getItemPosition(grid->indexOf(w), &row, column, &rs, &cs);
    return row;
}

// One widget is taken through all its states in turn, and each step starts from what the one
// before left behind, so the steps cannot be reordered.
TEST(SettingsLayersWidget, HiddenUntilShownThenOneBoxPerNameInThreeColumns)
{
    ensureGlobals();
    // Declared before the widget so that it is destroyed after it; the widget holds a pointer to
    // it.
    NamedLayers controller;
    controller.names = {"a", "b", "c", "d", "e", "f", "g"};
    CSettingsLayersWidget widget(nullptr, &controller);
    EXPECT_EQ(widget.objectName(), "SettingsLayersView");
    EXPECT_EQ(widget.findChild<QGroupBox*>("m_layerGroupBox")->title(), "Adjustment Layers");
    EXPECT_TRUE(widget.isHidden());
    controller.setupLayerPosCheckStateMap();
    EXPECT_TRUE(widget.isHidden());
    EXPECT_TRUE(widget.checkBoxes().isEmpty()) << "not built while hidden";

    // The flag is followed by a second setup call, and the boxes are expected after that call. The
    // test touches only the controller and leaves it to the widget to follow.
    widget.m_showLayers = true;
    controller.setupLayerPosCheckStateMap();
    EXPECT_FALSE(widget.isHidden());
    ASSERT_EQ(widget.checkBoxes().size(), 7);
    auto* grid = widget.findChild<QGridLayout*>("gridLayout");
    // Seven names: rows of three, filled top to bottom, column by column.
    const int expected[7][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}};
    // With three rows, box i belongs in row i % 3 and column i / 3: i = 4 gives row 1, column 1,
    // and i = 6 starts the third column alone.
    for (int i = 0; i < 7; ++i) {
        // Reset on each pass, so a box missing from the grid fails with -1 instead of passing on
        // the column of the box before.
        int column = -1;
        EXPECT_EQ(rowOf(grid, widget.checkBoxes()[i], &column), expected[i][0]) << i;
        EXPECT_EQ(column, expected[i][1]) << i;
        EXPECT_EQ(widget.checkBoxes()[i]->text(), controller.names[i]);
        // The button id equals the box's place in the list and also its key in the check state
        // map, which is how a click finds its entry.
        EXPECT_EQ(widget.buttonGroup()->id(widget.checkBoxes()[i]), i);
    }
    EXPECT_FALSE(widget.buttonGroup()->exclusive());

    // Several may be checked; each click writes its own entry only.
    widget.checkBoxes()[1]->click();
    widget.checkBoxes()[4]->click();
    // A reference to the controller's own map, so the writes to states further down change what
    // the widget will read.
    QMap<int, Qt::CheckState>& states = controller.layerPosToCheckStateMap();
    EXPECT_EQ(states[1], Qt::Checked);
    EXPECT_EQ(states[4], Qt::Checked);
    EXPECT_EQ(states[0], Qt::Unchecked);

    // A refresh with the same count keeps the boxes and shows new names and states.
    QCheckBox* kept = widget.checkBoxes()[0];
    controller.names[0] = "renamed";
    states[0] = Qt::PartiallyChecked;
    widget.dataChanged(nullptr, nullptr);
    EXPECT_EQ(widget.checkBoxes()[0], kept);
    EXPECT_EQ(kept->text(), "renamed");
    EXPECT_EQ(kept->checkState(), Qt::PartiallyChecked);
    // QCheckBox turns tristate on by itself when it is given the partial state.
    EXPECT_TRUE(kept->isTristate());

    // Read-only disables the boxes there are; a rebuild brings enabled ones.
    widget.isReadOnly(true);
    for (QCheckBox* b : widget.checkBoxes())
        EXPECT_FALSE(b->isEnabled());
    // Going from seven names to two changes the count, which forces new boxes. Read-only was not
    // switched off in between, so anyone who needs it after a rebuild has to set it again.
    controller.names = {"x", "y"};
    controller.setupLayerPosCheckStateMap();
    ASSERT_EQ(widget.checkBoxes().size(), 2);
    EXPECT_TRUE(widget.checkBoxes()[0]->isEnabled());

    // Only the base layer: an empty box.
    controller.names.clear();
    controller.setupLayerPosCheckStateMap();
    EXPECT_TRUE(widget.checkBoxes().isEmpty());
    EXPECT_FALSE(widget.isHidden());
}

TEST(SettingsLayersWidget, CopySetChoicesAreExclusive)
{
    ensureGlobals();
    NamedLayers controller;
    // Two separate switches: copySetMode on the controller selects the four fixed texts, while
    // m_singleChoice on the widget makes the group exclusive. Both are set before the setup call
    // that builds the boxes.
    controller.copySetMode = true;
    CSettingsLayersWidget widget(nullptr, &controller);
    widget.m_singleChoice = true;
    widget.m_showLayers = true;
    controller.setupLayerPosCheckStateMap();
    ASSERT_EQ(widget.checkBoxes().size(), 4);
    const QStringList texts = {"Heal/Clone", "All", "Current", "None"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(widget.checkBoxes()[i]->text(), texts[i]);
    EXPECT_TRUE(widget.buttonGroup()->exclusive());
    QMap<int, Qt::CheckState>& states = controller.layerPosToCheckStateMap();
    // No pick repeats the one before, so each later click has to move the choice. After 2 and then
    // 0, entry 0 must be Checked and entry 2 back to Unchecked, in the map as well as on the
    // boxes; the button group by itself clears only the box.
    for (int pick : {2, 0, 3, 1}) {
        SCOPED_TRACE(pick);
        widget.checkBoxes()[pick]->click();
        for (int i = 0; i < 4; ++i) {
            // value() reads without inserting, unlike operator[], so these checks cannot add keys
            // and upset the size check at the end.
            EXPECT_EQ(states.value(i), i == pick ? Qt::Checked : Qt::Unchecked);
            EXPECT_EQ(widget.checkBoxes()[i]->isChecked(), i == pick);
        }
    }
    // A state shown from the map: only a checked entry checks its box.
    states[0] = Qt::PartiallyChecked;
    states[1] = Qt::Unchecked;
    states[3] = Qt::Checked;
    widget.dataChanged(nullptr, nullptr);
    EXPECT_FALSE(widget.checkBoxes()[0]->isChecked());
    EXPECT_TRUE(widget.checkBoxes()[3]->isChecked());
    // Clicks outside the map are ignored.
    widget.checkBoxClicked(-1);
    widget.checkBoxClicked(9);
    EXPECT_EQ(states.size(), 4);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
