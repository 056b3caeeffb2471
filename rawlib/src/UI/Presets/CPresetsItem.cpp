// The presets tree's items, their paths and the reading and writing of preset files.
#include "UI/Presets/CPresetsItem.h"

#include "Globals/Globals.h"
#include "Utilities/LocaleMapper.h"
#include "Settings/Settings.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const char* const kExtension = ".xmp";

QString userFolder()
{
    return globals ? globals->userHome.toQString() : QString();
}
}

CPresetsItem::CPresetsItem(const QString& name, CPresetsItem* parent, Settings* settings)
    : m_settings(settings), m_name(name), m_parent(parent)
{
}

CPresetsItem::~CPresetsItem()
{
    // The item owns its settings, mapper and children, but does not take itself out of the
    // parent's list. Deleting an attached item alone would leave a dangling pointer there.
    delete m_settings;
    delete m_localeMapper;
    qDeleteAll(m_children);
}

// Does not set the child's parent: the child must have been constructed with this item as parent,
// or its path and row would be wrong.
void CPresetsItem::addChild(CPresetsItem* child)
{
    m_children.append(child);
    setFolder(true);
}

void CPresetsItem::setFolder(bool folder)
{
    if (folder == m_folder)
        return;
    delete m_localeMapper;
    m_folder = folder;
    // Built after m_folder is set, because filePath() depends on it: "A" as a folder, "A.xmp" as a
    // preset. An unchanged flag returns early and keeps the present mapper.
    m_localeMapper = new LocaleMapper(filePath(), QStringLiteral("xmp"));
}

int CPresetsItem::row() const
{
    if (!m_parent)
        return 0;
    // Gives -1 for an item that knows its parent but has not been added to it yet. The cast is
    // needed only because the list holds non-const pointers.
    return m_parent->m_children.indexOf(const_cast<CPresetsItem*>(this));
}

// Built on each call by climbing to the root, so renaming a folder moves the paths of all items
// below it. A preset's path has no extension, and the root ignores its own name.
QString CPresetsItem::path() const
{
    if (!m_parent)
        return userFolder() + QStringLiteral("/Presets");
    return m_parent->path() + QLatin1Char('/') + m_name;
}

QString CPresetsItem::filePath() const
{
    return m_folder ? path() : path() + QLatin1String(kExtension);
}

QString CPresetsItem::fileName() const
{
    return m_folder ? m_name : m_name + QLatin1String(kExtension);
}

// The form in which favourites and expanded folders are stored: with the user folder "/home/u",
// the item "/home/u/Presets/A/B" gives "Presets/A/B". It begins with the root's name because
// findItem expects that.
QString CPresetsItem::relativePath() const
{
    QString relative = path();
    relative.remove(userFolder() + QLatin1Char('/'));
    return relative;
}

LocaleMapper* CPresetsItem::localeMapper() const
{
    // The nearest mapper wins: the item's own if it has one, else that of the closest ancestor.
    for (const CPresetsItem* item = this; item; item = item->m_parent)
        if (item->m_localeMapper)
            return item->m_localeMapper;
    return nullptr;
}

QString CPresetsItem::displayName() const
{
    LocaleMapper* mapper = localeMapper();
    return mapper ? mapper->translate(m_name) : m_name;
}

Settings* CPresetsItem::settings()
{
    if (m_folder)
        return nullptr;
    // Read from disk on first use and kept afterwards; the item remains the owner. A failed load
    // leaves null, so the next call tries the file again.
    if (!m_settings)
        m_settings = loadSettings(path());
    return m_settings;
}

// Returns new settings owned by the caller, or null. Each failure after the file is opened only
// clears ok, so the settings are freed in one place at the end.
Settings* CPresetsItem::loadSettings(const QString& path)
{
    Settings* settings = new Settings(false);
    const QString file = path + QLatin1String(kExtension);
    QFile in(file);
    if (!in.exists() || !in.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "File does not exist or could not be opened: " << file;
        delete settings;
        return nullptr;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    bool ok = !bytes.isEmpty();
    if (!ok)
        qDebug().noquote() << "Error reading Presets: " << file;
    // The XMP toolkit reports malformed packets by throwing; the exceptions are caught here so
    // that a broken preset counts as unreadable and does not end the listing or applying of
    // others.
    try {
        TXMPMeta<XQString> packet;
        registerXMP(packet);
        if (ok)
            packet.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
        XQString prefix;
        if (ok && TXMPMeta<XQString>::GetNamespacePrefix(kXmpNsDorrinToplevel, &prefix)
            && packet.DoesPropertyExist(kXmpNsDorrinToplevel, "settings"))
            ok = settings->importXMP(packet, prefix.value() + QLatin1String("settings/"),
                                     QString::fromLatin1(kXmpNsDorrinToplevel), false);
        else
            ok = false;
    } catch (const XMP_Error& e) {
        qDebug().noquote() << "XMP Error: " << e.GetID() << ", " << e.GetErrMsg() << file;
        ok = false;
    } catch (...) {
        qDebug().noquote() << "Unknown XMP Error." << file;
        ok = false;
    }
    if (!ok) {
        delete settings;
        return nullptr;
    }
    return settings;
}

// Needs settings in memory and returns false without them. If the text cannot be made or the file
// cannot be opened, the settings are kept.
bool CPresetsItem::saveSettings()
{
    if (!m_settings)
        return false;
    XQString text;
    if (!m_settings->writeToString(text))
        return false;
    const QString file = path() + QLatin1String(kExtension);
    // The new text goes to a temporary file beside the preset and replaces it only when complete,
    // so a failed write leaves the old preset as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "Could not open file: " << file;
        return false;
    }
    const QByteArray bytes = text.value().toUtf8();
    // commit() writes out the last buffered bytes unchecked: flushed and checked here first.
    const bool written = out.write(bytes) == bytes.size() && out.flush() && out.commit();
    if (!written) {
        out.cancelWriting();
        qDebug().noquote() << "Error writing new Preset: " << file;
    }
    // Dropped once a write was attempted, whether it worked or not; the next settings() call reads
    // the file, so memory and disk agree.
    delete m_settings;
    m_settings = nullptr;
    return written;
}

bool CPresetsItem::createFolder()
{
    const QString parentPath = m_parent ? m_parent->path() : QFileInfo(path()).path();
    QDir parentDir(parentPath);
    if (!parentDir.exists())
        return false;
    // Makes a single level and returns false if the entry already exists, which is why the parent
    // folder is checked first.
    const bool created = parentDir.mkdir(m_name);
    setFolder(true);
    return created;
}
