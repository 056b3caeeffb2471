// One copy set, and what pressing its hotkey does: the options the set names and the layers its
// mode selects are copied from the hot version to the clipboard as settings text. Nothing is
// changed or pushed; the ordinary paste applies the text.
#include "Commands/CopySetData.h"

#include "Commands/CommandViewServices.h"
#include "Commands/Commander.h"
#include "Settings/Settings.h"
#include "Asset/VersionAsset.h"
#include "Utilities/XQString.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QShortcut>

#include <memory>

CopySetData::CopySetData() : QObject(nullptr) {}

CopySetData::~CopySetData()
{
    delete settings;
}

void CopySetData::copy(CopySetData* target)
{
    if (!target || target == this)
        return;
    target->name = name;
    target->displayName = displayName;
    target->hotkey = hotkey;
    target->modified = modified;
    target->copyLayersMode = copyLayersMode;
    delete target->settings;
    target->settings = settings ? new Settings(settings) : nullptr;
}

void CopySetData::copyLayers(int mode)
{
    if (mode >= NoLayer && mode <= HealCloneLayer)
        copyLayersMode = CopyLayers(mode);
}

void CopySetData::shortcut(QShortcut* shortcut)
{
    if (!shortcut)
        return;
    connect(shortcut, &QShortcut::activated, this, &CopySetData::trigger);
    connect(shortcut, &QShortcut::activatedAmbiguously, this, &CopySetData::triggerAmbiguous);
}

void CopySetData::trigger()
{
    Commander* commander = Commander::instance();
    AssetPtr<VersionAsset> hot = commander->hotVersion;
    if (hot.isNull())
        return;
    // Follows the commander's hot version; waits until its settings are loaded.
    CommandViewServices::copySetSettings(settings, copyLayersMode, [&](Settings* copied) {
        XQString text;
        if (!copied->writeToString(text))
            return;
        QGuiApplication::clipboard()->setText(text.value(), QClipboard::Clipboard);
        commander->showMessage(tr("Copy Set: %1").arg(displayName), 1.0, false);
    });
}

void CopySetData::triggerAmbiguous()
{
    auto* shortcut = qobject_cast<QShortcut*>(sender());
    if (!shortcut)
        return;
    qDebug() << "The shortcut" << shortcut->key().toString(QKeySequence::PortableText) << "for CopySet" << name
             << "is also assigned to something else." << name << "cannot be run until this is resolved.";
}
