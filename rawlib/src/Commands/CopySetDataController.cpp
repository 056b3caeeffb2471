// The copy sets of the process: their files in the copy-set folder and their hotkeys.
#include "Commands/CopySetDataController.h"

#include "Utilities/UserPrompt.h"
#include "Commands/CopySetData.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Settings/Settings.h"
#include "Utilities/XQString.h"
#include "Options/XmpNamespaces.h"

#include "../Utilities/SaveFileCommit.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QShortcut>

#include <memory>

// Mirrors a folder of XMP files, one per copy set, as a list of CopySetData objects, and gives
// each set whose key is accepted a QShortcut on the main window. The constructor loads the files
// and registers the keys; addList later swaps the whole list, saving the new sets and registering
// again. Shortcuts are created and released only in setCopySetHotkey, and a set's shortcutId is
// the key under which its shortcut sits in the shortcuts map. While editing is set, hotkey lookups
// and changes by display name work on editList and leave the live sets and shortcuts alone.
const char* const CopySetDataController::kNamespace = "dorrincopyset";

namespace {
// These property names are part of the stored format. After a rename, existing files would still
// load, but without their hotkey and layer mode.
const char* const kHotkey = "Hotkey";
const char* const kCopyLayers = "CopyLayers";
const char* const kPrefix = "copyset";
} // namespace

CopySetDataController::CopySetDataController()
    : QObject(nullptr), localeMapper(QString(copySetHome()), QStringLiteral("xmp"))
{
    // The sets must exist before their keys can be registered, and load needs localeMapper, which
    // the initializer list has already built.
    load();
    registerActions();
}

CopySetDataController::~CopySetDataController()
{
    // The shortcuts are not deleted here: they are children of the main window widget. Deleting a
    // set ends its signal connections, so a remaining shortcut cannot call into a dead set.
    qDeleteAll(copySets);
    copySets.clear();
}

BString CopySetDataController::copySetHome()
{
    return BString((globals ? QString(globals->userHome) : QString()) + QStringLiteral("/CopySets"));
}

bool CopySetDataController::isStorableName(const QString& name)
{
    // One entry of the folder and not a hidden one: loading passes hidden files over.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}

QString CopySetDataController::filePath(const QString& name)
{
    return QString(copySetHome()) + QLatin1Char('/') + name + QStringLiteral(".xmp");
}

void CopySetDataController::registerNamespace()
{
    TXMPMeta<XQString>::RegisterNamespace(kNamespace, kPrefix);
}

CopySetData* CopySetDataController::getData(int index) const
{
    if (index < 0 || index >= copySets.size())
        return nullptr;
    return copySets.at(index);
}

// ---- files ----

bool CopySetDataController::load()
{
    // Replaces the list with what the folder holds. A missing folder yields an empty list, and a
    // file that cannot be read or parsed costs only its own set, so the result is true in either
    // case.
    qDeleteAll(copySets);
    copySets.clear();

    const QDir folder{QString(copySetHome())};
    const QFileInfoList entries = folder.entryInfoList({QStringLiteral("*.xmp")}, QDir::Files | QDir::NoDotAndDotDot,
                                                       QDir::Name | QDir::IgnoreCase);
    // Needed before the reads below: the XMP toolkit throws on a property of an unregistered
    // namespace, and a file need not declare this one itself.
    registerNamespace();
    for (const QFileInfo& entry : entries) {
        if (entry.isHidden() || !entry.isFile())
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug() << "File does not exist or could not be opened: " << entry.fileName();
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.isEmpty()) {
            qDebug() << "Error reading CopySet: " << entry.fileName();
            continue;
        }

        // Declared outside the try block and held by a unique_ptr, so each continue or exception
        // below frees a half-read Settings.
        std::unique_ptr<Settings> settings;
        XQString hotkey;
        XQString layers;
        try {
            TXMPMeta<XQString> meta;
            meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
            XQString prefix;
            // The toolkit returns the prefix with its colon, so for a prefix "p:" the import path
            // becomes "p:settings/". If the namespace is not registered there is no path to build
            // and the file is skipped.
            if (!TXMPMeta<XQString>::GetNamespacePrefix(kXmpNsDorrinToplevel, &prefix))
                continue;
            if (!meta.GetProperty(kNamespace, kHotkey, &hotkey, nullptr))
                hotkey = XQString();
            if (!meta.GetProperty(kNamespace, kCopyLayers, &layers, nullptr))
                layers = XQString();
            // The settings are the one required part. A file without a hotkey or layer mode still
            // becomes a set, with an empty key and NoLayer.
            if (!meta.DoesPropertyExist(kXmpNsDorrinToplevel, "settings"))
                continue;
            settings.reset(new Settings(false));
            if (!settings->importXMP(meta, prefix.value() + QStringLiteral("settings/"),
                                     QString::fromLatin1(kXmpNsDorrinToplevel), false))
                continue;
        } catch (const XMP_Error& e) {
            qDebug() << "XMP Error: " << e.GetID() << ", " << QString::fromUtf8(e.GetErrMsg());
            continue;
        } catch (...) {
            qDebug() << "Unknown XMP Error.";
            continue;
        }

        auto* set = new CopySetData;
        // Strips only the last suffix, the exact reverse of filePath: "a.b.xmp" gives "a.b", which
        // saves to "a.b.xmp" again. This name identifies the file; the translated displayName is
        // for showing and for lookups by display name.
        set->name = entry.completeBaseName();
        set->displayName = localeMapper.translate(set->name);
        set->settings = settings.release();
        if (!hotkey.value().isEmpty())
            set->hotkey = QKeySequence::fromString(hotkey.value(), QKeySequence::NativeText);
        if (!layers.value().isEmpty()) {
            bool ok = false;
            const int mode = layers.value().toInt(&ok, 10);
            // Text that is no number leaves NoLayer. A number such as 7 parses, but the int
            // overload of copyLayers ignores anything outside 0 to 3.
            if (ok)
                set->copyLayers(mode);
        }
        copySets.append(set);
    }
    return true;
}

