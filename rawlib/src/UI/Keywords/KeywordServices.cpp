// The manager windows' side of Keywords/KeywordServices.h: their trees and models.
#include "Keywords/KeywordServices.h"

#include "UI/Keywords/CIptcDataManager.h"
#include "UI/Keywords/CIptcDataModel.h"
#include "UI/Keywords/CIptcDataSetModel.h"
#include "UI/Keywords/CKeywordManager.h"
#include "UI/Keywords/CKeywordModel.h"
#include "UI/Keywords/CKeywordSetModel.h"

#include <QTreeView>

namespace KeywordServices {

namespace {
// Opens the editor on a row. An invalid index is ignored, so the edit functions below can pass on
// whatever the model returns.
void editRow(QTreeView* tree, const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The row becomes current first, so that selection and keyboard focus are on it when the
    // editor opens.
    tree->setCurrentIndex(index);
    tree->edit(index);
}
} // namespace

// ---- keywords ----

QModelIndexList selectedKeywordRows(CKeywordManagerWidget* view) { return view->selectedKeywordRows(); }
QAbstractItemModel* keywordModel(CKeywordManagerWidget* view) { return view->keywordModel(); }
// The keyword is passed as both ends of the range, so just its own row is reported as changed.
void keywordChanged(CKeywordManagerWidget* view, CKeyword* keyword) { view->dataChanged(keyword, keyword); }

// Call before the keywords are added, and follow with keywordsEndInsert once they are in place.
// Views expect the two as a pair with the change between them.
void keywordsBeginInsert(CKeywordManagerWidget* view, CKeyword* parent, int first, int last)
{
    view->keywordModel()->beginInsert(parent, first, last);
}

void keywordsEndInsert(CKeywordManagerWidget* view) { view->keywordModel()->endInsert(); }
// Call while the keyword is still in the tree, then remove it, then call keywordsEndRemove.
void keywordsBeginRemove(CKeywordManagerWidget* view, CKeyword* keyword) { view->keywordModel()->beginRemove(keyword); }
void keywordsEndRemove(CKeywordManagerWidget* view) { view->keywordModel()->endRemove(); }

void editKeyword(CKeywordManagerWidget* view, CKeyword* keyword)
{
    editRow(view->keywordTreeView, view->keywordModel()->createModelIndex(keyword));
}

// ---- keyword sets ----

QModelIndexList selectedKeywordSetRows(CKeywordManagerWidget* view) { return view->selectedSetRows(); }

// A null parent announces new sets, while a given set announces keywords inside it. Both positions
// are inclusive: one set added at row 2 passes 2 and 2.
void keywordSetsBeginInsert(CKeywordManagerWidget* view, CKeywordSet* parent, int first, int last)
{
    view->keywordSetModel()->beginInsert(parent, first, last);
}

void keywordSetsEndInsert(CKeywordManagerWidget* view) { view->keywordSetModel()->endInsert(); }
// The set's row is looked up during this call, so the controller must drop the set only
// afterwards.
void keywordSetsBeginRemove(CKeywordManagerWidget* view, CKeywordSet* set) { view->keywordSetModel()->beginRemove(set); }
// This overload takes one keyword out of its set. The keyword must still know its owning set,
// which supplies the parent row.
void keywordSetsBeginRemove(CKeywordManagerWidget* view, CKeyword* entry) { view->keywordSetModel()->beginRemove(entry); }
void keywordSetsEndRemove(CKeywordManagerWidget* view) { view->keywordSetModel()->endRemove(); }
void keywordSetChanged(CKeywordManagerWidget* view, CKeywordSet* set) { view->keywordSetModel()->dataChanged(set, set); }
// A keyword without an owning set has no row here, and nothing is redrawn for it.
void keywordSetEntryChanged(CKeywordManagerWidget* view, CKeyword* entry) { view->keywordSetModel()->dataChanged(entry); }

// Starts renaming, as the index is in the name column. A new set has to be listed by the
// controller and its insert finished first; for an unlisted set the index is invalid and no editor
// opens.
void editKeywordSet(CKeywordManagerWidget* view, CKeywordSet* set)
{
    editRow(view->setsTreeView, view->keywordSetModel()->createModelIndex(set, nullptr));
}

// ---- metadata fields ----

void fieldsBeginInsert(CIptcDataManagerWidget* view, CIptcData* parent, int first, int last)
{
    view->iptcDataModel()->beginInsert(parent, first, last);
}

void fieldsEndInsert(CIptcDataManagerWidget* view) { view->iptcDataModel()->endInsert(); }
// Fields have no remove pair here. Changes that are not plain inserts are bracketed by this reset
// and fieldsEndReset.
void fieldsBeginReset(CIptcDataManagerWidget* view) { view->iptcDataModel()->beginReset(); }
void fieldsEndReset(CIptcDataManagerWidget* view) { view->iptcDataModel()->endReset(); }
void fieldChanged(CIptcDataManagerWidget* view, CIptcData* field) { view->dataChanged(field, field); }

// ---- metadata sets ----

QModelIndexList selectedIptcSetRows(CIptcDataManagerWidget* view) { return view->selectedSetRows(); }

// As with keyword sets, the parent tells where the rows go, and iptcSetsEndInsert has to follow
// the change.
void iptcSetsBeginInsert(CIptcDataManagerWidget* view, CIptcDataSet* parent, int first, int last)
{
    view->iptcDataSetModel()->beginInsert(parent, first, last);
}

void iptcSetsEndInsert(CIptcDataManagerWidget* view) { view->iptcDataSetModel()->endInsert(); }
void iptcSetsBeginRemove(CIptcDataManagerWidget* view, CIptcDataSet* set) { view->iptcDataSetModel()->beginRemove(set); }
// The argument's type chooses between removing a whole set and removing one member. Either way
// iptcSetsEndRemove closes the removal.
void iptcSetsBeginRemove(CIptcDataManagerWidget* view, CIptcData* member) { view->iptcDataSetModel()->beginRemove(member); }
void iptcSetsEndRemove(CIptcDataManagerWidget* view) { view->iptcDataSetModel()->endRemove(); }
void iptcSetChanged(CIptcDataManagerWidget* view, CIptcDataSet* set) { view->iptcDataSetModel()->dataChanged(set, set); }
void iptcSetMemberChanged(CIptcDataManagerWidget* view, CIptcData* member) { view->iptcDataSetModel()->dataChanged(member); }

// Works on the tree of sets, not on the tree of fields, and does nothing when the model has no
// valid index for the set.
void editIptcSet(CIptcDataManagerWidget* view, CIptcDataSet* set)
{
    editRow(view->setsTreeView, view->iptcDataSetModel()->createModelIndex(set, nullptr));
}

} // namespace KeywordServices
