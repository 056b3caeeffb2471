#pragma once
// Imports a tab-indented keyword list into the catalogue's metadata tree, below a parent
// keyword or the keyword root. The import is done by the constructor and cannot be undone:
// undo and redo report failure, so the command stack drops the command at once.

#include "Commands/BUndoData.h"
#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

class QTextStream;

class ImportKeywordsCommand : public BCommand
{
public:
    // One keyword per line; the number of tabs in a line is its depth. A line deeper than the
    // one before nests one level below it; a shallower one goes back up, but never above the
    // first level of the import. A parent id with a zero half means the keyword root; a zero
    // catalogue means the first mounted one, and throws when none is.
    ImportKeywordsCommand(QTextStream& stream, DbID parent);

    bool undo() override { return false; }
    bool redo() override { return false; }

    // The nodes the import added.
    const BUndoData& record() const { return m_undo; }

private:
    BUndoData m_undo;
};