bool CopySetDataController::save(CopySetData* set)
{
    if (!set)
        return false;
    bool stored = false;
    XQString text;
    const QString path = filePath(set->name);
    if (!isStorableName(set->name)) {
        qDebug() << "Copy set name is not a file name: " << set->name;
    } else if (set->settings && set->settings->writeToString(text)) {
        try {
            TXMPMeta<XQString> meta;
            const QByteArray bytes = text.value().toUtf8();
            // The settings text is parsed back into a packet so that the hotkey and layer mode can
            // be added beside the settings in one file. The length is that of the UTF-8 bytes, not
            // of the characters.
            meta.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
            registerNamespace();
            meta.SetProperty(kNamespace, kHotkey, XQString(set->hotkey.toString(QKeySequence::PortableText)), 0);
            meta.SetProperty(kNamespace, kCopyLayers, XQString(QString::number(int(set->copyLayersMode))), 0);
            XQString packet;
            meta.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
            const QByteArray out = packet.value().toUtf8();
            // The old file stays whole until the new one is complete.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                qDebug() << "Could not open file: " << path;
            } else if (file.write(out) != out.size()) {
                // After a short write the temporary file is dropped, stored stays false and an
                // existing file at the path is untouched.
                file.cancelWriting();
            } else {
                stored = commitSaveFile(file);
            }
        } catch (const XMP_Error& e) {
            qDebug() << "XMP Error: " << e.GetID() << ", " << QString::fromUtf8(e.GetErrMsg());
        } catch (...) {
            qDebug() << "Unknown XMP Error.";
        }
    }
    if (!stored)
        qDebug() << "CopySetDataController::save - Error saving";
    return stored;
}

bool CopySetDataController::addList(QList<CopySetData*>* list)
{
    // Takes ownership of the sets in the list, though not of the list itself. None of them may be
    // one of the current sets, because those are deleted before the list is read. A null list
    // removes every set and its file.
    QSet<QString> oldNames;
    for (CopySetData* set : copySets) {
        oldNames.insert(set->name);
        QKeySequence none;
        // An empty key makes setCopySetHotkey release the set's shortcut. This has to happen while
        // the old set still exists and before registerActions, so that a new set can take over the
        // same key.
        setCopySetHotkey(none, set, false);
    }
    qDeleteAll(copySets);
    copySets.clear();

    bool allStored = true;
    QSet<QString> newNames;
    if (list) {
        for (CopySetData* set : *list) {
            if (!set)
                continue;
            copySets.append(set);
            newNames.insert(set->name);
            // save stands first in the expression so that it runs even after an earlier failure;
            // the other way round, one failed set would keep all later ones from being written.
            allStored = save(set) && allStored;
            set->modified = false;
        }
    }
    // A set that could not be stored keeps whatever file it had, also under an old name.
    // A file of a set under its old name that stays would bring the set back at the next start.
    if (allStored)
        for (const QString& name : oldNames)
            if (!newNames.contains(name) && isStorableName(name) && !QFile::remove(filePath(name)) &&
                QFileInfo::exists(filePath(name))) {
                // Reached only if the file still exists after the failed removal; one that was
                // already gone is no failure. Renaming set A to B, for example, writes B.xmp and
                // then removes A.xmp here.
                qWarning().noquote() << "A copy set's old file could not be removed:" << filePath(name);
                allStored = false;
            }
    registerActions();
    return allStored;
}

// ---- hotkeys ----

void CopySetDataController::registerActions()
{
    for (CopySetData* set : copySets) {
        if (set->hotkey.isEmpty()) {
            set->shortcutId = CopySetData::kRefusedShortcutId;
            continue;
        }
        // A copy, because setCopySetHotkey takes the key by reference and overwrites set->hotkey.
        // Sets register in list order: if A and B both load with Ctrl+1, A gets it, and B's key is
        // cleared in memory while its file stays as it is.
        QKeySequence key = set->hotkey;
        setCopySetHotkey(key, set, false);
    }
}

