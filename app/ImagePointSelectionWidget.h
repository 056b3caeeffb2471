// The button that switches on-image point picking on and off. It owns the picked point's model,
// asks the image area to lay the picking layer over the image, sets the cross cursor while
// picking and registers picking as a global operation, so that a global cancel ends it. The
// release that ends a pick hides the layer before the final point is reported.
#pragma once

#include "GlobalOperationsManager.h"

#include <QPointF>
#include <QPointer>
#include <QPushButton>

#include <memory>

class ImageArea;
class ImagePointSelectionModel;

class ImagePointSelectionWidget : public QPushButton {
    Q_OBJECT
public:
    explicit ImagePointSelectionWidget(QWidget* parent = nullptr);
    ~ImagePointSelectionWidget() override;

    // Reported with moving true; the layer stays as it is.
    void setSelectedPoint(const QPointF& point);
    QPointF selectedPoint() const;

    // Does not move a layer already shown to the new area.
    void setImageArea(ImageArea* area) { m_imageArea = area; }
    ImageArea* imageArea() const { return m_imageArea; }
    void setGlobalOpsManager(GlobalOperationsManager* manager) { m_manager = manager; }

    void setupCancelOperation();
    void updateCursor();
    void updateCancelOperation();

    bool isShown() const { return m_shown; }
    ImagePointSelectionModel* model() const { return m_model; }
    GlobalOperationsManager::GlobalOperation* operation() const { return m_operation.get(); }

signals:
    void selectedPointChanged(QPointF point, bool moving);

public slots:
    void switchLayerVisibility();

private:
    void relay(QPointF point, bool moving);

    ImageArea* m_imageArea = nullptr;
    ImagePointSelectionModel* m_model;
    bool m_shown = false;
    QPointer<GlobalOperationsManager> m_manager;
    std::unique_ptr<GlobalOperationsManager::GlobalOperation> m_operation;
};
