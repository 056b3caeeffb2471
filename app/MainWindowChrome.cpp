// The window's frame: tool bars and the floating strength control, the zoom read-out, the clipping
// display, the home screen, the quick-correction buttons, crop mode, background balancing with its
// progress, the space bar, face detection and the parameter export.
#include "MainWindow.h"

#include "ApiExport.h"
#include "AppStateManager.h"
#include "Environment.h"
#include "FloatingWidget.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "MainWindowForm.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "QLMVParams.h"
#include "SmallWidgets.h"
#include "waitingspinnerwidget.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>
#include <memory>

// Keeps the widgets around the image in step with the window's state and stores the user's choices
// in QSettings. Tool bar, zoom, crop and quick-correction handlers change the form directly and
// ask activeImageArea() for the area to act on, which may be null. setupHomeScreen has to run
// before setHomeScreenVisibility and before mouse presses reach eventFilter, because both use the
// spinner it creates. Background balancing starts in onJobPostprocessingAction, and the image
// loader's count of pending images then drives the progress text until the display ends itself.
void MainWindow::wireChrome()
{
    connect(m_ui->cropWidget, &CropWidget::requestCropModeChange,
            [this](bool enabled, bool userTriggered) { onCropModeChange(enabled, userTriggered); });
    connect(m_ui->actionShow_Face_Detection, &QAction::triggered, this,
            [](bool checked) { AppStateManager::instance()->setFaceDetectionOn(checked); });
    // Mirrors the state back into the menu item. setChecked does not emit triggered, so this
    // cannot call setFaceDetectionOn again and start a loop.
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this, [this]() {
        m_ui->actionShow_Face_Detection->setChecked(AppStateManager::instance()->faceDetectionOn());
    });
    connect(m_ui->actionExport_To_API, &QAction::triggered, [this]() { onExportToAPI(this); });
}

void MainWindow::installSpaceBarFilter()
{
    auto* filter = new SpaceBarFilter(this);
    // Installed on the application and not on one widget, so the space bar works whichever widget
    // has the focus.
    qApp->installEventFilter(filter);
    // The area is looked up when the key arrives, not when the signal is wired, because the active
    // area changes as the user moves about. With no area the key does nothing here.
    connect(filter, &SpaceBarFilter::spacePressed, [this]() {
        if (ImageArea* area = activeImageArea())
            area->setDisplayMode(AbstractImageArea::OriginalImageOnly);
    });
    connect(filter, &SpaceBarFilter::spaceReleased, [this]() {
        if (ImageArea* area = activeImageArea())
            area->setDisplayMode(AbstractImageArea::PreviewSlider);
    });
}

// Tool bars

void MainWindow::on_leftToolBarToggled(bool checked)
{
    qDebug() << "void MainWindow::on_leftToolBarToggled(bool)" << checked;
    m_ui->left_toolbar->setVisible(checked);
    m_ui->leftToolBarToggle->setChecked(checked);  // keys toggle too: the button stays in step
    m_ui->leftToolBarToggle->setArrowType(checked ? Qt::LeftArrow : Qt::RightArrow);
    // Uses the same key that restoreToolBarToggleStates reads, so a renamed key must change in
    // both places. The same holds for rightToolBar below.
    QSettings().setValue(QStringLiteral("leftToolBar"), checked);
}

void MainWindow::on_rightToolBarToggled(bool checked)
{
    qDebug() << "void MainWindow::on_rightToolBarToggled(bool)" << checked;
    // Placed before it is shown, so the control does not appear for a moment at a position from an
    // earlier window size.
    positionFloatingStrengthWidget();
    if (!checked)
        m_floatingStrenghtWidget->raise();
    m_floatingStrenghtWidget->setVisible(!checked);
    m_ui->right_toolbar->setVisible(checked);
    m_ui->rightToolBarToggle->setChecked(checked);
    m_ui->rightToolBarToggle->setArrowType(checked ? Qt::RightArrow : Qt::LeftArrow);
    QSettings().setValue(QStringLiteral("rightToolBar"), checked);
}

