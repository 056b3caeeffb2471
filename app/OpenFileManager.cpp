/*
 * Keeps the ordered list of open images, the index of the current one (-1 for none) and a lookup
 * by path; pages are worked out from the current index and the page size, not stored. setFiles and
 * addFiles turn paths into images and pass them to addImages, which appends and announces them.
 * The select methods choose a target and reach setCurrentFileIndex through a timer. Removals emit
 * currentFileWillChange before the list changes and currentFileIndexChanged once list and index
 * agree.
 */
#include "OpenFileManager.h"

#include "Environment.h"
#include "Preset.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPixmapCache>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {
// "a.b/photo.x.NEF" gives "NEF": dots in folder names do not count. A name without a dot gives an
// empty string.
QString suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// JPEG and TIFF files are told by their contents, whatever their names.
bool isJpegOrTiffByContent(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return type.inherits(QStringLiteral("image/jpeg")) || type.inherits(QStringLiteral("image/tiff"));
}

// Qt 5.8.0 to 5.9.1 crash when a pixmap-cache entry is removed while the film strip paints.
bool pixmapCacheRemovalIsSafe()
{
    int a = 0, b = 0, c = 0;
    // A version that cannot be parsed counts as affected, so no removal is attempted.
    if (std::sscanf(qVersion(), "%d.%d.%d", &a, &b, &c) != 3)
        return false;
    // 5.8.0 becomes 580 and 5.9.1 becomes 591, the two ends of the refused range; 5.12.3 becomes
    // 623 and passes.
    const int v = 100 * a + 10 * b + c;
    return v < 580 || v > 591;
}
}  // namespace

OpenFileManager::OpenFileManager(QObject* parent, int pageSize)
    : QObject(parent), m_pageSize(pageSize), m_jobBGMaskParam(new QLMVParams(4))
{
    // The main window takes the page and the preloads through queued connections.
    qRegisterMetaType<QList<SharedLmvImage>>("QList<SharedLmvImage>");
}

OpenFileManager::~OpenFileManager() { delete m_jobBGMaskParam; }

// ---- queries ------------------------------------------------------------------------------------

QStringList OpenFileManager::files() const
{
    QStringList out;
    for (const SharedLmvImage& image : m_images)
        out << image->filePath();
    return out;
}

// The upper bound is tested too, because removals announce the shortened list before the index is
// clamped; a listener asking then may get a null pointer.
SharedLmvImage OpenFileManager::currentImage() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_images.size() ? m_images.at(m_currentIndex) : SharedLmvImage();
}

QString OpenFileManager::currentFile() const
{
    const SharedLmvImage image = currentImage();
    return image ? image->filePath() : QString();
}

int OpenFileManager::currentPageNumber() const { return floorDiv(qMax(m_currentIndex, 0), m_pageSize); }

int OpenFileManager::lastPageNumber() const { return m_images.isEmpty() ? 0 : floorDiv(m_images.size() - 1, m_pageSize); }

// Both ends are inclusive: page 2 at size 4 is 8 to 11. The range ignores how many images there
// are; pageImages does its own clipping.
QPair<int, int> OpenFileManager::pageIndexRange(int page) const
{
    return qMakePair(page * m_pageSize, page * m_pageSize + m_pageSize - 1);
}

// With 10 images and size 4, page 2 runs from 8 to min(11, 9) = 9 and holds two images. A page
// beyond the end yields the last image, not an empty list.
QList<SharedLmvImage> OpenFileManager::pageImages(int page) const
{
    const int n = m_images.size();
    if (n == 0)
        return {};
    const int first = qMax(0, qMin(page * m_pageSize, n - 1));
    const int last = qMax(0, qMin(page * m_pageSize + m_pageSize - 1, n - 1));
    return m_images.mid(first, last - first + 1);
}

QList<SharedLmvImage> OpenFileManager::imagesOnCurrentPage() const { return pageImages(currentPageNumber()); }

QStringList OpenFileManager::filesOnCurrentPage() const
{
    QStringList out;
    for (const SharedLmvImage& image : imagesOnCurrentPage())
        out << image->filePath();
    return out;
}

