// Keeps the preset catalogue and the presets folder in step: loads the built-in files and the
// user's files into the catalogue, writes the user groups back after every change, deletes a
// removed group's file, reloads when the folder changes outside, and builds the scene-category
// group when a classifier is installed. Its own writes mute the folder watch for 1000 ms.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class PresetGroup;
class PresetManager;
class QFileSystemWatcher;

class PresetFileSystemSynchronizer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMuteMs = 1000;

    explicit PresetFileSystemSynchronizer(QObject* parent = nullptr);
    ~PresetFileSystemSynchronizer() override;

    void setBuiltInPresetFiles(const QStringList& files) { m_builtInFiles = files; }
    QStringList builtInPresetFiles() const { return m_builtInFiles; }
    void setWatchedDirectory(const QString& folder);
    QString watchedDirectory() const { return m_watchedDirectory; }
    void setSynchronizedPresetManager(PresetManager* manager);
    void watch();
    void stop();
    QString movedCategoryGroup() const { return m_movedCategoryGroup; }

signals:
    void presetsLoaded(QList<PresetGroup*> newPresets);

private:
    void loadPresets();
    void savePresets();
    void reportSaveFailure(const QStringList& bothKept = QStringList());
    void deleteGroup(PresetGroup* group);
    void addWatchedPresetFiles();
    void setupCategoryGroup(QList<PresetGroup*>& groups);
    PresetGroup* loadDefaultCategoryGroup();
    void muteWatcher();

    bool m_watching = false;
    bool m_loading = false;
    QPointer<PresetManager> m_manager;
    QStringList m_builtInFiles;
    QString m_watchedDirectory;
    QFileSystemWatcher* m_watcher;
    PresetGroup* m_referenceCategoryGroup = nullptr;
    QString m_movedCategoryGroup;
};
