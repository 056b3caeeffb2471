/*
 * Splits one change over many versions into groups that receive the same settings, with one
 * BulkSettingsChangedCmd for each group. The constructors do the grouping: by the name of the
 * defaults, by the lens data, or by the value stored now. redo() and undo() then only replay the
 * sub-commands. The paste and increment constructors read catalogue rows, so they first have
 * pending settings written. A constructor that gives up before grouping leaves no sub-commands,
 * and redo() then succeeds without doing anything.
 */
#include "Commands/GroupedSettingsCommands.h"

#include "Commands/BulkSettingsChangedCmd.h"
#include "Catalogue/CameraDefaults.h"
#include "DbManager/Database.h"
#include "Globals/Globals.h"
#include "Options/OptionIds.h"
#include "lens/LensDB.h"
#include "Asset/MemoryManager.h"
#include "Catalogue/NewSettingsTable.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAllocator.h"
#include "Commands/Commander.h"

#include <QDebug>
#include <QMap>
#include <QObject>
#include <QSqlError>

#include <map>
#include <memory>

namespace {

// The loaded versions store their pending settings before their rows are read. False, with the
// user told, when the catalogue refused some: a change made over rows that lack them would be
// lost with them at the next write.
bool storePendingSettings(const QList<DbID>& versions, const QString& action)
{
    auto* allocator =
        dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
    QStringList notStored;
    {
        // The lock is confined to this block, so the user is told of a failure after it has been
        // released.
        QWriteLocker lock(&NewSettingsTable::s_rwLock);
        if (allocator)
            notStored = allocator->writeSettings(true, versions);
    }
    if (notStored.isEmpty())
        return true;
    Commander::instance()->tellFailure(VersionAllocator::notStoredText(action, notStored));
    return false;
}

// Thrown when a query fails, to keep that apart from a row that does not exist, which
// storedValue() reports as a null value. The constructors then give up instead of taking an unread
// value for a missing one.
struct LookupFailed {
};

// One stored value of a version's live settings rows; null when the version has no row of it.
QVariant storedValue(const DbID& version, const QString& name, bool mainLayerOnly)
{
    BSqlQuery query(version.db, false);
    // The first form accepts only layer 0 and rows not marked removed; the second accepts a row of
    // any layer. A NULL in a remove column counts as not removed.
    const QString sql = mainLayerOnly
                          ? QStringLiteral("SELECT n.value FROM Version v JOIN NewSettings n ON n.settingsID = v.id WHERE "
                                           "v.id = ? AND coalesce(v.remove, 0) = 0 AND n.name = ? AND n.layer = 0 AND "
                                           "coalesce(n.remove, 0) = 0")
                          : QStringLiteral("SELECT n.value FROM Version v JOIN NewSettings n ON n.settingsID = v.id WHERE "
                                           "v.id = ? AND coalesce(v.remove, 0) = 0 AND n.name = ? LIMIT 1");
    if (mainLayerOnly)
        qDebug().noquote() << sql;
    query.prepare(sql);
    query.addBindValue(qlonglong(version.id));
    query.addBindValue(name);
    if (!query.connection().exec(query)) {
        qDebug().noquote() << query.lastQuery() << query.lastError().text();
        throw LookupFailed();
    }
    // A null value becomes an empty string or 0.0 in the caller's conversion, which
    // PasteLensCommand treats as missing lens data.
    return query.next() ? query.value(0) : QVariant();
}

bool hasLiveRow(const DbID& version)
{
    BSqlQuery query(version.db, false);
    query.prepare(QStringLiteral("SELECT id FROM Version WHERE id = ? AND coalesce(remove, 0) = 0"));
    query.addBindValue(qlonglong(version.id));
    if (!query.connection().exec(query)) {
        qDebug().noquote() << query.lastQuery() << query.lastError().text();
        throw LookupFailed();
    }
    return query.next();
}

// Defaults or reset-all: one sub-command per settings file name.
void applyDefaultFiles(GroupedSettingsCommand& command, QMap<DbID, BString>& names, bool reset,
                       const std::function<void(QList<DbID>, Settings*, const QString&)>& add)
{
    // Turns version-to-name into name-to-versions, so that a file is loaded once for all its
    // versions: v1 to A, v2 to B and v3 to A gives A with v1 and v3, and B with v2.
    std::map<QString, QList<DbID>> groups;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        groups[it.value().toQString()].append(it.key());
    for (const auto& group : groups) {
        QString name = group.first;
        std::unique_ptr<Settings> settings(new Settings(false));
        if (defaultsExists(BString(name))) {
            if (loadDefaults(settings.get(), BString(name)) != 0) {
                qDebug().noquote() << (reset ? "Couldn't load Reset-all-settings" : "Couldn't load defaults")
                                   << QStringLiteral("\"%1\"").arg(name);
                // Only this group is dropped; its versions stay as they are and the other groups
                // go on.
                continue;
            }
        } else {
            // Without a stored file, the settings are built from an empty main layer. It has to be
            // added and made current before the defaults are merged in.
            auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
            main->layerId = Settings::kMainLayerId;
            main->layerPos = 0;
            settings->addLayer(main);
            settings->curLayer = Settings::kMainLayerId;
            settings->mergeWithDefaults();
            name = reset ? QStringLiteral("Factory Reset-all Defaults") : QStringLiteral("Factory Defaults");
        }
        // Done for loaded and built-in defaults alike, so whatever value a loaded file brought for
        // this option is overwritten.
        if (SettingsLayer* main = settings->layerByID(Settings::kMainLayerId))
            if (main->options)
                main->options->setBool(OptionId::kHasSettings, 0, false, false);
        settings->allChanged = true;
        const QString text = reset ? QObject::tr("Reset all adjustments") : QObject::tr("Apply default: ") + name;
        add(group.second, settings.get(), text);
    }
    (void)command;
}
} // namespace

