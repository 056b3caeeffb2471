#include "ImageArea.h"

#include "DoubleImageArea.h"
#include "ImageModel.h"
#include "SingleImageArea.h"
#include "waitingspinnerwidget.h"
#include "lmv/Words.h"

#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QHBoxLayout>
#include <QLayout>
#include <QTimer>

namespace {
const QColor SPINNER_COLOUR(70, 210, 242, 255);

bool loadEnded(LmvImage::LoadStatus status)
{
    return status == LmvImage::EDITED_LOADED || status == LmvImage::LOAD_FAILED;
}
}  // namespace

ImageArea::ImageArea(QWidget* parent) : QWidget(parent)
{
    auto* view = new SingleImageArea(this);
    m_view = view;
    m_viewWidget = view;
    m_view->setOverlayTarget(m_overlayTarget);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewWidget);
    connectView();
    createSpinner();
}

QWidget* ImageArea::imageArea() const { return m_viewWidget; }

void ImageArea::connectView()
{
    connect(m_viewWidget, SIGNAL(shownRegionChanged(QRectF)), this, SIGNAL(shownRegionChanged(QRectF)));
    connect(m_viewWidget, SIGNAL(zoomChanged(float)), this, SIGNAL(zoomChanged(float)));
    connect(m_viewWidget, SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)), this,
            SIGNAL(zoomModeChanged(AbstractImageArea::ZoomMode)));
}

void ImageArea::createSpinner()
{
    m_spinner = new WaitingSpinnerWidget(this, true, true);
    m_spinner->setColor(SPINNER_COLOUR);
    m_spinner->setRevolutionsPerSecond(0.75);
    m_spinner->setInnerRadius(20);
    m_spinner->setLineLength(20);
    m_spinner->setLineWidth(4);
    // The family as fontconfig names the installed font.
    QFont font(QStringLiteral("Open Sans"), 14, 75);
    m_spinner->setFont(font);
    m_spinner->setFontColor(SPINNER_COLOUR);
    m_spinner->setText(tr("Applying Lumivant"));
    m_spinner->hide();

    // A photograph that cannot be opened says so where it would be shown.
    m_failure = new QLabel(this);
    m_failure->setObjectName(QStringLiteral("loadFailureLabel"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("QLabel { color: #e6e6e6; background: transparent; font-size: 14px; }"));
    m_failure->hide();
}

// The spinner follows the document's load at every turn: set, status change and view switch.
// A switch does not end a load, so a document still loading gets its spinner back over the new
// view (and the area stays closed to input until it is shown). No document hides it: with none
// followed, nothing would ever stop a spinner left from the previous one, and the area would
// stay disabled.
void ImageArea::showLoadState()
{
    const LmvImage::LoadStatus status = m_image ? m_image->loadStatus() : LmvImage::NOT_LOADED;
    if (!m_image || loadEnded(status)) {
        m_spinner->hide();
        m_spinner->stop();
    } else {
        m_spinner->show();
        m_spinner->start();
    }
    if (m_image && status == LmvImage::LOAD_FAILED) {
        const QString name = QFileInfo(m_image->filePath()).fileName();
        // The reason names the file by its path; the name above says which file already.
        const QString reason = lmv::reasonWithoutPath(m_image->filePath(), m_image->loadFailure());
        m_failure->setText(reason.isEmpty() ? tr("\"%1\" could not be opened.").arg(name)
                                            : tr("\"%1\" could not be opened:\n%2").arg(name, reason));
        m_failure->setGeometry(rect().adjusted(20, 20, -20, -20));
        m_failure->show();
        m_failure->raise();
    } else {
        m_failure->hide();
    }
}

void ImageArea::loadStatusChanged(LmvImage::LoadStatus)
{
    showLoadState();
}

void ImageArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_failure)
        m_failure->setGeometry(rect().adjusted(20, 20, -20, -20));
}

void ImageArea::setLmvImage(SharedLmvImage image)
{
    if (m_image)
        disconnect(m_statusConnection);
    m_image = image;
    showLoadState();
    if (image) {
        m_statusConnection = connect(image.data(), &LmvImage::requestLoadStatusChange, this,
                                     &ImageArea::loadStatusChanged);
    }
    m_view->setLmvImage(image);
}

void ImageArea::setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping)
{
    m_showWhitesClipping = bShowWhitesClipping;
    m_showBlacksClipping = bShowBlacksClipping;
    m_view->setWhitesBlacksClipping(bShowWhitesClipping, bShowBlacksClipping);
}

void ImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget)
{
    m_overlayTarget = overlayTarget;
    m_view->setOverlayTarget(overlayTarget);
}

void ImageArea::addSFBLayer()
{
    m_view->addSFBLayer();
    m_sfbLayerWanted = true;
}

void ImageArea::removeSFBLayer()
{
    m_view->removeSFBLayer();
    m_sfbLayerWanted = false;
}

void ImageArea::addFDLayer()
{
    m_view->addFDLayer();
    m_fdLayerWanted = true;
}

void ImageArea::removeFDLayer()
{
    m_view->removeFDLayer();
    m_fdLayerWanted = false;
}

void ImageArea::addImagePointSelectionLayer(ImagePointSelectionModel* model)
{
    m_pointSelectionModel = model;
    m_view->addImagePointSelectionLayer(model);
    m_pointSelectionLayerWanted = true;
}

void ImageArea::removeImagePointSelectionLayer()
{
    m_view->removeImagePointSelectionLayer();
    m_pointSelectionLayerWanted = false;
}

double ImageArea::sliderPosition() const
{
    return displayMode() == PreviewSlider ? m_view->sliderPosition() : -1.0;
}

void ImageArea::setSliderPosition(double pos)
{
    if (displayMode() == PreviewSlider)
        m_view->setSliderPosition(pos);
}

void ImageArea::setViewMode(ImageArea::ViewMode mode)
{
    // Grid is a page mode of the main window: taking it would leave the area without a view.
    if (mode == m_viewMode || (mode != Single && mode != Double))
        return;
    const QRectF region = m_view->shownRegion();
    const ZoomMode previousZoomMode = m_view->zoomMode();
    const float previousZoom = m_view->zoom();
    m_viewMode = mode;

    delete layout();
    const QObjectList children = this->children();
    for (QObject* child : children)
        delete child;
    m_spinner = nullptr;
    m_failure = nullptr;

    if (mode == Single) {
        auto* view = new SingleImageArea(this);
        m_view = view;
        m_viewWidget = view;
    } else {
        auto* view = new DoubleImageArea(this);
        m_view = view;
        m_viewWidget = view;
    }
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_viewWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    createSpinner();
    // Deleting the old view took the old spinner, and with it the parent's disabled state.
    setEnabled(true);

    m_view->setLmvImage(m_image);
    showLoadState();
    m_view->setWhitesBlacksClipping(m_showWhitesClipping, m_showBlacksClipping);
    m_view->setOverlayTarget(m_overlayTarget);
    if (m_sfbLayerWanted)
        m_view->addSFBLayer();
    if (m_fdLayerWanted)
        m_view->addFDLayer();
    if (m_pointSelectionLayerWanted)
        m_view->addImagePointSelectionLayer(m_pointSelectionModel.data());
    connectView();

    if (previousZoomMode != Scaling)
        return;
    QTimer::singleShot(0, this, [this, region, previousZoom] {
        m_view->setZoom(previousZoom, QPoint());
        ImageModel* model = m_view->imageModel();
        if (!model)
            return;
        const QPointF centre(region.x() + region.width() * 0.5, region.y() + region.height() * 0.5);
        m_view->setCenterOn(model->viewTransform().inverted().map(centre));
    });
}