void MainWindow::restoreToolBarToggleStates()
{
    QSettings settings;
    const bool left = lmv::readFlag(settings, QStringLiteral("leftToolBar"), true);
    const bool right = lmv::readFlag(settings, QStringLiteral("rightToolBar"), true);
    m_ui->left_toolbar->setVisible(left);
    m_ui->leftToolBarToggle->setChecked(left);
    m_ui->right_toolbar->setVisible(right);
    m_ui->rightToolBarToggle->setChecked(right);
    // The restored states alone do not place the control. Its visibility is the opposite of the
    // right bar's, as in on_rightToolBarToggled.
    positionFloatingStrengthWidget();
    m_floatingStrenghtWidget->setVisible(!right);
    m_floatingStrenghtWidget->raise();
}

void MainWindow::positionFloatingStrengthWidget()
{
    // Directly below the top tool bar, which itself sits below the menu bar when there is one.
    const int below = m_ui->top_toolbar->mapTo(this, QPoint(0, m_ui->top_toolbar->height())).y();
    // Sets the control flush with the right edge: in a window 1200 wide, a control 200 wide starts
    // at x = 1000. Its height plays no part.
    m_floatingStrenghtWidget->move(width() - m_floatingStrenghtWidget->width(), below);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // The base class goes first so that QMainWindow handles the new size before the tool bar's
    // position is measured. No layout moves the control, so each resize has to.
    QMainWindow::resizeEvent(event);
    positionFloatingStrengthWidget();
}

// Zoom

void MainWindow::activeImageAreaChanged(int, ImageArea* current, ImageArea* previous)
{
    // The old area must be cut off first, or a zoom change in an area that is no longer active
    // would overwrite the read-out.
    if (previous)
        disconnect(previous, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged);
    // UniqueConnection keeps a repeated call with the same area from connecting twice. It works
    // for member function pointers but not for lambdas, so the slot has to stay a named method.
    if (current)
        connect(current, &ImageArea::zoomChanged, this, &MainWindow::on_activeImageArea_zoomChanged,
                Qt::UniqueConnection);
    // zoomChanged reports later changes only, so the read-out is filled at once with the zoom the
    // active area already has.
    if (ImageArea* active = activeImageArea())
        on_activeImageArea_zoomChanged(active->zoom());
    // Passed on even when null, so the crop overlay lets go of the previous area, whereas the
    // navigator hears of real areas only.
    m_ui->cropWidget->setOverlayTarget(current);
    if (current)
        m_ui->navigator->activeImageAreaChanged(current, previous);
    updateQuickCorrectButtonVisibility();
}

void MainWindow::on_activeImageArea_zoomChanged(float zoom)
{
    // The zoom arrives in single precision: 0.01 is a hair below it, which must still read 1%.
    const int percent = int(std::floor(double(zoom) * m_devicePixelRatio * 100.0 + 1e-4));
    const QString text = QStringLiteral("%1%").arg(percent);
    m_ui->zoomLabel->setText(text);
    m_ui->zoomIcon->setText(text);
    // Without the blocker, listeners to the slider would take this rounded percentage for a move
    // by the user. The block lasts until the method returns.
    const QSignalBlocker block(m_ui->zoomSlider);
    m_ui->zoomSlider->setValue(percent);
}

void MainWindow::toggleZoomControls(bool enabled)
{
    for (QAction* action : m_zoomControls)
        action->setEnabled(enabled);
}

void MainWindow::on_histogramClippingChanged(bool whites, bool blacks)
{
    // Reaches the areas the grid holds at this moment. The two settings below keep the choice
    // beyond them.
    for (ImageArea* area : m_ui->pageGridView->imageAreas())
        area->setWhitesBlacksClipping(whites, blacks);
    QSettings settings;
    settings.setValue(QStringLiteral("ShowBlacksClipping"), blacks);
    settings.setValue(QStringLiteral("ShowWhitesClipping"), whites);
}

// Home screen

