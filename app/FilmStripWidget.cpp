/*
 * Keeps a horizontal list of thumbnails in step with the file manager's open images. A new image
 * list is turned into a fresh item model whose row numbers equal the image indexes and whose item
 * text is the path in native separators. That same path keys the pixmap cache, the marks and the
 * tool tips, so it must be spelled alike in all of them. Scrolling restarts a timer, whose timeout
 * passes the visible rows to the file manager. The thumbnail cache asks back through shouldProcess
 * and causes repaints and tool tip updates through its signals.
 */
#include "FilmStripWidget.h"

#include "FilmStripItemDelegate.h"
#include "FilmStripThumbsCache.h"
#include "FilmStripWidgetForm.h"
#include "OpenFileManager.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QDir>
#include <QPixmapCache>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>

namespace {

// Finds the first image whose path, converted to native separators, equals the given one, or null.
// Null entries in the list are skipped. The pointer is borrowed: it stays valid only while a
// shared pointer elsewhere holds the image.
LmvImage* documentOf(const QList<SharedLmvImage>& images, const QString& path)
{
    for (const SharedLmvImage& image : images)
        if (image && QDir::toNativeSeparators(image->filePath()) == path)
            return image.data();
    return nullptr;
}

}  // namespace

FilmStripWidget::FilmStripWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui_FilmStripWidget), m_cache(FilmStripThumbsCache::create()), m_rangeTimer(this)
{
    ui->setupUi(this);
    QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    connect(ui->filmStripToggle, &QToolButton::toggled, this, &FilmStripWidget::onFilmStripToggleChecked);
    connect(ui->nextButton, &QPushButton::clicked, this,
            [this] { ui->filmStrip->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    connect(ui->previousButton, &QPushButton::clicked, this,
            [this] { ui->filmStrip->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); });
    connect(bar, &QScrollBar::valueChanged, this, &FilmStripWidget::setNavigationsButtonsVisibility);
    connect(bar, &QScrollBar::rangeChanged, this, &FilmStripWidget::setNavigationsButtonsVisibility);
    // A finished thumbnail changes no model data, so the view would not repaint by itself.
    connect(m_cache.data(), &FilmStripThumbsCache::imageCached, ui->filmStrip->viewport(),
            QOverload<>::of(&QWidget::update));
    connect(m_cache.data(), &FilmStripThumbsCache::markChanged, this, &FilmStripWidget::updateToolTip);
    // The cache asks on the GUI thread (see FilmStripThumbsCache), so a direct answer.
    connect(m_cache.data(), &FilmStripThumbsCache::shouldProcess, this, &FilmStripWidget::shouldProcess);
    ui->filmStrip->setItemDelegate(new FilmStripItemDelegate(m_cache, this));
    setNavigationsButtonsVisibility();
    const bool shown = lmv::readFlag(QSettings(), QStringLiteral("filmStripBar"), true);
    ui->filmStripToggle->setChecked(shown);
    // Called directly as well, because setChecked emits toggled only on a change: a stored false
    // on the still unchecked button would otherwise leave the container visible and the arrow
    // wrong.
    onFilmStripToggleChecked(shown);
    setupKeyboardShortcut();
    // The limit is in kilobytes and holds for the whole process. A tile evicted to stay under it
    // is no longer found by shouldProcess, so it can be made again.
    QPixmapCache::setCacheLimit(PIXMAP_CACHE_KB);
}

FilmStripWidget::~FilmStripWidget()
{
    // The view lets go of the model before it is deleted. The form object only holds pointers; the
    // widgets themselves are children of this widget and go later, with the base class.
    ui->filmStrip->setModel(nullptr);
    delete m_model;
    delete ui;
}

// The shortcut flips the toggle button instead of the container, so that the arrow and the stored
// setting follow through the same slot as a click. An action's shortcut works only once the action
// is added to a widget.
void FilmStripWidget::setupKeyboardShortcut()
{
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(Qt::SHIFT + Qt::Key_Space));
    connect(action, &QAction::triggered, this, [this] { ui->filmStripToggle->setChecked(!ui->filmStripToggle->isChecked()); });
    addAction(action);
}

