/*
 * Keeps the editor list, the selection and the image options in memory and mirrors them to one
 * group of the settings store. The constructor reads and repairs the stored state, set() is the
 * route by which changes are compared, saved and then signalled, and openInSelectedApp starts the
 * selected program. The upkeep methods change only memory, so their results reach the store with
 * the next save(). A selected index of -1 means no editor, and the removed list must stay in path
 * order because detection searches it by bisection.
 */
#include "ExternalEditor/ExternalEditorSettings.h"

#include "Globals/Globals.h"
#include "Utilities/SystemUtilities.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace {
const QString kGroup = QStringLiteral("ExternalEditor");

bool onDisk(const ExternalEditor::App& app)
{
    return !app.isEmpty() && QFileInfo::exists(app.path());
}

bool holds(const QList<ExternalEditor::App>& apps, const ExternalEditor::App& app)
{
    // Equality here is App's own, so paths that differ only in case count as the same editor.
    return std::any_of(apps.begin(), apps.end(), [&](const ExternalEditor::App& a) { return a == app; });
}
} // namespace

namespace ExternalEditor {

Settings& Settings::instance()
{
    // The store is chosen once, on the first call: a call made before globals is set binds the
    // instance to a default QSettings for the rest of the process. The object is never deleted.
    static Settings* settings = [] {
        QSettings* store = globals ? static_cast<QSettings*>(&globals->settings) : new QSettings();
        return new Settings(store);
    }();
    return *settings;
}

Settings::Settings(QSettings* store) : m_store(store)
{
    qRegisterMetaType<App>("ExternalEditor::App");
    m_imageOptions.colorSpace = 0;
    m_store->beginGroup(kGroup);
    // Without a stored index the state counts as the earlier format: only "identifier" is
    // consulted, and any "apps" or "removedApps" values are left unread.
    if (!m_store->contains(QStringLiteral("selectedEditorIndex"))) {
        const App old = readAppFromOldSettings(*m_store);
        if (!old.isEmpty()) {
            m_apps << old;
            m_selectedEditorIndex = 0;
        }
    } else {
        m_selectedEditorIndex = lmv::readWhole(*m_store, QStringLiteral("selectedEditorIndex"), -1, -1,
                                               std::numeric_limits<int>::max());
        m_apps = App::Serializer::readCollection<QList<App>>(*m_store, QStringLiteral("apps"));
        // The index is checked against the list before the disk check: with 3 editors a stored 5
        // becomes -1, and all 3 editors stay.
        if (m_selectedEditorIndex < 0 || m_selectedEditorIndex >= m_apps.size())
            m_selectedEditorIndex = -1;
        removeSelectedAppIfItIsNotOnDisk();
        m_removedApps = App::Serializer::readCollection<std::vector<App>>(*m_store, QStringLiteral("removedApps"));
    }
    m_imageOptions.fileFormat = lmv::readEnum(*m_store, QStringLiteral("fileFormat"), 2, 1, 2);
    // Two different fallbacks: a missing value gives 1, one outside 0 to 13 gives 0.
    m_imageOptions.colorSpace = lmv::readEnum(*m_store, QStringLiteral("colorSpace"), 1, 0, 13, 0);
    // Out-of-range values move to the nearer limit: 0 becomes 1 and 50000 becomes 20000.
    m_imageOptions.dpi = lmv::readWhole(*m_store, QStringLiteral("dpi"), 150, 1, 20000);
    m_store->endGroup();
}

App Settings::readAppFromOldSettings(QSettings& store)
{
    if (!store.contains(QStringLiteral("identifier")))
        return App();
    // Expects the caller to have entered the settings group already, as the constructor does.
    return appFromIdentifier(lmv::readText(store, QStringLiteral("identifier")));
}

void Settings::set(const QList<App>& apps, int selectedIndex, const ImageOptions& options)
{
    // An index outside the new list would name no editor: it selects none.
    if (selectedIndex < 0 || selectedIndex >= apps.size())
        selectedIndex = -1;
    bool editorsChanged = apps.size() != m_apps.size() || selectedIndex != m_selectedEditorIndex;
    for (int i = 0; !editorsChanged && i < apps.size(); ++i)
        editorsChanged = comparePaths(apps.at(i).path(), m_apps.at(i).path()) != 0;

    if (editorsChanged) {
        // Only editors that detection found are remembered as removed. With gimp and krita
        // detected, a new list of krita alone moves gimp to the removed list, while a hand-picked
        // editor that is dropped leaves no trace.
        for (auto it = m_detectedApps.begin(); it != m_detectedApps.end();) {
            if (holds(apps, *it)) {
                ++it;
                continue;
            }
            // Inserting at the lower bound keeps the order that the binary search in
            // detectAndAppendApps depends on.
            m_removedApps.insert(std::lower_bound(m_removedApps.begin(), m_removedApps.end(), *it), *it);
            it = m_detectedApps.erase(it);
        }
        m_apps = apps;
        m_selectedEditorIndex = selectedIndex;
    }

    const bool optionsChanged = options != m_imageOptions;
    if (optionsChanged) {
        m_imageOptions = options;
        save();
    } else if (editorsChanged || !m_isSaved) {
        save();
    }
    // Signals go out last, so a receiver finds both the members and the store already up to date.
    if (editorsChanged)
        emit selectedEditorChanged();
    if (optionsChanged)
        emit imageOptionsChanged();
}

void Settings::save()
{
    m_store->beginGroup(kGroup);
    m_store->setValue(QStringLiteral("selectedEditorIndex"), m_selectedEditorIndex);
    App::Serializer::writeCollection(*m_store, QStringLiteral("apps"), m_apps);
    App::Serializer::writeCollection(*m_store, QStringLiteral("removedApps"), m_removedApps);
    m_store->setValue(QStringLiteral("fileFormat"), m_imageOptions.fileFormat);
    m_store->setValue(QStringLiteral("colorSpace"), m_imageOptions.colorSpace);
    m_store->setValue(QStringLiteral("dpi"), m_imageOptions.dpi);
    m_store->endGroup();
    m_isSaved = true;
}

void Settings::removeSelectedAppIfItIsNotOnDisk()
{
    if (m_selectedEditorIndex < 0 || m_selectedEditorIndex >= m_apps.size())
        return;
    if (onDisk(m_apps.at(m_selectedEditorIndex)))
        return;
    m_apps.removeAt(m_selectedEditorIndex);
    m_selectedEditorIndex = -1;
    emit selectedEditorChanged();
}

void Settings::removeAppsThatAreNotOnDisk()
{
    const int oldIndex = m_selectedEditorIndex;
    const QString selected = oldIndex >= 0 && oldIndex < m_apps.size() ? m_apps.at(oldIndex).path() : QString();
    const int before = m_apps.size();
    // Walking backwards keeps the indexes still to be visited valid after a removal.
    for (int i = m_apps.size() - 1; i >= 0; --i) {
        if (!onDisk(m_apps.at(i)))
            m_apps.removeAt(i);
    }
    if (m_apps.size() == before || oldIndex < 0)
        return;
    // Removals can only move the selected editor towards the front, so the search stops at its old
    // index. With gimp, krita, third and index 1, losing gimp leaves krita at 0: the index follows
    // it, and no signal is sent because the editor is the same.
    const int limit = qMin(oldIndex + 1, m_apps.size());
    for (int i = 0; i < limit; ++i) {
        if (comparePaths(m_apps.at(i).path(), selected) == 0) {
            m_selectedEditorIndex = i;
            return;
        }
    }
    m_selectedEditorIndex = -1;
    emit selectedEditorChanged();
}

void Settings::detectAndAppendApps()
{
    m_detectedApps.clear();
    for (const App& app : detectApps()) {
        // Editors the user dropped earlier are filtered out before they count as detected. One
        // that is already in the list by hand does count, so dropping it later is remembered.
        if (!std::binary_search(m_removedApps.begin(), m_removedApps.end(), app))
            m_detectedApps.push_back(app);
    }
    for (const App& app : m_detectedApps) {
        if (!holds(m_apps, app))
            m_apps << app;
    }
}

void Settings::openInSelectedApp(const QStringList& files)
{
    if (m_selectedEditorIndex < 0 || m_selectedEditorIndex >= m_apps.size())
        return;
    const QString editor = m_apps.at(m_selectedEditorIndex).path();
    // The program may have vanished since it was selected; the entry stays in the list and only
    // the launch is skipped.
    if (!QFileInfo::exists(editor)) {
        qDebug() << editor << "was removed during image format conversion!";
        return;
    }
    // Shared by all callers, so launches happen one at a time.
    static QMutex launchMutex;
    QMutexLocker lock(&launchMutex);
    if (!dorrin::launchProcessWithPathArgs(editor, files))
        qDebug() << "Failed to open the external editor:" << editor;
}

} // namespace ExternalEditor