void MainWindow::setupHomeScreen()
{
    // A language without a picture of its own gives a null pixmap. Scaling is then skipped and the
    // item stays empty.
    QPixmap drop(QStringLiteral(":/Style/Images/drop-image_%1.png").arg(Environment::languageIsoCode()));
    drop.setDevicePixelRatio(m_devicePixelRatio);
    // Treats the pictures as drawn for a ratio of 2: one 800 pixels wide keeps all 800 at that
    // ratio and is cut to 400 at a ratio of 1.
    const double half = m_devicePixelRatio / 2.0;
    if (!drop.isNull())
        drop = drop.scaled(int(drop.width() * half), int(drop.height() * half), Qt::IgnoreAspectRatio,
                           Qt::FastTransformation);
    m_homescreenItemDrop = new QGraphicsPixmapItem(drop);
    m_fileLoadingSpinner = new WaitingSpinnerWidget(m_ui->homeScreen, true, true);
    m_fileLoadingSpinner->setColor(QColor(70, 210, 242, 255));
    m_fileLoadingSpinner->setRevolutionsPerSecond(0.75);
    m_fileLoadingSpinner->setInnerRadius(20);
    m_fileLoadingSpinner->setLineLength(20);
    m_fileLoadingSpinner->setLineWidth(4);
    m_fileLoadingSpinner->hide();
    // Given the view as parent because QGraphicsView::setScene does not take ownership, so the
    // scene is deleted together with the view.
    auto* scene = new QGraphicsScene(m_ui->homeScreen);
    scene->addItem(m_homescreenItemDrop);
    // The drop picture's words are light for the photo views' dark ground; on the view's own
    // white they could not be read.
    m_ui->homeScreen->setBackgroundBrush(QColor(27, 27, 27));
    m_ui->homeScreen->setScene(scene);
    m_ui->homeScreen->setAcceptDrops(false);  // files dropped on it reach the window
}

