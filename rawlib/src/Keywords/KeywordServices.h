#pragma once
// What the keyword and metadata set controllers ask of their manager windows: the rows selected
// in a window's trees, the models that hear of every insertion, removal and change, and a name
// edit started on a set or keyword. Each takes the window the controller was given (never null;
// the controllers check). Defined beside the windows, in UI/Keywords/KeywordServices.cpp, so
// Keywords/ names no header of the interface.

#include <QModelIndexList>

class CIptcData;
class CIptcDataManagerWidget;
class CIptcDataSet;
class CKeyword;
class CKeywordManagerWidget;
class CKeywordSet;
class QAbstractItemModel;

namespace KeywordServices {
// The keyword manager window: the keyword tree.
QModelIndexList selectedKeywordRows(CKeywordManagerWidget* view);
// The keyword model, which the keyword completer completes from.
QAbstractItemModel* keywordModel(CKeywordManagerWidget* view);
void keywordChanged(CKeywordManagerWidget* view, CKeyword* keyword);
void keywordsBeginInsert(CKeywordManagerWidget* view, CKeyword* parent, int first, int last);
void keywordsEndInsert(CKeywordManagerWidget* view);
void keywordsBeginRemove(CKeywordManagerWidget* view, CKeyword* keyword);
void keywordsEndRemove(CKeywordManagerWidget* view);
// Makes the keyword's row current and opens its editor; nothing when the model has no row for it.
void editKeyword(CKeywordManagerWidget* view, CKeyword* keyword);

// The keyword manager window: the keyword sets tree.
QModelIndexList selectedKeywordSetRows(CKeywordManagerWidget* view);
void keywordSetsBeginInsert(CKeywordManagerWidget* view, CKeywordSet* parent, int first, int last);
void keywordSetsEndInsert(CKeywordManagerWidget* view);
void keywordSetsBeginRemove(CKeywordManagerWidget* view, CKeywordSet* set);
void keywordSetsBeginRemove(CKeywordManagerWidget* view, CKeyword* entry);
void keywordSetsEndRemove(CKeywordManagerWidget* view);
void keywordSetChanged(CKeywordManagerWidget* view, CKeywordSet* set);
void keywordSetEntryChanged(CKeywordManagerWidget* view, CKeyword* entry);
void editKeywordSet(CKeywordManagerWidget* view, CKeywordSet* set);

// The metadata set manager window: the field tree.
void fieldsBeginInsert(CIptcDataManagerWidget* view, CIptcData* parent, int first, int last);
void fieldsEndInsert(CIptcDataManagerWidget* view);
void fieldsBeginReset(CIptcDataManagerWidget* view);
void fieldsEndReset(CIptcDataManagerWidget* view);
void fieldChanged(CIptcDataManagerWidget* view, CIptcData* field);

// The metadata set manager window: the sets tree.
QModelIndexList selectedIptcSetRows(CIptcDataManagerWidget* view);
void iptcSetsBeginInsert(CIptcDataManagerWidget* view, CIptcDataSet* parent, int first, int last);
void iptcSetsEndInsert(CIptcDataManagerWidget* view);
void iptcSetsBeginRemove(CIptcDataManagerWidget* view, CIptcDataSet* set);
void iptcSetsBeginRemove(CIptcDataManagerWidget* view, CIptcData* member);
void iptcSetsEndRemove(CIptcDataManagerWidget* view);
void iptcSetChanged(CIptcDataManagerWidget* view, CIptcDataSet* set);
void iptcSetMemberChanged(CIptcDataManagerWidget* view, CIptcData* member);
void editIptcSet(CIptcDataManagerWidget* view, CIptcDataSet* set);
} // namespace KeywordServices
