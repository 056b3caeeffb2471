// The film strip's thumbnails, made on the pool for the items that are painted and not yet
// cached, into the process-wide QPixmapCache keyed by the image path in native separators: from
// the open image's own corrected preview when it has one, else from the file (then with a small
// warning mark in the top right corner: not corrected yet). A file that cannot be opened, by the
// thumbnail reader or by the document's own load, gets the grey tile with the mark in its middle.
// Always owned by a QSharedPointer (deleteLater); tasks hold weak references.
//
// A task asks the GUI thread twice (shouldProcess, then the open image's thumbnail routine) and
// waits for the answers. A GUI thread that waits for the pool itself (a program's final wait)
// would never answer, so every wait also ends, answering no, once the cache is destroyed or the
// application is about to quit. shouldProcess is emitted on the GUI thread for that reason:
// connect it with the default connection type.
#pragma once

#include "LmvImage.h"

#include <QEnableSharedFromThis>
#include <QHash>
#include <QImage>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>

class OpenFileManager;

class FilmStripThumbsCache : public QObject, public QEnableSharedFromThis<FilmStripThumbsCache> {
    Q_OBJECT
public:
    // What the mark on a cached tile says.
    enum class Mark { None, NotCorrectedYet, CannotBeOpened };

    static QSharedPointer<FilmStripThumbsCache> create();
    ~FilmStripThumbsCache() override;

    void setFileManager(OpenFileManager* manager);
    // Requests a thumbnail for one film-strip item; one task per item at a time.
    void cacheImageAsync(const QString& path, const QModelIndex& index);
    // Items whose task is posted and not yet finished.
    int itemsInWork() const { return m_itemsInWork.size(); }
    // Tasks that asked the GUI thread a question and wait for its answer.
    int tasksAwaitingAnswer() const;
    // The mark this cache drew on the tile of `path` (native separators) that is still shown.
    Mark mark(const QString& path) const { return m_marks.value(path, Mark::None); }
    // A document whose load failed (not one whose load was stopped): the view says why.
    static bool cannotBeOpened(const LmvImage& image);
    // The grey tile with the centred mark replaces whatever the tile of `path` showed.
    void showCannotBeOpened(const QString& path);
    // The open image put its own rendering under `path`: its tile carries no mark any more.
    void renderingCached(const QString& path);
    // Why the file of `path` gave no thumbnail, in the reader's words (empty when it gave one or
    // the reader found nothing wrong): the tile says so before the photo was ever loaded.
    QString reason(const QString& path) const { return m_reasons.value(path); }

    // What a task's waits share with the cache; closed when the cache goes or the program quits.
    struct Gate;

public slots:
    void onThumbObtained(QString filepath, QImage thumb);
    void onReasonFound(QString filepath, QString reason) { m_reasons.insert(filepath, reason); }

signals:
    void imageCached();
    void markChanged(QString path);
    bool shouldProcess(QString filePath, int index);
    void thumbObtained(QString filepath, QImage img);
    // Sent before thumbObtained for a file that gave no thumbnail.
    void reasonFound(QString filepath, QString reason);

private:
    FilmStripThumbsCache();

    QSet<QPersistentModelIndex> m_itemsInWork;
    QHash<quint64, QPersistentModelIndex> m_tickets;  // the items of the tasks in flight
    quint64 m_lastTicket = 0;
    // Guarded: the cache outlives the window (its delete is deferred), the file manager does not.
    QPointer<OpenFileManager> m_fileManager;
    QSharedPointer<Gate> m_gate;
    QHash<QString, Mark> m_marks;  // the tiles this cache drew, by key, until a rendering replaces them
    QHash<QString, QString> m_reasons;  // the reader's reasons of files that gave no thumbnail

    void setMark(const QString& path, Mark mark);
    bool openDocumentCannotBeOpened(const QString& path) const;
};
