#pragma once
// A presets home for the import dialog's tests: Presets/{Warm, Portrait/{Soft, Cool}} written as
// preset files, and a tree of it loaded apart from the dialog's own (same rows, same paths).
#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsItem.h"
#include "Globals/Globals.h"
#include "Settings/Settings.h"

#include <QDir>
#include <memory>

namespace {
std::unique_ptr<CPresetsController> g_presets;

// Call once the user folder is set, before a dialog loads its tree.
void writePresetsTree()
{
    g_presets.reset();
    const QString home = CPresetsController::presetsHome().toQString();
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/Portrait"));
    CPresetsItem root(QStringLiteral("Presets"), nullptr, nullptr);
    auto* folder = new CPresetsItem(QStringLiteral("Portrait"), &root, nullptr);
    root.addChild(folder);
    for (auto* item : {new CPresetsItem(QStringLiteral("Warm"), &root, new Settings(true)),
                       new CPresetsItem(QStringLiteral("Soft"), folder, new Settings(true)),
                       new CPresetsItem(QStringLiteral("Cool"), folder, new Settings(true))}) {
        item->saveSettings();
        delete item;
    }
}

[[maybe_unused]] CPresetsItem* presetsRoot()
{
    if (!g_presets)
        g_presets.reset(new CPresetsController(nullptr));
    return g_presets->getPresetsRoot();
}

[[maybe_unused]] CPresetsItem* find(CPresetsItem* below, const QString& relative)
{
    return g_presets ? g_presets->findItem(below, relative) : nullptr;
}
} // namespace
