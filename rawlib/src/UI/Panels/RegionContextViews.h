#pragma once
// The context views of circular and brush regions and of circular clone regions, and the
// controller of the clone views' mode box and swap button. Each view keeps only the positions of
// the layer and region it shows and finds them again in the hot version's region manager for every
// edit; undoable edits post a changed copy of the region.

#include "Regions/CloneRegion.h"
#include "Regions/RegionManager.h"
#include "UI/Panels/ILayerContextView.h"
#include "ui_BrushPopup.h"
#include "ui_CircleCloneContext.h"
#include "ui_CirclePopup.h"

#include <QColor>
#include <QObject>
#include <QPointer>

class CBrushRegion;
class CircularCloneRegion;
class CircularSettingsRegion;
class QButtonGroup;
class QComboBox;
class QPushButton;
class SettingsLayer;
class SettingsRegion;

namespace ContextViews {
// The layer and region a view shows, looked up again; null when either is gone.
SettingsRegion* findRegion(const ILayerContextView* view, SettingsLayer** layer);
// Fills the view's positions for a region: its position in its layer, and the layer's (-1 when
// no layer of the manager holds it).
void setPositions(ILayerContextView* view, SettingsRegion* region, CRegionManager* manager);
// A line edit's text as an integer, 0 when it is not one.
int typedValue(const QString& text);
}

class BrushContextView : public ILayerContextView, public Ui::BrushPopup
{
    Q_OBJECT
public:
    BrushContextView(QWidget* parent, bool direct);

    int contextViewType() const override { return Brush; }
    void update(ILayer* layer) override;

    QButtonGroup* modeGroup() const { return m_modeGroup; }

protected Q_SLOTS:
    void blockControlSignals(bool bBlock) override;
    virtual void sizeAction();
    void intensityAction();
    void showStrokes(bool b);
    void setBrushColor(QColor clr);
    void setBrushMode(int n);
    virtual void blendingChanged(int n);

private:
    // The live brush region shown; null when gone.
    CBrushRegion* liveRegion() const;

    QButtonGroup* m_modeGroup = nullptr;
};

class CircleContextView : public ILayerContextView, public Ui::CirclePopup
{
    Q_OBJECT
public:
    CircleContextView(QWidget* parent, bool direct);

    int contextViewType() const override { return Circle; }
    void update(ILayer* layer) override;

protected Q_SLOTS:
    void blockControlSignals(bool bBlock) override;
    virtual void featherAction();
    virtual void sizeAction();
    virtual void featherSliderMoved(int n);
    virtual void sizeSliderMoved(int n);
    virtual void blendingChanged(int n);
};

// Connects a clone view's mode box and swap button to the region the view shows.
class CloneContextViewController : public QObject
{
    Q_OBJECT
public:
    CloneContextViewController(QObject* parent, ILayerContextView* view, CRegionManager* manager,
                               QPushButton* swapButton, QComboBox* modeCombo);

    void update(ILayer* layer);
    // Selects the item whose user-role data is the mode; a warning when none is.
    static void setCompositionMode(QComboBox* box, ICloneRegion::eCompositionMode mode);

public Q_SLOTS:
    void onSwapSourceClicked();
    void onCompositionModeIndexChanged(int index);

private:
    // Guarded: the tool bar that owns the manager may let it go before the view.
    QPointer<CRegionManager> m_manager;
    ILayerContextView* m_view;
    QPushButton* m_swapButton;
    QComboBox* m_modeCombo;
};

class CircleCloneContextView : public ILayerContextView, public Ui::CircleCloneContext
{
    Q_OBJECT
public:
    explicit CircleCloneContextView(QWidget* parent);

    int contextViewType() const override { return CircleClone; }
    void update(ILayer* layer) override;
    void updateSliderRange(CircularCloneRegion* region);

    CircleContextView* circleView() const { return m_circleView; }
    CloneContextViewController* controller() const { return m_controller; }

protected Q_SLOTS:
    void blockControlSignals(bool bBlock) override;

private:
    CircleContextView* m_circleView = nullptr;
    CloneContextViewController* m_controller = nullptr;
};
