// The film strip's thumbnails, made on the pool for the items that are painted and not yet
// cached, into the process-wide QPixmapCache keyed by the image path in native separators: from
// the open image's own corrected preview when it has one, else from the file (then with a small
// warning mark). Always owned by a QSharedPointer (deleteLater); tasks hold weak references.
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
#include <QSet>
#include <QSharedPointer>
#include <QString>

class OpenFileManager;

class FilmStripThumbsCache : public QObject, public QEnableSharedFromThis<FilmStripThumbsCache> {
    Q_OBJECT
public:
    static QSharedPointer<FilmStripThumbsCache> create();
    ~FilmStripThumbsCache() override;

    void setFileManager(OpenFileManager* manager) { m_fileManager = manager; }
    // Requests a thumbnail for one film-strip item; one task per item at a time.
    void cacheImageAsync(const QString& path, const QModelIndex& index);
    // Items whose task is posted and not yet finished.
    int itemsInWork() const { return m_itemsInWork.size(); }

    // What a task's waits share with the cache; closed when the cache goes or the program quits.
    struct Gate;

public slots:
    void onThumbObtained(QString filepath, QImage thumb);

signals:
    void imageCached();
    bool shouldProcess(QString filePath, int index);
    void thumbObtained(QString filepath, QImage img);

private:
    FilmStripThumbsCache();

    QSet<QPersistentModelIndex> m_itemsInWork;
    QHash<quint64, QPersistentModelIndex> m_tickets;  // the items of the tasks in flight
    quint64 m_lastTicket = 0;
    OpenFileManager* m_fileManager = nullptr;
    QSharedPointer<Gate> m_gate;
};