QList<SharedLmvImage> OpenFileManager::imagesVisibleOnFilmstrip() const
{
    if (m_images.isEmpty() || m_filmstripFirst == m_filmstripEnd || m_filmstripFirst < 0)
        return {};
    return m_images.mid(m_filmstripFirst, m_filmstripEnd - m_filmstripFirst);
}

QList<SharedLmvImage> OpenFileManager::rawImages() const
{
    QList<SharedLmvImage> out;
    for (const SharedLmvImage& image : m_images)
        if (Environment::isSupportedRawExtension(suffixOf(image->filePath())))
            out << image;
    return out;
}

QStringList OpenFileManager::supportedFileList(QStringList paths)
{
    QStringList out;
    for (const QString& path : paths)
        if (Environment::isSupportedExtension(suffixOf(path)))
            out << path;
    return out;
}

QStringList OpenFileManager::getFilesFromPath(QString folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList out;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        out << info.absoluteFilePath();
    return out;
}

void OpenFileManager::setDefaultPreset(QSharedPointer<Preset> preset)
{
    if (preset != m_defaultPreset)
        m_defaultPreset = preset;
}

// ---- opening ------------------------------------------------------------------------------------

void OpenFileManager::setFiles(QStringList paths)
{
    if (!m_images.isEmpty() && files() == paths)
        return;
    m_images.clear();
    // addImages compares the first new index, 0, with this one; -1 makes them differ, so the first
    // image gets selected and announced.
    m_currentIndex = -1;
    m_pathIndex.clear();
    addFiles(paths, true, false);
}

void OpenFileManager::addFiles(QStringList paths, bool selectFirstAdded, bool measureBackground)
{
    QStringList kept;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A folder stands for the files directly in it.
        const QStringList candidates = info.isDir() ? getFilesFromPath(path) : QStringList{path};
        for (const QString& candidate : candidates)
            if (isJpegOrTiffByContent(candidate) || !supportedFileList({candidate}).isEmpty())
                kept << candidate;
    }
    for (const SharedLmvImage& image : m_images)
        kept.removeAll(image->filePath());

    QList<SharedLmvImage> created;
    for (const QString& path : kept) {
        // deleteLater destroys the image from its thread's event loop, so the last handle may be
        // dropped inside one of the image's own signals or on another thread.
        SharedLmvImage image(new LmvImage(path, nullptr), &QObject::deleteLater);
        image->setPresetManager(m_presetManager);
        // A QObject can be pushed to another thread by the thread it lives in but not pulled, so
        // this must happen here, in the creating thread.
        if (image->thread() != thread())
            image->moveToThread(thread());
        image->setPreset(m_defaultPreset, QString(), NONE);
        image->setNeedsCategoryPreset(Environment::aiEngine() != nullptr);
        image->setDetector(QLMVPlatform::defaultDetector(), measureBackground);
        created << image;
    }
    addImages(created, selectFirstAdded);
}

// An image without a path joins the list but neither m_pathIndex nor the announced paths, so
// removeFiles cannot find it.
void OpenFileManager::addImages(QList<SharedLmvImage> images, bool selectFirstAdded)
{
    // Taken before appending: with size 4, three images open and index 0, adding two fills the
    // page from three to four although the index stays.
    const QList<SharedLmvImage> pageBefore = imagesOnCurrentPage();
    const int firstAdded = m_images.size();
    if (images.isEmpty())
        return;
    QStringList paths;
    for (const SharedLmvImage& image : images) {
        m_images << image;
        if (!image->filePath().isEmpty()) {
            m_pathIndex.insert(image->filePath(), image);
            paths << image->filePath();
        }
    }
    emit openImagesChanged(m_images);
    emit openFilesChanged(paths, true);
    const QList<SharedLmvImage> pageAfter = imagesOnCurrentPage();
    if (pageAfter != pageBefore)
        emit currentPageChanged(pageAfter);
    if (selectFirstAdded && firstAdded != m_currentIndex)
        setCurrentFileIndex(firstAdded);
}

