// The central view of the correction window: the images of the current page side by side, one
// cell per image in a grid of columns and rows. The cell of the current image is active (framed
// when the page has more than one cell); a press on another cell's view or quick-correction
// button asks the main window to make that image current, the button's correction following once
// it is. With the zoom lock on, the other cells follow the active cell's region and slider.
#pragma once

#include "ImageArea.h"
#include "LMVParamsFill.h"
#include "LmvImage.h"
#include "QuickCorrectAction.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class PageItemWidget;
class PresetManager;
class QGridLayout;
class SingleImageArea;

class PageGridView : public QWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit PageGridView(QWidget* parent = nullptr);
    ~PageGridView() override;

    void constructPageItems(int nrColumns, int nrRows, ImageArea::ViewMode viewMode);
    void appendWidgetToGrid(QWidget* widget, int nrColumns);
    // `firstActivation` reports no previous area.
    void setActivePageItem(int index, bool firstActivation = false);

    SingleImageArea* activeSingleArea() const;
    QList<ImageArea*> imageAreas() const;
    void setPresetManager(PresetManager* manager);
    void setVisibleAllQuickCorrectButtons(bool visible, bool keepSpace);
    void setVisibleActiveItemQuickCorrectButtons(bool visible, bool keepSpace);
    void setQuickCorrectValue(QuickCorrectAction action, int value);
    void toggleZoomLock(bool on) { m_zoomLock = on; }
    bool zoomLock() const { return m_zoomLock; }
    void setZoomMode(AbstractImageArea::ZoomMode mode);
    void unloadPage();
    void setActiveViewMode(ImageArea::ViewMode mode);
    void drawSelectionRectangle(const PageItemWidget* cell);

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    // Read-outs for the main window and tests.
    QList<PageItemWidget*> cells() const { return m_cells; }
    PageItemWidget* activeCell() const { return m_active; }
    int columnCount() const { return m_columns; }
    int rowCount() const { return m_rows; }
    QList<SharedLmvImage> pageImages() const { return m_images; }
    QGridLayout* gridLayout() const { return m_layout; }
    int waitingCorrections() const { return m_waiting.size(); }

public slots:
    void displayImages(QList<SharedLmvImage> images, int nrColumns, int nrRows,
                       ImageArea::ViewMode viewMode = ImageArea::Single);
    void setCurrentImage(SharedLmvImage image);
    void imageAreaSelected(SingleImageArea* selection);
    void currentFileIndexChanged(int index, int pageNumber, int idxOnPage);
    void setupFaceLayers();

signals:
    void changed(bool moving);
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);
    void requestCurrentImageChange(int idxOnPage, SharedLmvImage image);
    void activeImageAreaChanged(int idxOnPage, ImageArea* newArea, ImageArea* oldArea);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void synchronizeShownRegion(const QRectF& shownRegion);
    void synchronizeSliderPosition(double pos);

private:
    void cellPressed(PageItemWidget* cell, int index, QuickCorrectAction action, Qt::MouseButton button,
                     Qt::KeyboardModifiers modifiers);
    void dropWaitingCorrections();

    QGridLayout* m_layout;
    QList<PageItemWidget*> m_cells;
    QPointer<PageItemWidget> m_active;
    int m_columns = 1;
    int m_rows = 1;
    int m_autoExposureValue = 0;
    bool m_autoExposureShown = false;
    bool m_zoomLock = false;
    QList<SharedLmvImage> m_images;
    QList<QMetaObject::Connection> m_imageConnections;
    // Corrections pressed on an inactive cell, waiting for it to become active.
    QList<QMetaObject::Connection> m_waiting;
    PresetManager* m_presetManager = nullptr;
};
