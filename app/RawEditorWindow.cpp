/*
 * Runs the raw editor by passing each image through two paths that meet in the raw panel. The file
 * manager announces a page, which is loaded and shown through a chain of futures, one page after
 * the other; it also announces the current index, which makes the image editable once its edited
 * version is loaded. An edit in the panel becomes a fresh raw record on the current image, and the
 * image's own signals then refresh controls and histogram. Between two choices there is no current
 * image, and the handlers return early. Closing sends out the map of copies once and schedules the
 * window's deletion.
 */
#include "RawEditorWindow.h"

#include "Continuation.h"
#include "ImageArea.h"
#include "ImageLoader.h"
#include "OpenFileManager.h"
#include "PageItemWidget.h"
#include "QLMVPlatform.h"
#include "RawEditorWindowForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>

#include <string>

namespace {
// A whole copy of a record, or the defaults when there is none.
QSharedPointer<LMVRAWParams> recordOf(const SharedLmvImage& image)
{
    // Copying keeps callers from changing a record that the image, or the shared defaults, still
    // hold.
    const QSharedPointer<LMVRAWParams> own = image ? image->rawParams() : QSharedPointer<LMVRAWParams>();
    return QSharedPointer<LMVRAWParams>::create(own ? *own : *LMV::DEFAULT_RAW_PARAMS);
}
}  // namespace