// ---- current document and pages -----------------------------------------------------------------

void OpenFileManager::emitCurrentIndex()
{
    emit currentFileIndexChanged(m_currentIndex, pageNumber(m_currentIndex), indexOnPage(m_currentIndex));
}

void OpenFileManager::clampCurrentIndex() { m_currentIndex = qBound(-1, m_currentIndex, m_images.size() - 1); }

// currentFileWillChange goes out while the old image is still current. An index past the end is
// clamped: 12 among 10 images selects 9.
void OpenFileManager::setCurrentFileIndex(int index)
{
    if (index == m_currentIndex || m_images.isEmpty())
        return;
    emit currentFileWillChange();
    const int pageBefore = currentPageNumber();
    m_currentIndex = qBound(-1, index, m_images.size() - 1);
    if (currentPageNumber() != pageBefore)
        emit currentPageChanged(imagesOnCurrentPage());
    emitCurrentIndex();
}

// The current image stays, but its page number and place on the page can shift, so both signals
// follow without currentFileWillChange.
void OpenFileManager::setPageSize(int pageSize)
{
    if (pageSize == m_pageSize)
        return;
    m_pageSize = pageSize;
    emit currentPageChanged(imagesOnCurrentPage());
    emitCurrentIndex();
}

// An empty list gives 0 for both bounds, which imagesVisibleOnFilmstrip reads as nothing visible,
// and no preload is requested.
void OpenFileManager::setFilmstripVisibleRange(int indexLeft, int indexRight)
{
    const int n = m_images.size();
    m_filmstripFirst = qMax(0, qMin(indexLeft, n - 1));
    m_filmstripEnd = qMax(m_filmstripFirst, qMin(indexRight, n - 1));
    if (m_filmstripFirst < m_filmstripEnd && n > 0)
        emit requestPreloadImages(m_images.mid(m_filmstripFirst, m_filmstripEnd - m_filmstripFirst));
}

// The target is fixed now and applied later; if the list shrinks in between, setCurrentFileIndex
// clamps it or, for an empty list, does nothing.
void OpenFileManager::selectLater(int target)
{
    // Bound to the manager: a selection still pending when it goes is dropped.
    QTimer::singleShot(SELECTION_DELAY_MS, this, [this, target] { setCurrentFileIndex(target); });
}

// Wraps round: at index 4 of 5 the target is 0. The signal goes out at once, even for a single
// file; the selection follows through the timer.
void OpenFileManager::selectNextFile()
{
    const int n = m_images.size();
    if (n == 0)
        return;
    const int target = (m_currentIndex + 1) % n;
    emit nextFileSelected(target);
    if (n > 1 && target != m_currentIndex)
        selectLater(target);
}

void OpenFileManager::selectPreviousFile()
{
    const int n = m_images.size();
    if (n == 0)
        return;
    // Adding n keeps the dividend from going negative at index 0, where % could return -1: (5 + 0
    // - 1) % 5 = 4.
    const int target = (n + m_currentIndex - 1) % n;
    emit previousFileSelected(target);
    if (n > 1 && target != m_currentIndex)
        selectLater(target);
}

void OpenFileManager::selectFileByIndex(int index)
{
    if (m_images.size() <= 1 || index == m_currentIndex)
        return;
    selectLater(index);
}

void OpenFileManager::selectFirstFile()
{
    if (m_images.size() <= 1 || m_currentIndex == 0)
        return;
    selectLater(0);
}

void OpenFileManager::selectFirstPage() { selectFirstFile(); }

void OpenFileManager::selectLastFile()
{
    const int n = m_images.size();
    if (n <= 1 || m_currentIndex == n - 1)
        return;
    selectLater(n - 1);
}

void OpenFileManager::selectNextPage()
{
    if (m_images.size() <= 1)
        return;
    // From the last of three pages, (2 + 1) % 3 = 0 leads back to the first file.
    const int target = m_pageSize * ((currentPageNumber() + 1) % (lastPageNumber() + 1));
    if (target != m_currentIndex)
        selectLater(target);
}

