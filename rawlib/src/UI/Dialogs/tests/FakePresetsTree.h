/*
 * Defines the presets controller and its data model over a small fixed tree held in memory, so a
 * dialog can show presets without reading any files. Controller and model share one tree, built at
 * first use. The model's indexes carry item pointers, from which it works out rows, parents and
 * names.
 */
#pragma once
// A presets tree for the import dialog's tests in place of the presets panel's (strong definitions
// over the library's stand-ins; include in one file per test program).
#include "CPresetsController.h"
#include "CPresetsDataModel.h"
#include "CPresetsItem.h"

// ---- a presets tree: Presets/{Warm, Portrait/{Soft, Cool}} ----
namespace {
// Built once and not deleted here, so item pointers inside model indexes stay valid for the rest
// of the program, even after a controller is destroyed.
CPresetsItem* g_root = nullptr;
CPresetsItem* presetsRoot()
{
    if (!g_root) {
        g_root = new CPresetsItem(QStringLiteral("Presets"), nullptr, nullptr);
        g_root->addChild(new CPresetsItem(QStringLiteral("Warm"), g_root, nullptr));
        // Each item is linked twice: the constructor argument gives the way up, addChild() the way
        // down. The model needs both.
        auto* folder = new CPresetsItem(QStringLiteral("Portrait"), g_root, nullptr);
        g_root->addChild(folder);
        folder->addChild(new CPresetsItem(QStringLiteral("Soft"), folder, nullptr));
        folder->addChild(new CPresetsItem(QStringLiteral("Cool"), folder, nullptr));
    }
    return g_root;
}
// Depth-first search that tests the starting item before its children; null when the start is null
// or nothing matches.
CPresetsItem* find(CPresetsItem* below, const QString& relative)
{
    if (!below)
        return nullptr;
    if (below->relativePath() == relative)
        return below;
    for (CPresetsItem* child : below->children())
        if (CPresetsItem* found = find(child, relative))
            return found;
    return nullptr;
}
} // namespace

CPresetsController::CPresetsController(IPresetsWidget*) {}
CPresetsController::~CPresetsController() {}
CPresetsItem* CPresetsController::getPresetsRoot() { return presetsRoot(); }
CPresetsItem* CPresetsController::findItem(CPresetsItem* below, QString relativePath) { return find(below, relativePath); }
CPresetsDataModel::CPresetsDataModel(CPresetsController* controller) : m_controller(controller) {}
// The model owns the controller it was given; nobody else may delete it.
CPresetsDataModel::~CPresetsDataModel() { delete m_controller; }
QModelIndex CPresetsDataModel::index(int row, int column, const QModelIndex& parent) const
{
    CPresetsItem* owner = parent.isValid() ? static_cast<CPresetsItem*>(parent.internalPointer()) : presetsRoot();
    // A row outside the children gives an invalid index: the root has two, so row 2 is refused.
    return row >= 0 && row < owner->children().size() ? createIndex(row, column, owner->children()[row]) : QModelIndex();
}
QModelIndex CPresetsDataModel::parent(const QModelIndex& child) const
{
    CPresetsItem* owner = child.isValid() ? static_cast<CPresetsItem*>(child.internalPointer())->parent() : nullptr;
    // The root itself has no index, so the parent of "Warm" or "Portrait" is the invalid index,
    // while "Soft" leads back to "Portrait". Parents are in column 0, as Qt's tree models expect.
    return !owner || owner == presetsRoot() ? QModelIndex() : createIndex(owner->row(), 0, owner);
}
int CPresetsDataModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children. The invalid index has column -1 and passes on to the root's
    // count.
    if (parent.column() > 0)
        return 0;
    return (parent.isValid() ? static_cast<CPresetsItem*>(parent.internalPointer()) : presetsRoot())->children().size();
}
int CPresetsDataModel::columnCount(const QModelIndex&) const { return 2; }
QVariant CPresetsDataModel::data(const QModelIndex& index, int role) const
{
    // Column 1 exists but stays empty, as does every role except the display text.
    if (!index.isValid() || role != Qt::DisplayRole || index.column() != 0)
        return QVariant();
    return static_cast<CPresetsItem*>(index.internalPointer())->name();
}

