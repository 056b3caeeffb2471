#pragma once
// Heads-up popups that edit the live region of one region item on the image: the brush popup
// (size, intensity, strokes, colour, mode), the circle popup (size and feather) and the shape popup
// (feather, and in developer mode the region's debug images).

#include "UI/Panels/CHudWidget.h"
#include "ui_BrushPopup.h"
#include "ui_CirclePopup.h"
#include "ui_ShapePopup.h"

#include <QColor>

class CBrushRegion;
class CircularRegionItem;
class CShapeRegion;
class CShapeRegionItem;
class QButtonGroup;
class QPushButton;

class CBaseShapePopup : public CHudPopup
{
    Q_OBJECT
public:
    explicit CBaseShapePopup(QWidget* parent);

    virtual void setShapeItem(CShapeRegionItem* item) { m_shapeItem = item; }
    virtual CShapeRegionItem* shapeItem() const { return m_shapeItem; }

private:
    CShapeRegionItem* m_shapeItem = nullptr;
};

class CBrushPopup : public CBaseShapePopup
{
    Q_OBJECT
public:
    explicit CBrushPopup(QWidget* parent);

    virtual void updateControls();
    Ui::BrushPopup& form() { return m_ui; }
    QButtonGroup* modeGroup() const { return m_modeGroup; }

protected Q_SLOTS:
    void sizeAction();
    void intensityAction();
    void showStrokes(bool b);
    void setBrushColor(QColor clr);
    void setBrushMode(int n);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CBrushRegion* region() const;

    Ui::BrushPopup m_ui;
    QButtonGroup* m_modeGroup = nullptr;
};

class CCirclePopup : public CHudPopup, public Ui::CirclePopup
{
    Q_OBJECT
public:
    explicit CCirclePopup(QWidget* parent);

    virtual void setCircularRegionItem(CircularRegionItem* item) { m_item = item; }
    virtual CircularRegionItem* circularRegionItem() const { return m_item; }
    virtual void updateControls();

    Ui::CirclePopup& form() { return *this; }

protected Q_SLOTS:
    virtual void featherAction();
    virtual void sizeAction();
    virtual void featherSliderMoved(int n);
    virtual void sizeSliderMoved(int n);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CircularRegionItem* m_item = nullptr;
};

class CShapePopup : public CBaseShapePopup, public Ui::ShapePopup
{
    Q_OBJECT
public:
    // The folder under the user data folder that the debug images go to.
    static QString debugFolder();

    explicit CShapePopup(QWidget* parent);

    virtual void updateControls();
    QPushButton* debugButton() const { return m_debugButton; }

public Q_SLOTS:
    virtual void sizeAction();
    virtual void sizeSliderMoved(int v);
    virtual void createDebugImage();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* m_debugButton = nullptr;
};