bool FilmStripWidget::toggled() const { return ui->filmStripToggle->isChecked(); }

void FilmStripWidget::toggle(bool checked) { ui->filmStripToggle->setChecked(checked); }

void FilmStripWidget::onFilmStripToggleChecked(bool checked)
{
    ui->filmStripContainer->setVisible(checked);
    ui->filmStripToggle->setArrowType(checked ? Qt::DownArrow : Qt::UpArrow);
    QSettings().setValue(QStringLiteral("filmStripBar"), checked);
}

// Runs on each change of the bar's value or range. A button is hidden when there is nothing left
// to scroll to on its side. The timer is restarted every time, so changes at 0, 300 and 600 ms
// lead to one report at 1600 ms.
void FilmStripWidget::setNavigationsButtonsVisibility()
{
    const QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    ui->previousButton->setVisible(bar->value() > 0);
    ui->nextButton->setVisible(bar->value() < bar->maximum());
    ui->nextButton->updateGeometry();
    m_rangeTimer.stop();
    m_rangeTimer.start(RANGE_DELAY_MS);
}

// Looks up the items under the top left and top right pixels. With 100 pixel cells and a list 500
// wide, three images give {0, -1}: the right edge lies past the last item. An empty list gives
// {-1, -1}.
QPair<int, int> FilmStripWidget::visibleRange() const
{
    const QModelIndex first = ui->filmStrip->indexAt(QPoint(0, 0));
    const QModelIndex last = ui->filmStrip->indexAt(QPoint(ui->filmStrip->width() - 1, 0));
    return {first.isValid() ? first.row() : -1, last.isValid() ? last.row() : -1};
}

void FilmStripWidget::reportRange()
{
    // The timer is a repeating one; stopping it here makes it fire once per settled scroll, and
    // also drops a pending report when this one was made directly.
    m_rangeTimer.stop();
    if (!m_fileManager)
        return;
    const QPair<int, int> range = visibleRange();
    m_fileManager->setFilmstripVisibleRange(range.first, range.second);
}

void FilmStripWidget::setFileManager(OpenFileManager* manager)
{
    m_fileManager = manager;
    connect(manager, &OpenFileManager::openImagesChanged, ui->filmStrip, [this](QList<SharedLmvImage> images) {
        auto* model = new QStandardItemModel(this);
        for (const SharedLmvImage& image : images) {
            // A null image still gets a row, with empty text, because row numbers are used as
            // image indexes.
            const QString path = QDir::toNativeSeparators(image ? image->filePath() : QString());
            auto* item = new QStandardItem(path);
            item->setEditable(false);
            model->appendRow(item);
            if (!image)
                continue;
            // Images that stay open appear in the next list too; the unique connection keeps them
            // from calling the slot twice.
            connect(image.data(), &LmvImage::requestLoadStatusChange, this, &FilmStripWidget::onLoadStatusChanged,
                    Qt::UniqueConnection);
            connect(image.data(), &LmvImage::requestThumbChanged, this, &FilmStripWidget::onThumbUpdated,
                    Qt::UniqueConnection);
        }
        // The old model is deleted only after the view and m_model have moved to the new one, so
        // neither ever points to a deleted model.
        QStandardItemModel* previous = m_model;
        ui->filmStrip->setModel(model);
        m_model = model;
        delete previous;
        // The new items have no tool tips yet, while the cache may still hold marks for their
        // paths from before.
        for (int row = 0; row < model->rowCount(); ++row)
            updateToolTip(model->item(row)->text());
        reportRange();
    });
    connect(manager, &OpenFileManager::currentFileIndexChanged, ui->filmStrip, [this](int index) {
        // The current index may be announced before the first image list, when there is no model.
        if (m_model)
            ui->filmStrip->setCurrentIndex(m_model->index(index, 0));
    });
    connect(manager, &OpenFileManager::nextFileSelected, this, &FilmStripWidget::centerScrollList);
    connect(manager, &OpenFileManager::previousFileSelected, this, &FilmStripWidget::centerScrollList);
    connect(ui->filmStrip, &QListView::clicked, manager,
            [manager](const QModelIndex& index) { manager->setCurrentFileIndex(index.row()); });
    connect(&m_rangeTimer, &QTimer::timeout, manager, [this] { reportRange(); });
    m_cache->setFileManager(manager);
}