// The sub-commands belong to this command and go with it.
GroupedSettingsCommand::~GroupedSettingsCommand()
{
    qDeleteAll(subCommands);
}

bool GroupedSettingsCommand::redo()
{
    bool all = true;
    // The call stands to the left of &&, so every sub-command runs even after one has failed; the
    // other way round, the first failure would skip the rest.
    for (BulkSettingsChangedCmd* sub : qAsConst(subCommands))
        all = sub->redo() && all;
    return all;
}

bool GroupedSettingsCommand::undo()
{
    bool all = true;
    // Last done, first undone; here too a failure does not stop the remaining ones.
    for (int i = subCommands.size() - 1; i >= 0; --i)
        all = subCommands.at(i)->undo() && all;
    return all;
}

// The callers here delete their settings right after this call, so the sub-command must not depend
// on the pointer afterwards.
void GroupedSettingsCommand::addGroup(QList<DbID> versions, Settings* settings, const QString& text)
{
    subCommands.append(new BulkSettingsChangedCmd(versions, settings, text, QString()));
}

SetToDefaultsCommand::SetToDefaultsCommand(QList<DbID>& versions)
{
    QMap<DbID, BString> names;
    // On failure the command stays empty instead of throwing.
    if (!defaultsNames(versions, names)) {
        qDebug() << "Error in SetToDefaultsCommand constructor";
        qDebug() << "Couldn't get the names of the defaults";
        return;
    }
    applyDefaultFiles(*this, names, false,
                      [this](QList<DbID> group, Settings* s, const QString& text) { addGroup(group, s, text); });
}

ReSetAllSettingsCommand::ReSetAllSettingsCommand(QList<DbID>& versions)
{
    QMap<DbID, BString> names;
    if (!ResetAllSettingsNames(versions, names)) {
        qDebug() << "Error in ReSetAllSettingsCommand constructor";
        qDebug() << "Couldn't get the names of the reset-all defaults";
        return;
    }
    // Apart from where the names come from, this differs from applying defaults only in the texts:
    // the flag changes no setting.
    applyDefaultFiles(*this, names, true,
                      [this](QList<DbID> group, Settings* s, const QString& text) { addGroup(group, s, text); });
}

