#include "PresetLookup.h"

#include "Preset.h"
#include "PresetFile.h"
#include "PresetGroup.h"
#include "PresetStorage.h"

QStringList builtInPresetFiles()
{
    return {QStringLiteral(":/presets/corevia.preset"),     QStringLiteral(":/presets/lifestyle.preset"),
            QStringLiteral(":/presets/portraiture.preset"), QStringLiteral(":/presets/outdoors.preset"),
            QStringLiteral(":/presets/exposure.preset"),    QStringLiteral(":/presets/legacy.preset")};
}

namespace {

// Searches the groups (which the caller owns) for the name; the first preset seen goes to
// `first` when it is still null.
QSharedPointer<Preset> findIn(const QList<PresetGroup*>& groups, const QString& name,
                              QSharedPointer<Preset>* first)
{
    for (PresetGroup* group : groups)
        for (const QSharedPointer<Preset>& preset : group->presets()) {
            if (first && first->isNull())
                *first = preset;
            if (preset->name(QString()) == name)
                return preset;
        }
    return {};
}

}  // namespace

QSharedPointer<Preset> getPresetWithName(const QString& name)
{
    QSharedPointer<Preset> fallback;
    for (const QString& path : builtInPresetFiles()) {
        const QList<PresetGroup*> groups = PresetFile::fromFile(path, true, false).groups();
        const QSharedPointer<Preset> found = findIn(groups, name, &fallback);
        qDeleteAll(groups);
        if (found)
            return found;
    }
    PresetDirectoryLoader loader(QString{});
    loader.load();
    const QList<PresetGroup*> groups = loader.groups();
    const QSharedPointer<Preset> found = findIn(groups, name, nullptr);
    qDeleteAll(groups);
    return found ? found : fallback;
}