// The list scrolls per item, so the bar's value is the number of the leftmost item. For index 20
// and a page of 7 the value becomes 20 - 3 = 17. The bar clamps results below zero or past its
// end.
void FilmStripWidget::centerScrollList(int index)
{
    QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    bar->setValue(index - bar->pageStep() / 2);
}

// A last row of -1 means that the items end before the right edge, so there is no upper bound:
// with {4, -1} row 9 counts as visible and row 3 does not.
bool FilmStripWidget::isIndexVisible(int index)
{
    const QPair<int, int> range = visibleRange();
    if (index < range.first)
        return false;
    return range.second == -1 || index <= range.second;
}

// Answers the cache's question whether a thumbnail is still worth making: the item may have been
// scrolled away, or its tile cached, since the task was posted. The path must already be in native
// separators, as it is the cache key.
bool FilmStripWidget::shouldProcess(QString filePath, int index)
{
    if (!isIndexVisible(index))
        return false;
    QPixmap pixmap;
    return !QPixmapCache::find(filePath, &pixmap);
}

void FilmStripWidget::onThumbUpdated(QString filePath)
{
    m_cache->renderingCached(QDir::toNativeSeparators(filePath));
    ui->filmStrip->viewport()->update();
}

void FilmStripWidget::onLoadStatusChanged(LmvImage::LoadStatus status)
{
    // sender() is set only while a signal is being delivered, so a plain call of this slot does
    // nothing.
    auto* image = qobject_cast<LmvImage*>(sender());
    if (!image || status != LmvImage::LOAD_FAILED || !FilmStripThumbsCache::cannotBeOpened(*image))
        return;
    // The file's first part may have made a thumbnail (a cut-off JPEG): the tile says it is broken.
    m_cache->showCannotBeOpened(QDir::toNativeSeparators(image->filePath()));
}

// Rebuilds the tip from the file name and the current mark, then sets it on every row with this
// path, duplicates included. The tip is rich text, so file names and reasons are escaped: a name
// like a<b.jpg would otherwise be read as markup.
void FilmStripWidget::updateToolTip(const QString& path)
{
    if (!m_model)
        return;
    QString tip = QStringLiteral("<p>%1</p>").arg(path.split(QDir::separator()).last().toHtmlEscaped());
    switch (m_cache->mark(path)) {
    case FilmStripThumbsCache::Mark::NotCorrectedYet:
        tip += QStringLiteral("<p>%1</p>").arg(tr("The mark in the corner: not corrected yet. This is the picture in the "
                                                 "file; the corrected one takes its place once the photo is loaded."));
        break;
    case FilmStripThumbsCache::Mark::CannotBeOpened: {
        const LmvImage* image = m_fileManager ? documentOf(m_fileManager->images(), path) : nullptr;
        // The open document's own failure takes precedence; without one, the reason found by the
        // thumbnail reader is used, which may be empty.
        const QString reason = image && FilmStripThumbsCache::cannotBeOpened(*image) ? image->loadFailure()
                                                                                       : m_cache->reason(path);
        tip += QStringLiteral("<p>%1</p>")
                   .arg(reason.isEmpty() ? tr("The mark: this photo cannot be opened.")
                                         : tr("The mark: this photo cannot be opened: %1").arg(reason.toHtmlEscaped()));
        break;
    }
    case FilmStripThumbsCache::Mark::None:
        break;
    }
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (QStandardItem* item = m_model->item(row); item->text() == path)
            item->setData(tip, Qt::ToolTipRole);
}