PasteLensCommand::PasteLensCommand(QList<DbID>& versions, Settings* settings)
{
    if (versions.isEmpty() || !settings) {
        qDebug() << "PasteLensCommand invoked with bad parameters";
        return;
    }
    try {
        // Has to come before the queries below, which see only what is in the rows.
        if (!storePendingSettings(versions, QObject::tr("Paste Image Settings")))
            return;
        SettingsLayer* pastedMain = settings->layerByID(Settings::kMainLayerId);
        OptionList* pasted = pastedMain ? pastedMain->options : nullptr;
        // Tells an option that was pasted from one that is absent. A pasted value wins even when
        // it is empty; only an absent one is read from each version. If make, model and lens are
        // pasted but the focal length is not, versions stored with 24 and 50 end up in separate
        // groups.
        auto holds = [&](int id) { return pasted && pasted->contains(id, 0); };
        bool found = false;
        const QString pastedMake = holds(OptionId::kProfilemake) ? pasted->getString(OptionId::kProfilemake, 0,
                                         found).toQString() : QString();
        const QString pastedModel = holds(OptionId::kProfilemodel) ? pasted->getString(OptionId::kProfilemodel,
                                          0, found).toQString() : QString();
        const QString pastedLens = holds(OptionId::kProfilelens) ? pasted->getString(OptionId::kProfilelens, 0,
                                         found).toQString() : QString();
        const double pastedFocal = holds(OptionId::kWarpfocal) ? pasted->getDouble(OptionId::kWarpfocal, 0,
                                         found) : 0.0;

        std::map<QString, QList<DbID>> groups;
        QMap<QString, Coefficients> cache;
        const QString noCoefficients = QStringLiteral("no coeff");
        try {
            for (const DbID& v : versions) {
                // Versions that are gone or marked removed get no part of the paste.
                if (!hasLiveRow(v))
                    continue;
                const QString make = holds(OptionId::kProfilemake) ? pastedMake : storedValue(v,
                                           QStringLiteral("profilemake"), false).toString();
                const QString model = holds(OptionId::kProfilemodel) ? pastedModel : storedValue(v,
                                            QStringLiteral("profilemodel"), false).toString();
                const QString lens = holds(OptionId::kProfilelens) ? pastedLens : storedValue(v,
                                           QStringLiteral("profilelens"), false).toString();
                const double focal = holds(OptionId::kWarpfocal) ? pastedFocal : storedValue(v,
                                           QStringLiteral("warpfocal"), false).toDouble();
                // Versions with incomplete lens data or a focal length of 0 share this key. They
                // still receive the paste, but no looked-up coefficients.
                QString key = noCoefficients;
                if (!make.isEmpty() && !model.isEmpty() && !lens.isEmpty() && focal != 0.0) {
                    // The focal length enters with six significant digits: 50.0 gives "50" and
                    // 23.4567891 gives "23.4568". Versions that differ only beyond that share one
                    // lookup, made with the focal length of the first.
                    key = make + model + lens + QString::number(focal, 'g', 6);
                    // Each key is looked up once. Without a lens database the key still forms a
                    // group, but the cache has no entry for it and the warp values below are left
                    // alone.
                    if (!cache.contains(key) && globals && globals->lensDb) {
                        Coefficients record;
                        bool calibrated = false;
                        globals->lensDb->getCoefficients(make, model, lens, focal, record, calibrated);
                        cache.insert(key, record);
                    }
                }
                groups[key].prepend(v);
            }
        } catch (const LookupFailed&) {
            // No group has become a sub-command yet, so a failed query partway leaves the whole
            // command empty.
            return;
        }
        for (const auto& group : groups) {
            // Each group gets its own copy, because the coefficients written below differ from
            // group to group and the caller's settings must stay unchanged.
            std::unique_ptr<Settings> copy(new Settings(static_cast<const Settings*>(settings)));
            if (cache.contains(group.first)) {
                const Coefficients& c = cache[group.first];
                SettingsLayer* main = copy->layerByID(Settings::kMainLayerId);
                if (main && main->options) {
                    const std::pair<int, double> warps[] = {{OptionId::kWarpa, c.a}, {OptionId::kWarpb, c.b},
                                                            {OptionId::kWarpc, c.c}};
                    // Looked-up coefficients only fill gaps: if the pasted settings hold kWarpa,
                    // that value stays and only kWarpb and kWarpc are set.
                    for (const auto& w : warps)
                        if (!holds(w.first))
                            main->options->setDouble(w.first, 0, w.second, false);
                }
            }
            addGroup(group.second, copy.get(), QObject::tr("Paste Image Settings"));
        }
    } catch (...) {
        qDebug() << "throw in PasteLensCommand";
    }
}

IncrementalChangeCommand::IncrementalChangeCommand(QList<DbID>& versions, QString name, int step, QString text)
{
    if (versions.isEmpty() || name.isEmpty()) {
        qDebug() << "IncrementalChangeCommand invoked with bad parameters";
        return;
    }
    try {
        if (!storePendingSettings(versions, text))
            return;
        // The sub-commands write a final value, not a difference, so each starting value needs its
        // own. Stored values 1, 3 and 1 with a step of 1 make two groups, set to 2 and 4.
        std::map<int, QList<DbID>> groups;
        try {
            for (const DbID& v : versions) {
                const QVariant stored = storedValue(v, name, true);
                // A version without a live row of this option on layer 0 is left out and stays
                // unchanged. Removed versions drop out here too, since the query filters them.
                if (!stored.isNull())
                    groups[stored.toInt()].prepend(v);
            }
        } catch (const LookupFailed&) {
            return;
        }
        for (const auto& group : groups) {
            std::unique_ptr<Settings> settings(new Settings(true));
            int value = group.first + step;
            if (name == QLatin1String("autorotate")) {
                // Keeps the value within 0 to 3: 3 + 1 wraps to 0. In C++ the remainder keeps the
                // sign, so 0 - 1 stays -1 and needs the added 4 to become 3. Other options are not
                // limited here.
                value %= 4;
                if (value < 0)
                    value += 4;
            }
            settings->layerByID(Settings::kMainLayerId)->options->setInt(name, 0, value);
            addGroup(group.second, settings.get(), text);
        }
    } catch (...) {
        qDebug() << "throw in IncrementalChangeCommand";
    }
}
