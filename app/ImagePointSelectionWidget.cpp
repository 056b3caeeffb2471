/*
 * Ties a push button to a picking session: a click, a finished pick or a global cancel goes
 * through switchLayerVisibility, which flips m_shown and brings the layer, the cursor and the
 * cancel registration into line with it. Without an image area the switch does nothing.
 */
#include "ImagePointSelectionWidget.h"

#include "ImageArea.h"
#include "ImagePointSelectionModel.h"

#include <QApplication>
#include <QCursor>

namespace {
// Looks at the top of the application's override stack, not at this widget's cursor.
bool crossCursorOn()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::CrossCursor;
}
}  // namespace

ImagePointSelectionWidget::ImagePointSelectionWidget(QWidget* parent)
    : QPushButton(parent), m_model(new ImagePointSelectionModel(this))
{
    // Set before anything listens, so nothing is reported.
    m_model->setPoint(QPointF(0.5, 0.5), true);
    connect(this, &QPushButton::clicked, this, &ImagePointSelectionWidget::switchLayerVisibility);
    connect(m_model, &ImagePointSelectionModel::pointSelected, this, &ImagePointSelectionWidget::relay);
    setupCancelOperation();
}

ImagePointSelectionWidget::~ImagePointSelectionWidget()
{
    // The manager was given a plain pointer to the object that m_operation is about to free.
    if (m_manager && m_operation)
        m_manager->removeOperation(m_operation.get());
}

void ImagePointSelectionWidget::setSelectedPoint(const QPointF& point) { m_model->setPoint(point, true); }

QPointF ImagePointSelectionWidget::selectedPoint() const { return m_model->selectedPoint(); }

void ImagePointSelectionWidget::setupCancelOperation()
{
    // A registered operation is taken out first: the manager must never hold a deleted one.
    if (m_manager && m_operation)
        m_manager->removeOperation(m_operation.get());
    m_operation.reset(new GlobalOperationsManager::GlobalOperation);
    m_operation->accept = [] {};
    // Cancel uses the same toggle as the button; the operation is registered while the layer is
    // shown, so the toggle hides it.
    m_operation->cancel = [this] { switchLayerVisibility(); };
    m_operation->suspend = [] {};
    m_operation->resume = [] {};
}

void ImagePointSelectionWidget::relay(QPointF point, bool moving)
{
    if (!moving)
        switchLayerVisibility();
    emit selectedPointChanged(point, moving);
}

void ImagePointSelectionWidget::switchLayerVisibility()
{
    if (!m_imageArea)
        return;
    if (m_shown)
        m_imageArea->removeImagePointSelectionLayer();
    else
        m_imageArea->addImagePointSelectionLayer(m_model);
    // Flipped before the two updates, since both read it.
    m_shown = !m_shown;
    updateCursor();
    updateCancelOperation();
}

void ImagePointSelectionWidget::updateCursor()
{
    // The check avoids a second push of the same cursor, so a single restore brings back the
    // former one.
    if (m_shown) {
        if (!crossCursorOn())
            QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    } else if (crossCursorOn()) {
        QApplication::restoreOverrideCursor();
    }
}

void ImagePointSelectionWidget::updateCancelOperation()
{
    if (!m_manager)
        return;
    if (m_shown)
        m_manager->addOperation(m_operation.get());
    else
        m_manager->removeOperation(m_operation.get());
}
