// Moving and removing preset files as undoable steps; the controller refreshes its tree after each.
#include "UI/Presets/CPresetsCommands.h"

#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsItem.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

// Every URL is checked before anything moves, and one bad URL makes the whole command invalid. The
// lists may then hold the URLs accepted before it, so isValid() has to be asked before redo().
CPresetsMoveCmd::CPresetsMoveCmd(CPresetsController* controller, CPresetsItem* target, const QList<QUrl>& urls,
                                 int row)
    : m_controller(controller), m_row(row)
{
    const QString targetDir = target ? target->filePath() : QString();
    if (!target || !target->isFolder() || !QFileInfo(targetDir).isDir()) {
        m_valid = false;
    } else {
        for (const QUrl& url : urls) {
            // An invalid or non-local URL becomes an empty path, which the check below refuses.
            const QFileInfo source(url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString());
            const QString to = QDir(targetDir).filePath(source.fileName());
            if (source.filePath().isEmpty() || !source.isFile() || source.suffix().toLower() != QLatin1String("xmp")
                || QFileInfo::exists(to)) {
                m_valid = false;
                break;
            }
            // Both lists grow together: index i of one belongs to index i of the other, and undo
            // relies on this by swapping them.
            m_sources << source.filePath();
            m_targets << to;
        }
    }
    setText(m_sources.size() < 2 ? QObject::tr("move preset") : QObject::tr("move presets"));
}

bool CPresetsMoveCmd::redo()
{
    return m_controller->doFileMove(m_sources, m_targets);
}

bool CPresetsMoveCmd::undo()
{
    return m_controller->doFileMove(m_targets, m_sources);
}

CPresetRemoveCmd::CPresetRemoveCmd(CPresetsController* controller, const QList<CPresetsItem*>& items)
    : m_controller(controller)
{
    // A folder takes its contents along, so a selected preset inside it must not be moved a second
    // time.
    for (const CPresetsItem* item : prunePresets(items))
        m_removed << item->filePath();
    setText(items.size() < 2 ? QObject::tr("remove preset") : QObject::tr("remove presets"));
}

bool CPresetRemoveCmd::redo()
{
    // Drops the paths of an earlier redo, so that undo sees only those of the latest one.
    m_trashed.clear();
    return m_controller->doMoveToTrash(m_removed, m_trashed);
}

bool CPresetRemoveCmd::undo()
{
    return m_controller->doRestoreFromTrash(m_removed, m_trashed);
}

QList<CPresetsItem*> CPresetRemoveCmd::prunePresets(const QList<CPresetsItem*>& items)
{
    QList<CPresetsItem*> kept;
    for (CPresetsItem* item : items) {
        bool nested = false;
        // Climbs until a selected ancestor turns up. Given folder F, F/a and b outside it, F and b
        // are kept.
        for (const CPresetsItem* up = item->parent(); up && !nested; up = up->parent())
            nested = items.contains(const_cast<CPresetsItem*>(up));
        if (!nested)
            kept << item;
    }
    return kept;
}
