#include "FilmStripWidget.h"

#include "FilmStripItemDelegate.h"
#include "FilmStripThumbsCache.h"
#include "FilmStripWidgetForm.h"
#include "OpenFileManager.h"

#include <QAction>
#include <QDir>
#include <QPixmapCache>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>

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
    connect(m_cache.data(), &FilmStripThumbsCache::imageCached, ui->filmStrip->viewport(),
            QOverload<>::of(&QWidget::update));
    // The cache asks on the GUI thread (see FilmStripThumbsCache), so a direct answer.
    connect(m_cache.data(), &FilmStripThumbsCache::shouldProcess, this, &FilmStripWidget::shouldProcess);
    ui->filmStrip->setItemDelegate(new FilmStripItemDelegate(m_cache, this));
    setNavigationsButtonsVisibility();
    const bool shown = QSettings().value(QStringLiteral("filmStripBar"), true).toBool();
    ui->filmStripToggle->setChecked(shown);
    onFilmStripToggleChecked(shown);
    setupKeyboardShortcut();
    QPixmapCache::setCacheLimit(PIXMAP_CACHE_KB);
}

FilmStripWidget::~FilmStripWidget()
{
    ui->filmStrip->setModel(nullptr);
    delete m_model;
    delete ui;
}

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

void FilmStripWidget::setNavigationsButtonsVisibility()
{
    const QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    ui->previousButton->setVisible(bar->value() > 0);
    ui->nextButton->setVisible(bar->value() < bar->maximum());
    ui->nextButton->updateGeometry();
    m_rangeTimer.stop();
    m_rangeTimer.start(RANGE_DELAY_MS);
}

QPair<int, int> FilmStripWidget::visibleRange() const
{
    const QModelIndex first = ui->filmStrip->indexAt(QPoint(0, 0));
    const QModelIndex last = ui->filmStrip->indexAt(QPoint(ui->filmStrip->width() - 1, 0));
    return {first.isValid() ? first.row() : -1, last.isValid() ? last.row() : -1};
}

void FilmStripWidget::reportRange()
{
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
            const QString path = QDir::toNativeSeparators(image ? image->filePath() : QString());
            auto* item = new QStandardItem(path);
            item->setData(QStringLiteral("<p>%1</p>").arg(path.split(QDir::separator()).last()), Qt::ToolTipRole);
            item->setEditable(false);
            model->appendRow(item);
        }
        QStandardItemModel* previous = m_model;
        ui->filmStrip->setModel(model);
        m_model = model;
        delete previous;
        reportRange();
    });
    connect(manager, &OpenFileManager::currentFileIndexChanged, ui->filmStrip, [this](int index) {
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

void FilmStripWidget::centerScrollList(int index)
{
    QScrollBar* bar = ui->filmStrip->horizontalScrollBar();
    bar->setValue(index - bar->pageStep() / 2);
}

bool FilmStripWidget::isIndexVisible(int index)
{
    const QPair<int, int> range = visibleRange();
    if (index < range.first)
        return false;
    return range.second == -1 || index <= range.second;
}

bool FilmStripWidget::shouldProcess(QString filePath, int index)
{
    if (!isIndexVisible(index))
        return false;
    QPixmap pixmap;
    return !QPixmapCache::find(filePath, &pixmap);
}

void FilmStripWidget::onThumbUpdated(QString) { ui->filmStrip->viewport()->update(); }
