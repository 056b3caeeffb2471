#pragma once
// The process-wide external editor state: the editor list, the selected editor, the detected
// editors the user removed and the options of the files handed over. Kept in the library's
// settings store, group "ExternalEditor"; changed on the GUI thread through set().

#include "ExternalEditor/ExternalEditorApp.h"

#include <QObject>
#include <QSettings>

#include <vector>

namespace ExternalEditor {

struct ImageOptions
{
    qint32 fileFormat = 2; // 1 TIFF 8-bit, 2 TIFF 16-bit
    qint32 colorSpace = 1; // index into profilesDisplay, 0 to 13
    qint32 dpi = 150;      // 1 to 20000

    bool operator==(const ImageOptions& o) const
    {
        return fileFormat == o.fileFormat && colorSpace == o.colorSpace && dpi == o.dpi;
    }
    bool operator!=(const ImageOptions& o) const { return !(*this == o); }
};

class Settings : public QObject
{
    Q_OBJECT
public:
    // The one instance, made on first use from the library's settings store.
    static Settings& instance();
    // Reads the state from `store` (the instance uses the library's; tests their own).
    explicit Settings(QSettings* store);

    void set(const QList<App>& apps, int selectedIndex, const ImageOptions& options);
    void save();
    void removeSelectedAppIfItIsNotOnDisk();
    void removeAppsThatAreNotOnDisk();
    void detectAndAppendApps();
    // Starts the selected editor on the files; each path is one argument, no shell.
    void openInSelectedApp(const QStringList& files);

    // The editor of the earlier settings format: "identifier" in the store's current group.
    static App readAppFromOldSettings(QSettings& store);

    const QList<App>& apps() const { return m_apps; }
    int selectedEditorIndex() const { return m_selectedEditorIndex; }
    const ImageOptions& imageOptions() const { return m_imageOptions; }
    const std::vector<App>& removedApps() const { return m_removedApps; }
    const std::vector<App>& detectedApps() const { return m_detectedApps; }

signals:
    void selectedEditorChanged();
    void imageOptionsChanged();

private:
    QSettings* m_store;
    QList<App> m_apps;
    int m_selectedEditorIndex = -1;
    std::vector<App> m_removedApps;
    std::vector<App> m_detectedApps;
    ImageOptions m_imageOptions;
    bool m_isSaved = false;
};

} // namespace ExternalEditor
