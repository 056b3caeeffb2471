// The photographs open in a correction window: documents in opening order with a current one,
// divided into pages of a fixed size, with the film strip's visible range passed on as a preload
// request. Every change is announced by signal. It also carries settings from one document to
// others: the current preset and RAW settings, and background balancing over a batch.
#pragma once

#include "LmvImage.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QStringList>

class Preset;
class PresetManager;
class QLMVParams;

class OpenFileManager : public QObject {
    Q_OBJECT
public:
    // Selections wait this long, so that quick key repeats do not load every page in between.
    static constexpr int SELECTION_DELAY_MS = 100;

    OpenFileManager(QObject* parent, int pageSize);
    ~OpenFileManager() override;

    QList<SharedLmvImage> images() const { return m_images; }
    QStringList files() const;
    SharedLmvImage currentImage() const;
    QString currentFile() const;
    int currentFileIndex() const { return m_currentIndex; }
    int pageSize() const { return m_pageSize; }
    int currentPageNumber() const;
    int lastPageNumber() const;
    int pageNumber(int index) const { return floorDiv(index, m_pageSize); }
    int indexOnPage(int index) const { return index % m_pageSize; }
    QPair<int, int> pageIndexRange(int page) const;
    QList<SharedLmvImage> imagesOnCurrentPage() const;
    QStringList filesOnCurrentPage() const;
    QList<SharedLmvImage> imagesVisibleOnFilmstrip() const;
    QList<SharedLmvImage> rawImages() const;
    QSharedPointer<Preset> defaultPreset() const { return m_defaultPreset; }

    static QStringList supportedFileList(QStringList paths);
    static QStringList getFilesFromPath(QString folder);

    void setDefaultPreset(QSharedPointer<Preset> preset);
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    PresetManager* presetManager() const { return m_presetManager; }

    void setFiles(QStringList paths);
    void addFiles(QStringList paths, bool selectFirstAdded, bool measureBackground);
    void addImages(QList<SharedLmvImage> images, bool selectFirstAdded);
    void removeCurrentImage();
    void removeImages(QList<SharedLmvImage> images);
    void removeFiles(QStringList paths);
    void removeAllImages();

    void selectFileByIndex(int index);

    // Background balancing.
    bool hasBG() const { return m_hasBG; }
    uint lastBG() const { return m_lastBG; }
    QLMVParams* jobBGMaskParam() const { return m_jobBGMaskParam; }
    void setJobBGMaskParam(QLMVParams* params);
    // Mean plus `factor` sample standard deviations of the measured backgrounds, per channel;
    // 0 when fewer than two documents were measured.
    uint initialBG(double factor);

signals:
    void currentFileWillChange();
    void openFilesChanged(QStringList files, bool bAppend);
    void currentFileIndexChanged(int index, int pageNumber, int idxOnPage);
    void currentPageChanged(QList<SharedLmvImage> images);
    void requestPreloadImages(QList<SharedLmvImage> images);
    void openImagesChanged(QList<SharedLmvImage> images);
    void nextFileSelected(int index);
    void previousFileSelected(int index);

public slots:
    void setPageSize(int pageSize);
    void setCurrentFileIndex(int index);
    void setFilmstripVisibleRange(int indexLeft, int indexRight);
    void selectNextFile();
    void selectPreviousFile();
    void selectFirstFile();
    void selectLastFile();
    void selectNextPage();
    void selectPreviousPage();
    void selectFirstPage();
    void selectLastPage();
    void selectFileByIndexOnCurrentPage(int idxOnPage);

    void synchronizeCurrentPresetForward();
    void synchronizeCurrentPresetToAll();
    void synchronizeCurrentRawSettingsForward();
    void synchronizePostprocessingBG(bool bDoBG, uint rgb, QList<SharedLmvImage> images, QLMVParams* bgmaskParams,
                                     bool perImageParams = false);

private:
    static int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
    QList<SharedLmvImage> pageImages(int page) const;
    void emitCurrentIndex();
    void clampCurrentIndex();
    void forget(const SharedLmvImage& image);
    void selectLater(int target);
    void synchronizeCurrentPreset(bool toAll);

    int m_pageSize;
    int m_currentIndex = -1;
    QSharedPointer<Preset> m_defaultPreset;
    PresetManager* m_presetManager = nullptr;
    QList<SharedLmvImage> m_images;
    QHash<QString, SharedLmvImage> m_pathIndex;
    int m_filmstripFirst = -1;
    int m_filmstripEnd = -1;
    bool m_hasBG = false;
    uint m_lastBG = 0;
    QLMVParams* m_jobBGMaskParam;
};
