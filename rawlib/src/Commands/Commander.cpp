/*
 * Keeps the shared undo stack and passes interface state between views. A change of hot version is
 * announced at once by setHotness, which also starts a timer; hotTimeout restarts that timer until
 * changes have calmed down, then sends the settled notice. The last browsed selection goes into
 * the global QSettings and is reopened by restoreLastSelection through CommandServices, with
 * m_restoring blocking saves meanwhile.
 */
#include "Commands/Commander.h"

#include "Asset/AssetManager.h"
#include "Commands/CommandServices.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Browser/SelectionList.h"
#include "Asset/VersionAsset.h"
#include "Utilities/UserPrompt.h"

#include <QDebug>
#include <QUuid>

#include <limits>

namespace {
const char* const kActiveKey = "LastSelection/active";
const char* const kSelectionKey = "LastSelection/DBSelection";
const char* const kLibrary = "Library";
const char* const kFileSystem = "FileSystem";
} // namespace

Commander* Commander::s_instance = nullptr;

Commander* Commander::instance()
{
    if (!s_instance)
        s_instance = new Commander(nullptr);
    return s_instance;
}

Commander::Commander(QObject* parent) : BUndoStack(parent)
{
    setUndoLimit(255);
    m_hotTimer.setSingleShot(true);
    m_clock.start();
    connect(&m_hotTimer, SIGNAL(timeout()), this, SLOT(hotTimeout()));
}

std::atomic<qint64 (*)()> Commander::s_clockMs{nullptr};

qint64 Commander::nowMs() const
{
    // Loaded once into a local, so the null test and the call use the same pointer even if
    // s_clockMs changes in between.
    qint64 (*clock)() = s_clockMs.load();
    return clock ? clock() : m_clock.elapsed();
}

qint64 Commander::sinceStamp(qint64 stamp) const
{
    // A missing stamp counts as INT_MAX milliseconds ago, which makes the wait computed from it
    // negative and so without effect.
    return stamp < 0 ? std::numeric_limits<int>::max() : nowMs() - stamp;
}

void Commander::setHotness(const AssetPtr<VersionAsset>& version)
{
    // The comparison and the BecameCold notice need the old hotVersion, so both come before the
    // assignment. Setting the same version again redraws no thumbnail here, yet still emits the
    // signal and restarts the wait.
    m_hotChanged = hotVersion != version;
    if (!hotVersion.isNull() && m_hotChanged)
        hotVersion->invalidateThumb(VersionAsset::BecameCold);
    // The older stamp must be saved before it is overwritten; hotTimeout needs both to tell a
    // single change from a quick series.
    m_previousHotChange = m_lastHotChange;
    m_lastHotChange = nowMs();
    hotVersion = version;
    emit hotnessChanged(hotVersion);
    m_hotTimer.start(kSettleMs);
}

void Commander::hotTimeout()
{
    // Times come from a monotonic clock, so a change of the time of day cannot stall the
    // settle; the first change, with none before it, settles after the short wait alone.
    const qint64 s = sinceStamp(m_lastHotChange);
    const qint64 p = sinceStamp(m_previousHotChange);
    // Settling needs 100 ms since the last change and 2000 ms since the one before. If those were
    // 100 and 500 ms ago, the wait is max(1500, 0) = 1500 ms, after which both conditions hold.
    // The outer limit matters only if the clock steps backwards.
    const qint64 wait = qMin<qint64>(qMax<qint64>(kPreviousGapMs - p, kSettleMs - s), kPreviousGapMs);
    if (wait > 0) {
        m_hotTimer.start(int(wait));
        return;
    }
    if (m_hotChanged && !hotVersion.isNull())
        hotVersion->invalidateThumb(VersionAsset::BecameHot);
    emit hotnessChangedAWhileAgo(hotVersion);
}

void Commander::sendMouseHover(DbID id, QPointF pos)
{
    emit versionHover(id, pos);
}