// The display chain starts as a finished future, so the first page has something to follow and
// needs no special case.
RawEditorWindow::RawEditorWindow(QWidget* parent)
    : QMainWindow(parent),
      ui(new Ui_RawEditorWindow),
      m_fileManager(new OpenFileManager(this, 1)),
      m_loader(new ImageLoader(false, this)),
      m_displayChain(cont::finished())
{
    // Qt needs the type registered by name to carry the map through a queued connection.
    qRegisterMetaType<RawEditorCopies>("RawEditorCopies");
    setWindowFlags(Qt::Dialog);
    ui->setupUi(this);
    setupShortcuts();
    ui->pageGridView->setVisibleAllQuickCorrectButtons(false, false);

    OpenFileManager* files = m_fileManager;
    OpenFileBrowserWidget* browser = ui->openFileBrowser;
    connect(files, &OpenFileManager::openFilesChanged, browser, &OpenFileBrowserWidget::setOpenFiles);
    connect(files, &OpenFileManager::currentFileIndexChanged, browser,
            [browser](int index) { browser->setCurrentFileIndex(index); });
    connect(browser, &OpenFileBrowserWidget::requestSetCurrentFileIndex, files, &OpenFileManager::setCurrentFileIndex);
    connect(browser, &OpenFileBrowserWidget::requestNextPage, files, &OpenFileManager::selectNextPage);
    connect(browser, &OpenFileBrowserWidget::requestPreviousPage, files, &OpenFileManager::selectPreviousPage);
    // Forgetting comes before the index change and setCurrentImage after it. In between,
    // m_currentImage is null, so a late edit from the panel cannot land on the image being left.
    connect(files, &OpenFileManager::currentFileWillChange, this, &RawEditorWindow::forgetCurrentImage);
    connect(files, &OpenFileManager::currentFileIndexChanged, this, &RawEditorWindow::setCurrentImage);
    connect(files, &OpenFileManager::currentPageChanged, this, &RawEditorWindow::displayPage);
    connect(ui->RawWidget, &RAWWidget::changed, this, &RawEditorWindow::updateCurrentImageRawSettings);
    connect(ui->histogram, &HistogramWidget::changed, this, [this](bool whites, bool blacks) {
        for (ImageArea* area : ui->pageGridView->imageAreas())
            area->setWhitesBlacksClipping(whites, blacks);
    });
    connect(ui->rightToolBarToggle, &QToolButton::toggled, this, &RawEditorWindow::toggleRightToolBar);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->openButton, &QPushButton::clicked, this, [this] {
        // Must be set before close(), which runs closeEvent at once and reads the flag there.
        m_confirmed = true;
        close();
    });
    connect(ui->syncTopButton, &QPushButton::clicked, files, &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(ui->syncButton, &QPushButton::clicked, files, &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(ui->actionSync, &QAction::triggered, files, &OpenFileManager::synchronizeCurrentRawSettingsForward);
    connect(files, &OpenFileManager::currentFileIndexChanged, this, &RawEditorWindow::updateSyncControls);
    ui->filmStripWidget->setFileManager(files);
}

RawEditorWindow::~RawEditorWindow()
{
    // Work in flight refers to the loader and the file manager: they go through the event loop.
    for (QObject* o : {static_cast<QObject*>(m_loader), static_cast<QObject*>(m_fileManager)}) {
        // Without a parent, the object is not deleted along with the window's children, and
        // deleteLater leaves it alive until the event loop takes it.
        o->setParent(nullptr);
        o->deleteLater();
    }
    delete ui;
}

// Each shortcut is an action whose reach depends on the widget it is added to. Plain Left and
// Right belong to the page view and its children, so sliders and number boxes elsewhere keep their
// arrow keys; the Shift variants work in the whole window.
void RawEditorWindow::setupShortcuts()
{
    OpenFileManager* files = m_fileManager;
    const auto add = [this](QWidget* owner, QKeySequence key, Qt::ShortcutContext context,
                            std::function<void()> effect) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(context);
        connect(action, &QAction::triggered, this, std::move(effect));
        owner->addAction(action);
    };
    add(this, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut, [this] { close(); });
    // Escape in an open drop-down of the window closes that list only (eventFilter).
    qApp->installEventFilter(this);
    add(this, QKeySequence(Qt::Key_Tab), Qt::WindowShortcut, [this] { toggleSidePanels(); });
    add(ui->pageGridView, QKeySequence(Qt::Key_Right), Qt::WidgetWithChildrenShortcut,
        [files] { files->selectNextFile(); });
    add(ui->pageGridView, QKeySequence(Qt::Key_Left), Qt::WidgetWithChildrenShortcut,
        [files] { files->selectPreviousFile(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Right), Qt::WindowShortcut, [files] { files->selectNextPage(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Left), Qt::WindowShortcut, [files] { files->selectPreviousPage(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Up), Qt::WindowShortcut, [files] { files->selectFirstPage(); });
    add(this, QKeySequence(Qt::SHIFT + Qt::Key_Down), Qt::WindowShortcut, [files] { files->selectLastPage(); });
}

void RawEditorWindow::setImages(QList<SharedLmvImage> images)
{
    setImages(images, images.isEmpty() ? SharedLmvImage() : images.first());
}

// Each copy gets a raw record of its own, so edits here never touch the originals' records. An
// original without a record gives a copy without one, and the first edit then starts from the
// defaults.
void RawEditorWindow::setImages(QList<SharedLmvImage> images, SharedLmvImage selected)
{
    m_copies.clear();
    QList<SharedLmvImage> copies;
    for (const SharedLmvImage& original : images) {
        // With deleteLater as deleter, dropping the last reference inside one of the image's own
        // signals does not destroy it in the middle of that signal.
        SharedLmvImage copy(new LmvImage(original->filePath(), nullptr), &QObject::deleteLater);
        copy->setPreset(original->preset(), QStringLiteral("preset"), NONE);
        if (const QSharedPointer<LMVRAWParams> raw = original->rawParams()) {
            auto own = QSharedPointer<LMVRAWParams>::create(*raw);
            own->bPreview = true;
            copy->setCorrectionParamsRaw(own);
        }
        copies << copy;
        m_copies.insert(original, copy);
    }
    m_fileManager->removeAllImages();
    m_fileManager->addImages(copies, true);
    // The copies were added in the order of the originals, so the original's position also finds
    // its copy.
    if (selected)
        m_fileManager->setCurrentFileIndex(images.indexOf(selected));
}

// Queues the page behind the one before it, so two loads for display never overlap. Each call
// replaces m_displayChain with its own last step, which the next page then waits for.
void RawEditorWindow::displayPage(QList<SharedLmvImage> page)
{
    if (page.isEmpty())
        return;
    const SharedLmvImage image = page.first();
    // Settled, not finished: a cancelled display load must not stop every later page.
    const QFuture<void> loaded = cont::whenSettled(this, m_displayChain, [this, image](const QFuture<void>&) {
        ui->pageGridView->displayImages({image}, 1, 1, ImageArea::Single);
        ui->pageGridView->setCurrentImage(image);
        image->setVisibilityStatus(LmvImage::VISIBLE);
        return m_loader->loadForDisplay(image);
    });
    // Runs only if the load finished. The status therefore becomes DISPLAYED after the pixels are
    // there, and the view settings are applied to a filled cell.
    m_displayChain = cont::then(this, loaded, [this, image](const QFuture<void>&) {
        image->setVisibilityStatus(LmvImage::DISPLAYED);
        if (PageItemWidget* cell = ui->pageGridView->activeCell()) {
            if (ImageArea* area = cell->area()) {
                area->setDisplayMode(AbstractImageArea::OriginalImageOnly);
                area->setOverlayTarget(AbstractImageArea::OriginalImage);
                area->enableWheelEvents(false);
                area->setZoomMode(AbstractImageArea::Fit);
            }
        }
        updateRawWidget();
        // The previous image is hidden and released only now that its successor is on screen. The
        // comparison keeps an image that is shown again from being unloaded.
        if (m_displayedImage && m_displayedImage != image) {
            m_displayedImage->setVisibilityStatus(LmvImage::HIDDEN);
            m_loader->unloadLater(m_displayedImage);
        }
        m_displayedImage = image;
    });
}

// Serves both as the answer to a new index and as its own retry. While the image is not loaded, it
// waits for the next status change and then asks the file manager again, so a signal from an image
// chosen earlier still leads to the one that is current now.
void RawEditorWindow::setCurrentImage()
{
    const SharedLmvImage image = m_fileManager->currentImage();
    if (!image)
        return;
    if (image->loadStatus() == LmvImage::EDITED_LOADED) {
        disconnect(image.data(), &LmvImage::requestLoadStatusChange, this, &RawEditorWindow::setCurrentImage);
        m_currentImage = image;
        ui->pageGridView->setCurrentImage(image);
        connectCurrentImage(image);
    } else {
        // The unique connection keeps repeated attempts from stacking up, which would run this
        // slot several times per status change.
        connect(image.data(), &LmvImage::requestLoadStatusChange, this, &RawEditorWindow::setCurrentImage,
                Qt::UniqueConnection);
    }
}

void RawEditorWindow::connectCurrentImage(const SharedLmvImage& image)
{
    // The slot can run again for an image that is already connected. Old connections go first, or
    // each change would update the controls twice.
    if (!m_currentImageConnections.isEmpty()) {
        for (const QMetaObject::Connection& c : m_currentImageConnections)
            QObject::disconnect(c);
        m_currentImageConnections.clear();
        qDebug() << "RawEditorWindow::connectCurrentImage : Already connected";
    }
    m_currentImageConnections << connect(image.data(), &LmvImage::requestStateChange, this,
                                         [this](SharedLmvImageState state, LmvImage::StateProperties props) {
                                             // Only changes flagged RAW that bring a state reach
                                             // the panel; other edits leave its controls alone.
                                             if (props.testFlag(LmvImage::RAW) && state)
                                                 updateControls(state->rawParams);
                                         });
    updateControls(image->rawParams());
    // The captured pointer keeps the image alive for as long as this connection exists. It has to
    // be disconnected when the image is left, as forgetCurrentImage does, or the image would hold
    // itself in memory.
    m_currentImageConnections << connect(image.data(), &LmvImage::requestImageChange, this,
                                         [this, image](LmvImage::ImageTypes types) {
                                             if (image->loadStatus() == LmvImage::EDITED_LOADED &&
                                                 types.testFlag(LmvImage::EDITED_LOW_RES)) {
                                                 fillHistogram();
                                                 updateRawWidget();
                                             }
                                         });
    fillHistogram();
}

void RawEditorWindow::fillHistogram()
{
    if (m_currentImage)
        ui->histogram->fill(m_currentImage->platform(), true, nullptr);
}

void RawEditorWindow::forgetCurrentImage()
{
    if (!m_currentImage)
        return;
    for (const QMetaObject::Connection& c : m_currentImageConnections)
        QObject::disconnect(c);
    m_currentImageConnections.clear();
    m_currentImage.reset();
}

void RawEditorWindow::updateControls(QSharedPointer<LMVRAWParams> params) { ui->RawWidget->readParamsRaw(params); }

void RawEditorWindow::updateCurrentImageRawSettings()
{
    if (!m_currentImage)
        return;
    // Starting from a full copy keeps the fields the panel does not write. The preview flag is set
    // again because the copy may come from the defaults.
    const QSharedPointer<LMVRAWParams> record = recordOf(m_currentImage);
    record->bPreview = true;
    ui->RawWidget->fillParamsRaw(record);
    m_currentImage->setCorrectionParamsRaw(record);
}

void RawEditorWindow::updateRawWidget()
{
    if (!m_currentImage)
        return;
    bool isRaw = false;
    std::string camera, lens;
    int width = 0, height = 0;
    QLMVPlatform* platform = m_currentImage->platform();
    // Zero means success. Without a platform the status is -1, which takes the same path as a
    // failed query: the image counts as not raw.
    const int status = platform ? platform->getImageProperties(&isRaw, camera, lens, &width, &height) : -1;
    if (status != 0)
        isRaw = false;
    ui->RawWidget->setRawProperties(isRaw, QString::fromStdString(camera), QString::fromStdString(lens));
    ui->RawWidget->postApplyRaw(m_currentImage->rawParams());
}

void RawEditorWindow::updateSyncControls(int index)
{
    // Settings are passed forward, so the last image has nothing to pass them to. With five
    // images, indexes 0 to 3 enable the controls and 4 disables them; -1 and an empty list disable
    // them too.
    const bool on = index >= 0 && index < m_fileManager->images().size() - 1;
    ui->syncTopButton->setEnabled(on);
    ui->syncButton->setEnabled(on);
    ui->actionSync->setEnabled(on);
}

void RawEditorWindow::toggleRightToolBar(bool visible)
{
    ui->rightToolBar->setVisible(visible);
    ui->rightToolBarToggle->setArrowType(visible ? Qt::RightArrow : Qt::LeftArrow);
}

void RawEditorWindow::toggleSidePanels()
{
    // The panels return only when both are away. If just one is open, the key closes it, and the
    // next press opens both.
    const bool show = ui->rightToolBar->isHidden() && !ui->filmStripWidget->toggled();
    ui->rightToolBar->setVisible(show);
    ui->rightToolBarToggle->setArrowType(show ? Qt::RightArrow : Qt::LeftArrow);
    ui->filmStripWidget->toggle(show);
}

void RawEditorWindow::on_actionCopySettings_triggered()
{
    if (!m_currentImage || !m_currentImage->rawParams())
        return;
    ui->actionPasteSettings->setEnabled(true);
    // A snapshot, so later edits to the source image do not change what gets pasted.
    m_copiedRawParams = QSharedPointer<LMVRAWParams>::create(*m_currentImage->rawParams());
}

void RawEditorWindow::on_actionPasteSettings_triggered()
{
    if (!m_currentImage || !m_copiedRawParams)
        return;
    // Each paste hands over a new record, so images pasted from the same source can be edited
    // separately.
    m_currentImage->setCorrectionParamsRaw(QSharedPointer<LMVRAWParams>::create(*m_copiedRawParams));
}

bool RawEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A list closes itself on Escape but leaves the key to the shortcuts, and the window's
    // Escape would then drop every edit with the window: the key is claimed for the list.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The filter sits on the application and sees events of other windows too. Only a popup
        // whose parent widget belongs to this window is handled; the rest passes on.
        QWidget* popup = QApplication::activePopupWidget();
        if (popup && popup->parentWidget() && popup->parentWidget()->window() == this) {
            event->accept();
            if (auto* combo = qobject_cast<QComboBox*>(popup->parentWidget()))
                combo->hidePopup();
            else
                popup->close();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void RawEditorWindow::closeEvent(QCloseEvent* event)
{
    // A second close before the deletion comes (Escape after Cancel) announces nothing more.
    if (m_closed) {
        event->accept();
        return;
    }
    // Set before the signal, so a handler that closes the window again does not cause a second
    // announcement.
    m_closed = true;
    emit closed(m_confirmed ? m_copies : RawEditorCopies());
    QMainWindow::closeEvent(event);
    // Nobody else holds the window: once closed() is handled it goes, with its copies, loader
    // and file manager.
    if (event->isAccepted())
        deleteLater();
}
