#pragma once
// The process-wide watcher of the images shown in thumbnail views and of their XMP sidecars.
// Outside changes are collected for a second and become in-place import jobs, one per catalogue
// and folder; the library's own sidecar writes are bracketed by ignoreXmp and noticeXmp.
//
// The watcher lives on the application's main thread, where its timers and file notifications
// are delivered; the file-system watcher and the timers are made there too, whichever thread asked
// for the watcher first, and die there with it. Calls from other threads reach them through events
// posted to the watcher. Without an application object it only keeps its records.

#include "Catalogue/DbID.h"

#include <QMap>
#include <QMultiMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class QFileSystemWatcher;

class FileWatcher : public QObject
{
    Q_OBJECT
public:
    struct PathData {
        HID hid;
        DbID versionId;
        QString xmpPath;
    };
    typedef QMultiMap<QString, QPair<HID, QString>> FolderItems;
    typedef QMap<unsigned long long, FolderItems> ImportRequest;

    static FileWatcher& instance();
    static void destroy();

    void addItems(const QMap<QString, PathData>& items);
    void removeItem(HID hid);
    void ignoreXmp(const QString& xmpPath);
    void noticeXmp(const QString& xmpPath);

    static void importItems(const ImportRequest& request);
    static void importItems(unsigned long long db, const FolderItems& folders);

    // For tests: the registered paths and the sidecars being ignored.
    QStringList watchedPaths() const;
    bool isIgnored(const QString& xmpPath) const;
    bool isRegistered(HID hid) const;
    // For tests: the clock of the ignore window (milliseconds since the epoch; the system's unless
    // set), the images whose changes wait for the update, whether the file system is asked about
    // `path`, and whether the update and the ignore timers are armed (on the watcher's thread).
    void setClock(std::function<qint64()> clock);
    QStringList pendingChanges() const;
    bool followsFile(const QString& path) const;
    bool updateArmed() const;
    bool ignoreTimerArmed() const;

public slots:
    void fileChanged(const QString& sPath);
    void updateFiles();
    void updateIgnoredFiles();

protected:
    void customEvent(QEvent* event) override;

private:
    FileWatcher();
    ~FileWatcher() override;

    static bool isSidecar(const QString& path);
    static QString imagePathOf(const QString& xmpPath);
    // On the watcher's thread: at once; from another thread: posted to it.
    void onOwnThread(std::function<void()> work);
    // The file-system watcher and the timers, made on the watcher's thread when first needed.
    void makeParts();
    void watch(const QString& path);
    void unwatch(const QString& path);

    bool m_onApplication = false;
    QFileSystemWatcher* m_watcher = nullptr;
    QMap<HID, QString> m_hidPaths;
    QMap<QString, PathData> m_paths;
    QSet<QString> m_changed;
    QMap<QString, long long> m_ignored;
    QTimer* m_updateTimer = nullptr;
    QTimer* m_ignoreTimer = nullptr;
    std::function<qint64()> m_clock;
    mutable QMutex m_mutex{QMutex::Recursive};
};
