// The collapsible strip of thumbnails of all open images: one row of 100 by 100 cells, a click
// makes an image current, the current one is highlighted and kept centred when stepping. It
// tells the file manager which images it shows (1000 ms after scrolling settles) so they can be
// preloaded. A tile's tool tip names the file and says what its mark means.
#pragma once

#include "LmvImage.h"

#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

class FilmStripThumbsCache;
class OpenFileManager;
class QStandardItemModel;
class Ui_FilmStripWidget;

class FilmStripWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int RANGE_DELAY_MS = 1000;
    static constexpr int PIXMAP_CACHE_KB = 100240;

    explicit FilmStripWidget(QWidget* parent = nullptr);
    ~FilmStripWidget() override;

    void setFileManager(OpenFileManager* manager);
    bool toggled() const;
    void toggle(bool checked);

    Ui_FilmStripWidget* form() const { return ui; }
    QSharedPointer<FilmStripThumbsCache> cache() const { return m_cache; }
    QTimer* rangeTimer() { return &m_rangeTimer; }
    // First and last row at the list's left and right edges (-1 where no item lies).
    QPair<int, int> visibleRange() const;
    // The strip's items, one per open image (null before the first list).
    QStandardItemModel* model() const { return m_model; }

public slots:
    void centerScrollList(int index);
    bool isIndexVisible(int index);
    bool shouldProcess(QString filePath, int index);
    void onThumbUpdated(QString filePath);
    void setNavigationsButtonsVisibility();
    void onFilmStripToggleChecked(bool checked);

private slots:
    void onLoadStatusChanged(LmvImage::LoadStatus status);

private:
    void setupKeyboardShortcut();
    void reportRange();
    void updateToolTip(const QString& path);

    Ui_FilmStripWidget* ui;
    QSharedPointer<FilmStripThumbsCache> m_cache;
    QTimer m_rangeTimer;
    OpenFileManager* m_fileManager = nullptr;
    QStandardItemModel* m_model = nullptr;
};
