#pragma once
// Small pieces the version commands share: live assets waited for on the GUI thread, a progress
// box that exists only where widgets can be shown, and the stored settings rows of one settings
// id kept as they are, so that a command can put back exactly what it took away.

#include "Asset/Asset.h"
#include "Asset/AssetManager.h"
#include "Catalogue/DbID.h"

#include <QApplication>
#include <QList>
#include <QProgressDialog>
#include <QString>
#include <QVariant>

#include <memory>

namespace versioncommands {

// The live asset of an id, loaded and valid; null otherwise.
template <class T> AssetPtr<T> live(const DbID& id)
{
    if (id.isNull())
        return AssetPtr<T>();
    AssetPtr<T> a(AssetManager::instance()->getAsset(id, "", false));
    if (a.isNull())
        return a;
    AutoUser user;
    if (a->waitBlock(user) != 0 || !a->valid())
        return AssetPtr<T>();
    return a;
}

template <class T> bool ready(const AssetPtr<T>& a)
{
    if (a.isNull())
        return false;
    AutoUser user;
    return a->waitBlock(user) == 0 && a->valid();
}

// A progress box without a cancel button, shown after a second of work.
class Progress
{
public:
    Progress(const QString& label, int maximum, bool show = true)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_dialog.reset(new QProgressDialog(label, QString(), 0, maximum, nullptr));
        m_dialog->setCancelButton(nullptr);
        m_dialog->setMinimumDuration(1000);
        m_dialog->setValue(0);
        if (show)
            m_dialog->show();
        QCoreApplication::processEvents();
    }
    void setValue(int value)
    {
        if (m_dialog)
            m_dialog->setValue(value);
    }
    int value() const { return m_dialog ? m_dialog->value() : 0; }
    void advance() { setValue(value() + 1); }
    void close()
    {
        if (m_dialog)
            m_dialog->close();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// One stored row of NewSettings or NewSettingsMulti.
struct StoredSettingsRow {
    bool multi = false;
    int layer = 0;
    QString name;
    QVariant value;
    int remove = 0;
};

// The edit history of one settings id: its History rows and the Revision rows they name.
struct StoredHistory {
    QList<QVariantList> history;   // settingsID, revision, name, newValue, oldValue, layer, remove
    QList<QVariantList> revisions; // revision, newValue, remove
};

// Every stored row of a settings id; false when they could not be read.
bool readStoredSettings(const DbID& id, QList<StoredSettingsRow>& rows);
// Writes the rows under the id, inside the caller's transaction; false on the first failure.
[[nodiscard]] bool writeStoredSettings(const DbID& id, const QList<StoredSettingsRow>& rows);
bool readStoredHistory(const DbID& id, StoredHistory& stored);
// Inside the caller's transaction; rows already there are left as they are.
[[nodiscard]] bool writeStoredHistory(const DbID& id, const StoredHistory& stored);

} // namespace versioncommands