bool CopySetDataController::setCopySetHotkey(QKeySequence& key, CopySetData* set, bool showDialog)
{
    DorrinMainWindow* window = globals ? globals->mainWindow : nullptr;
    if (!set || !window)
        return false;
    QString owner;
    bool inUse = !key.isEmpty() && GlobalsServices::hotkeyInUse(window, key, owner, nullptr);
    // While the constructor registers, the globals do not hold this controller yet, so the main
    // window cannot see its shortcuts.
    if (!inUse && !key.isEmpty() && globals->copySetDataController != this)
        inUse = hotkeyInUse(key, owner);
    if (inUse) {
        const QString keyText = key.toString(QKeySequence::PortableText);
        if (showDialog) {
            UserPrompt::Warning notice;
            notice.heading = tr("The shortcut was not set.");
            notice.id = QStringLiteral("hotkeyInUse");
            notice.parent = GlobalsServices::mainWindowWidget(window);
            notice.message = tr("The shortcut %1 is being used by %2").arg(keyText, owner);
            notice.inform = true;
            UserPrompt::run(notice);
        }
        qDebug() << "The shortcut " << keyText << "is in use by " << owner;
        set->hotkey = QKeySequence();
        set->shortcutId = CopySetData::kRefusedShortcutId;
        return false;
    }

    // A set marked as new has no shortcut to release. The refused mark passes this test but is
    // never a key of the map, so the lookup simply finds nothing.
    if (set->shortcutId != CopySetData::kNewShortcutId) {
        auto it = shortcuts.find(set->shortcutId);
        if (it != shortcuts.end()) {
            QShortcut* old = it.value();
            shortcuts.erase(it);
            if (old) {
                old->disconnect(set);
                delete old;
            }
        }
    }
    set->hotkey = key;
    if (key.isEmpty()) {
        // Clearing a key counts as success and returns the set to the new state.
        set->shortcutId = CopySetData::kNewShortcutId;
        return true;
    }
    qDebug() << "Trying to set copyset shortcut " << key.toString(QKeySequence::PortableText) << " for "
             << set->name;
    auto* shortcut = new QShortcut(GlobalsServices::mainWindowWidget(window));
    shortcut->setKey(key);
    // Read after setKey, since setting the key is what registers the shortcut and gives it its id.
    set->shortcutId = shortcut->id();
    set->shortcut(shortcut);
    shortcuts.insert(set->shortcutId, shortcut);
    return true;
}

bool CopySetDataController::hotkeyInUse(QKeySequence& key, QString& owner)
{
    owner.clear();
    if (editing) {
        if (!editList || key.isEmpty())
            return false;
        // Compares the whole sequence, so "Ctrl+K, Ctrl+C" does not clash with a plain "Ctrl+K".
        for (CopySetData* copy : *editList)
            if (copy && copy->hotkey == key) {
                owner = QStringLiteral("CopySet|") + copy->displayName;
                return true;
            }
        return false;
    }
    // Tests the registered shortcuts rather than the sets' hotkey fields: during registration the
    // set in hand already carries the key and would be reported as its own rival.
    for (auto it = shortcuts.constBegin(); it != shortcuts.constEnd(); ++it)
        if (it.value() && it.value()->key() == key) {
            owner = copySetNameForHotkey(key);
            return true;
        }
    return false;
}

QString CopySetDataController::copySetNameForHotkey(QKeySequence& key)
{
    if (editing) {
        if (!editList || key.isEmpty())
            return QString();
        for (CopySetData* copy : *editList)
            if (copy && copy->hotkey == key)
                return QStringLiteral("CopySet|") + copy->displayName;
        return QString();
    }
    for (CopySetData* set : copySets)
        if (set->hotkey == key)
            return QStringLiteral("CopySet|") + set->displayName;
    return QString();
}

void CopySetDataController::setHotkeyForCopySet(QString displayName, QKeySequence key)
{
    if (editing) {
        if (!editList)
            return;
        for (CopySetData* copy : *editList)
            if (copy && copy->displayName == displayName) {
                // Only noted on the edited copy; no shortcut is made and no conflict is checked.
                copy->hotkey = key;
                return;
            }
        return;
    }
    for (CopySetData* set : copySets)
        if (set->displayName == displayName) {
            // Takes effect at once but is not written to the set's file. A key in use is refused
            // without a dialog, which leaves the set without a hotkey.
            setCopySetHotkey(key, set, false);
            return;
        }
}

void CopySetDataController::setItemHotkey(CopySetData* set, QKeySequence key)
{
    if (!set || key == set->hotkey)
        return;
    // Records the key without checking or registering it; it starts to work when registerActions
    // next covers the set, as at the end of addList.
    set->hotkey = key;
    set->modified = true;
}

// ---- the globals' controller ----

CopySetDataController* GlobalsServices::createCopySetDataController()
{
    // The caller owns the result and gives it back to destroyCopySetDataController. Loading and
    // registration are finished before the caller can store the pointer, which is why
    // setCopySetHotkey checks whether the globals hold this controller yet.
    return new CopySetDataController;
}

void GlobalsServices::destroyCopySetDataController(CopySetDataController* controller)
{
    delete controller;
}