// Lands on the last file of the page: with 10 files at size 4, page 1 leads to 3, and page 0 wraps
// to min(11, 9) = 9.
void OpenFileManager::selectPreviousPage()
{
    const int n = m_images.size();
    if (n <= 1)
        return;
    const int p = currentPageNumber() == 0 ? lastPageNumber() : currentPageNumber() - 1;
    const int target = qMax(0, qMin(m_pageSize * (p + 1) - 1, n - 1));
    if (target != m_currentIndex)
        selectLater(target);
}

// Goes to the first file of the last page, index 8 of 10 files at size 4, where selectLastFile
// goes to 9.
void OpenFileManager::selectLastPage()
{
    if (m_images.size() <= 1)
        return;
    const int target = m_pageSize * lastPageNumber();
    if (target != m_currentIndex)
        selectLater(target);
}

void OpenFileManager::selectFileByIndexOnCurrentPage(int idxOnPage)
{
    if (m_images.size() <= 1)
        return;
    const int target = idxOnPage + m_pageSize * currentPageNumber();
    if (target != m_currentIndex)
        selectLater(target);
}

// ---- closing ------------------------------------------------------------------------------------

void OpenFileManager::forget(const SharedLmvImage& image)
{
    const QString path = image->filePath();
    if (path.isEmpty())
        return;
    m_pathIndex.remove(path);
    // Where removal is refused, the entry stays until the cache itself evicts it.
    if (pixmapCacheRemovalIsSafe())
        QPixmapCache::remove(QDir::toNativeSeparators(path));
}

// The index is kept, so the image after the removed one becomes current; removing index 4 of 5
// clamps to 3, and removing the sole image leaves -1.
void OpenFileManager::removeCurrentImage()
{
    const SharedLmvImage current = currentImage();
    if (!current)
        return;
    emit currentFileWillChange();
    forget(current);
    m_images.removeAt(m_currentIndex);
    emit openImagesChanged(m_images);
    emit openFilesChanged(files(), false);
    clampCurrentIndex();
    emit currentPageChanged(imagesOnCurrentPage());
    emitCurrentIndex();
}

// The current image is followed by identity: with index 3 and images 0 and 1 removed, it is found
// at 1. If it was removed itself, the old index is kept and clamped.
void OpenFileManager::removeImages(QList<SharedLmvImage> images)
{
    if (images.isEmpty())
        return;
    emit currentFileWillChange();
    const SharedLmvImage current = currentImage();
    const int countBefore = m_images.size();
    const QList<SharedLmvImage> pageBefore = imagesOnCurrentPage();
    for (const SharedLmvImage& image : images) {
        const int at = m_images.indexOf(image);
        if (at < 0)
            continue;
        m_images.removeAt(at);
        forget(image);
    }
    if (m_images.size() != countBefore) {
        emit openImagesChanged(m_images);
        emit openFilesChanged(files(), false);
    }
    // Whoever unbound on currentFileWillChange binds again on currentFileIndexChanged, and a page
    // that lost documents is announced even when the current document kept its index.
    const int stillAt = current ? m_images.indexOf(current) : -1;
    if (stillAt >= 0)
        m_currentIndex = stillAt;
    else
        clampCurrentIndex();
    const QList<SharedLmvImage> pageAfter = imagesOnCurrentPage();
    if (pageAfter != pageBefore)
        emit currentPageChanged(pageAfter);
    emitCurrentIndex();
}

// Unknown paths are skipped, and a path given twice is removed once, since removeImages no longer
// finds the image the second time.
void OpenFileManager::removeFiles(QStringList paths)
{
    QList<SharedLmvImage> found;
    for (const QString& path : paths) {
        const SharedLmvImage image = m_pathIndex.value(path);
        if (image)
            found << image;
    }
    removeImages(found);
}

void OpenFileManager::removeAllImages()
{
    // The list is passed by value, so removeImages walks its own copy while m_images shrinks.
    removeImages(m_images);
    m_hasBG = false;
    m_lastBG = 0;
}