void Commander::sendMouseHoverLeave()
{
    emit hoverLeave();
}

void Commander::showMessage(const QString& text, double, bool)
{
    qDebug() << "Show message: " << text;
}

void Commander::tellFailure(const QString& text)
{
    emit failureTold(text);
    UserPrompt::notStored(text);
}

void Commander::setupAlphaMessages()
{
}

void Commander::handleSelectionListChange()
{
    // Called directly rather than by a signal, sender() is null and the hotness is reported as
    // visible.
    if (SelectionList* list = qobject_cast<SelectionList*>(sender()))
        emit hotnessVisibilityChanged(list->hotness().isVisible());
    else
        emit hotnessVisibilityChanged(true);
}

void Commander::rebuildPreviews()
{
    SelectionList* list = CommandServices::topSelectionList();
    if (!list)
        return;
    AssetManager::instance();
    CommandServices::queuePreviews(list->selectedDbIDs(), true);
}

void Commander::containerSelectionChanged(QWidget* view, bool)
{
    if (!view)
        return;
    if (CommandServices::isCatalogueTree(view))
        setLastDBSelection(CommandServices::selectedContainerIds(view));
    else if (CommandServices::isFolderTree(view))
        setLastFSSelection(CommandServices::lastDir(view));
}

void Commander::setLastDBSelection(const QList<DbID>& containers)
{
    // Selection changes caused by restoreLastSelection could otherwise overwrite the saved array
    // while it is still being read.
    if (m_restoring || !globals)
        return;
    QSettings& settings = globals->settings;
    // Removing the old array first matters when the list shrinks: going from three containers to
    // one would otherwise leave the keys of the other two behind.
    settings.remove(QLatin1String(kSelectionKey));
    settings.beginWriteArray(QLatin1String(kSelectionKey), containers.size());
    for (int i = 0; i < containers.size(); ++i) {
        settings.setArrayIndex(i);
        // Saved by guid rather than by index, so that restoring can look up whatever index the
        // database has by then.
        settings.setValue(QStringLiteral("database"), DbManager::instance()->guid(containers.at(i).db).toString());
        settings.setValue(QStringLiteral("id"), quint64(containers.at(i).id));
    }
    settings.endArray();
    settings.setValue(QLatin1String(kActiveKey), QLatin1String(kLibrary));
}

void Commander::setLastFSSelection(QString)
{
    // The folder tree keeps the folder itself.
    if (m_restoring || !globals)
        return;
    globals->settings.setValue(QLatin1String(kActiveKey), QLatin1String(kFileSystem));
}

void Commander::restoreLastSelection()
{
    if (!globals)
        return;
    // Stays set until the last line, covering both branches; a return added in between would leave
    // later selections unsaved.
    m_restoring = true;
    QSettings& settings = globals->settings;
    const QString active = settings.value(QLatin1String(kActiveKey), QLatin1String(kLibrary)).toString();
    if (active == QLatin1String(kLibrary)) {
        QWidget* tree = CommandServices::catalogueTree();
        const int n = settings.beginReadArray(QLatin1String(kSelectionKey));
        for (int i = 0; i < n; ++i) {
            settings.setArrayIndex(i);
            const QUuid uuid(settings.value(QStringLiteral("database")).toString());
            const quint64 id = settings.value(QStringLiteral("id")).toULongLong();
            const DbIndex index = DbManager::instance()->index(uuid);
            // Index 0 means the saved database is not known now; its entry is skipped and the
            // remaining ones are still opened.
            if (index != 0)
                CommandServices::openToID(tree, DbID(index, id), 1);
        }
        settings.endArray();
        CommandServices::setVisibleDir(CommandServices::folderTree(), QString());
    } else if (active == QLatin1String(kFileSystem)) {
        CommandServices::setDir(CommandServices::folderTree(), QString());
    }
    m_restoring = false;
}
