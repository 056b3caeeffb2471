#pragma once
// The library's one command stack (undo limit 255) and the hub of state that many views share:
// the hot version with its immediate and settled notices, hover relays, status messages (to
// the debug log only), the last browsed selection and preview rebuilds.

#include "Asset/Asset.h"
#include "Commands/BUndoStack.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>

#include <atomic>

class Settings;
class VersionAsset;

class Commander : public BUndoStack
{
    Q_OBJECT
public:
    explicit Commander(QObject* parent = nullptr);

    // Made on first use, never deleted.
    static Commander* instance();
    static Commander* s_instance;

    void setHotness(const AssetPtr<VersionAsset>& version);
    void sendMouseHover(DbID id, QPointF pos);
    void sendMouseHoverLeave();
    // Debug log only; the duration and the area flag change nothing.
    void showMessage(const QString& text, double seconds, bool area);
    void setupAlphaMessages();
    // A failure of an action the user asked for: told as failureTold, and to the user in a notice
    // that does not wait (UserPrompt::notStored, logged as a warning too).
    void tellFailure(const QString& text);
    void setLastDBSelection(const QList<DbID>& containers);
    void setLastFSSelection(QString folder);
    void restoreLastSelection();

    // Settings text on the system clipboard: the settings read from it (owned by the caller), or null.
    Settings* copySettingsFromClipboard();
    bool clipboardContainsSettings();

    AssetPtr<VersionAsset> hotVersion;

    // The settle waits, in milliseconds.
    static constexpr int kSettleMs = 100;
    static constexpr int kPreviousGapMs = 2000;
    // The clock of the settle waits, in ms: a monotonic one when none is set (a test sets its own
    // and calls hotTimeout() itself).
    static std::atomic<qint64 (*)()> s_clockMs;
    const QTimer& hotTimer() const { return m_hotTimer; }

public Q_SLOTS:
    virtual void copySettings();
    virtual void copySelectiveSettings();
    virtual void pasteSettings(bool justHot);
    void pasteSettings() { pasteSettings(false); }
    virtual void pasteSettingsHot();
    virtual void rebuildPreviews();
    void containerSelectionChanged(QWidget* view, bool addSelection);
    void containerSelectionChanged(QWidget* view) { containerSelectionChanged(view, false); }
    void containerSelectionChanged() { containerSelectionChanged(nullptr, false); }
    void hotTimeout();
    void handleSelectionListChange();

Q_SIGNALS:
    void hotnessChanged(AssetPtr<VersionAsset> newhot);
    void hotnessChangedAWhileAgo(AssetPtr<VersionAsset> newhot);
    void hotnessVisibilityChanged(bool visible);
    void versionHover(DbID id, QPointF pos);
    void hoverLeave();
    void failureTold(const QString& text);

private:
    // Milliseconds since the stamp on the monotonic clock; a missing stamp is long ago.
    qint64 sinceStamp(qint64 stamp) const;
    qint64 nowMs() const;

    bool m_restoring = false;
    QTimer m_hotTimer;
    QElapsedTimer m_clock;
    qint64 m_lastHotChange = -1;
    qint64 m_previousHotChange = -1;
    bool m_hotChanged = false;
};