void MainWindow::setHomeScreenVisibility(bool visible, bool showDrop, bool showLoader)
{
    QGraphicsScene* scene = m_ui->homeScreen->scene();
    // Taken out first in all cases and put back only when wanted, so repeated calls cannot add it
    // twice. removeItem does not delete the item.
    if (m_homescreenItemDrop->scene())
        m_homescreenItemDrop->scene()->removeItem(m_homescreenItemDrop);
    if (showDrop && scene)
        scene->addItem(m_homescreenItemDrop);
    // The spinner is more than decoration: while it turns, eventFilter ignores presses on the home
    // screen, so no open dialog starts during loading.
    if (showLoader) {
        m_fileLoadingSpinner->show();
        m_fileLoadingSpinner->start();
    } else {
        m_fileLoadingSpinner->hide();
        m_fileLoadingSpinner->stop();
    }
    // isHidden looks at the widget's own state. isVisible would also be false while the window
    // itself is not yet shown, and the comparison below would then see a change where there is
    // none.
    const bool wasShown = !m_ui->homeScreen->isHidden();
    m_ui->homeScreen->setVisible(visible);
    m_ui->pageGridView->setVisible(!visible);
    // The focus moves only on a real switch, so a call that merely changes the picture or the
    // spinner does not take it from another widget.
    if (wasShown != visible) {
        if (visible)
            m_ui->homeScreen->setFocus();
        else
            m_ui->pageGridView->setFocus();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A view's presses reach its viewport, so the filter sits on both.
    if (m_ui && (watched == m_ui->homeScreen || watched == m_ui->homeScreen->viewport()) &&
        event->type() == QEvent::MouseButtonPress && !m_fileLoadingSpinner->isSpinning()) {
        // Both casts rest on the test above: watched is one of two known widgets and the type is a
        // mouse press. No button is checked, so a right click opens files too.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->rect().contains(static_cast<QMouseEvent*>(event)->pos())) {
            on_actionOpen_triggered();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Quick-correction buttons

void MainWindow::updateQuickCorrectButtonVisibility()
{
    PageGridView* grid = m_ui->pageGridView;
    // Three outcomes: without the option the buttons and their widget are off, with the toggle
    // checked all items show theirs, and otherwise only the active item does. In that last case
    // all are hidden first, since the opposite order would hide the active item's as well.
    if (m_options->hasQuickCorrectButtons) {
        m_ui->quickCorrectWidget->setEnabled(true);
        m_ui->quickCorrectWidget->show();
        if (m_ui->toggleQuickCorrectButton->isChecked()) {
            grid->setVisibleAllQuickCorrectButtons(true, false);
        } else {
            grid->setVisibleAllQuickCorrectButtons(false, true);
            grid->setVisibleActiveItemQuickCorrectButtons(true, false);
        }
    } else {
        grid->setVisibleAllQuickCorrectButtons(false, false);
        m_ui->quickCorrectWidget->setEnabled(false);
        m_ui->quickCorrectWidget->hide();
    }
}

void MainWindow::on_toggleQuickCorrectButton_toggled(bool checked)
{
    QSettings().setValue(QStringLiteral("ShowAllQuickCorrect"), checked);
    updateQuickCorrectButtonVisibility();
}

void MainWindow::removeExtendedViewControls()
{
    for (int column = 0; column < 4; ++column) {
        QLayoutItem* item = m_ui->actionButtonsGridLayout->itemAtPosition(1, column);
        if (!item || !item->widget())
            continue;
        // Hiding a button leaves its actions alive, and their shortcuts would still fire.
        // Disabling the actions stops those too.
        for (QAction* action : item->widget()->actions())
            action->setEnabled(false);
        item->widget()->hide();
    }
    // removeAction takes the entry out of the menu without deleting the action, so
    // onCropModeChange can still use actionSixUpView.
    m_ui->menuView->removeAction(m_ui->actionSixUpView);
    m_ui->menuFile->removeAction(m_ui->actionSaveAndClose);
}

// Crop mode

void MainWindow::onCropModeChange(bool enabled, bool userTriggered)
{
    QSettings settings;
    ImageArea* area = activeImageArea();
    if (enabled) {
        // Must come before the click on singleViewButton below, so that the mode stored is the one
        // the user was in. Crop mode entered by the program leaves the stored mode alone.
        if (userTriggered)
            settings.setValue(QStringLiteral("LastViewModeBeforeCropping"),
                              lmv::readEnum(settings, QStringLiteral("ViewMode"), 0, 0, 2, -1));
        m_ui->zoomToFillButton->setChecked(false);
        if (area)
            area->setZoomMode(AbstractImageArea::Fit);
        // Clicked before the buttons are disabled further down, as click() does nothing on a
        // disabled button. The switch can change the active area, so it is fetched again
        // afterwards.
        m_ui->singleViewButton->click();
        if ((area = activeImageArea()))
            area->setDisplayMode(AbstractImageArea::EditedImageOnly);
    } else {
        // Only a stored mode of 2 leads back to the n-up view. After 0 or 1 the window stays in
        // the view it has.
        if (userTriggered && lmv::readEnum(settings, QStringLiteral("LastViewModeBeforeCropping"), 0, 0, 2, -1) == 2) {
            // Entering crop mode disabled this button, and the general re-enabling comes later, so
            // without this line the click would be ignored.
            m_ui->nUpViewButton->setEnabled(true);
            m_ui->nUpViewButton->click();
        }
        if ((area = activeImageArea()))
            area->setDisplayMode(AbstractImageArea::PreviewSlider);
    }
    const bool free = !enabled;
    toggleZoomControls(free);
    // The element type is spelled out because the widgets have different classes, from which the
    // loop could not deduce a common one. The actions below share one type and need no such help.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->zoomSlider, m_ui->zoomIcon, m_ui->singleViewButton, m_ui->doubleViewButton, m_ui->nUpViewButton,
             m_ui->viewResetButton, m_ui->zoomInButton, m_ui->zoomOutButton, m_ui->zoomToFillButton,
             m_ui->clippingWarningButton})
        w->setEnabled(free);
    for (QAction* a : {m_ui->actionDualView, m_ui->actionSingleView, m_ui->actionSixUpView})
        a->setEnabled(free);
    // Called with opposite values: while cropping, face selection is off and face addition is
    // suspended.
    m_ui->faceSelectionWidget->toggleFaceSelectionEnabled(free);
    m_ui->faceSelectionWidget->setSuspendFaceAddition(enabled);
}

// Background balancing

void MainWindow::onJobPostprocessingAction(int action)
{
    QLMVParams fresh(4);
    m_ui->jobPostprocessingWidget->fillParams(&fresh);
    // Handed over before the switch, so the widget's settings reach the file manager even when the
    // action then finds no colour to work with. The "all" cases pass an empty image list, the
    // "current" cases a list of one.
    m_fileManager->setJobBGMaskParam(&fresh);
    switch (action) {
    case JobPostprocessingWidget::syncAllToCurrent: {
        unsigned int rgb = 0;
        // Without a current image or a detected background neither the balancing nor its progress
        // display starts.
        if (m_currentImage && m_currentImage->getDetectorBG(&rgb)) {
            initLongProgressIndication();
            m_fileManager->synchronizePostprocessingBG(true, rgb, {}, m_fileManager->jobBGMaskParam(), false);
        }
        break;
    }
    case JobPostprocessingWidget::syncAllToAverage: {
        // Zero means that there is no average to use, so nothing is started.
        const uint colour = m_fileManager->initialBG(1.0);
        if (colour != 0) {
            // Started before the balancing, so that the loader's first count changes already find
            // a listener.
            initLongProgressIndication();
            m_fileManager->synchronizePostprocessingBG(true, colour, {}, &fresh, false);
        }
        break;
    }
    case JobPostprocessingWidget::unsyncAll:
        m_fileManager->synchronizePostprocessingBG(false, 0, {}, &fresh, false);
        break;
    case JobPostprocessingWidget::syncCurrent:
        if (m_fileManager->hasBG())
            m_fileManager->synchronizePostprocessingBG(true, m_fileManager->lastBG(), {m_fileManager->currentImage()},
                                                       &fresh, true);
        break;
    case JobPostprocessingWidget::unsyncCurrent:
        if (SharedLmvImage image = m_fileManager->currentImage())
            m_fileManager->synchronizePostprocessingBG(false, 0, {image}, &fresh, false);
        break;
    default:
        break;  // synchronising to a chosen colour is not offered
    }
}

void MainWindow::initLongProgressIndication()
{
    m_ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("0%"));
    m_ui->jobPostprocessingWidget->readParams(nullptr);
    // Deleting the old guard also drops its connection, so an earlier display cannot write to the
    // label any more. With none running the pointer is null and the delete does nothing.
    delete m_longProgressGuard;  // one display at a time
    auto* guard = new QObject(this);
    m_longProgressGuard = guard;
    // deleteLater acts only when control returns to the event loop, so counts already queued can
    // still arrive. They see this flag and leave the cleared label alone. It is shared because the
    // lambda's captured copies are const.
    auto ended = std::make_shared<bool>(false);
    connect(
        m_imageLoader, &ImageLoader::lowResApplicationCountChanged, guard,
        [this, guard, ended](int pending) {
            if (*ended)
                return;
            // Read anew on each count, as the list may change meanwhile. With 20 images and 15
            // pending the share is 100 * 5 / 20 = 25%, and an empty list skips the division.
            const int n = m_fileManager->images().size();
            const double share = n > 0 ? 100.0 * (n - pending) / n : 0.0;
            const int percent = int(share);
            if (percent >= 1 && percent <= 99)
                m_ui->progressLabel->setText(tr("Syncing: ") + QStringLiteral("%1%").arg(percent));
            else
                m_ui->progressLabel->clear();
            // Ends when fewer than a tenth are pending: of 20 images, 2 pending still shows 90%,
            // while 1 pending clears the label and finishes. With 5 images the limit is 0.5, so
            // none may be left.
            if (pending < float(n) * 0.1f) {
                m_ui->progressLabel->clear();
                *ended = true;
                guard->deleteLater();
            }
        },
        Qt::QueuedConnection);
}

// Forwards both counts unchecked, so a total of zero reaches updateProgressIndicator as it is.
void MainWindow::on_applyProgress(int done, int total) { updateProgressIndicator(done, total); }
