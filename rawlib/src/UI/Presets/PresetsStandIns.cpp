// Stand-ins until the presets panel arrives (issue 95, "Raw library panels of its own interface"):
// no presets tree is loaded, so pickers show an empty tree and stored presets name nothing.
#include "CPresetsController.h"
#include "CPresetsDataModel.h"
#include "SimplePresetsView.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK CPresetsController::CPresetsController(IPresetsWidget*) {}
LMV_WEAK CPresetsController::~CPresetsController() {}
LMV_WEAK CPresetsItem* CPresetsController::getPresetsRoot() { return nullptr; }
LMV_WEAK CPresetsItem* CPresetsController::findItem(CPresetsItem*, QString) { return nullptr; }

LMV_WEAK CPresetsDataModel::CPresetsDataModel(CPresetsController* controller) : m_controller(controller) {}
LMV_WEAK CPresetsDataModel::~CPresetsDataModel() { delete m_controller; }
LMV_WEAK QModelIndex CPresetsDataModel::index(int, int, const QModelIndex&) const { return QModelIndex(); }
LMV_WEAK QModelIndex CPresetsDataModel::parent(const QModelIndex&) const { return QModelIndex(); }
LMV_WEAK int CPresetsDataModel::rowCount(const QModelIndex&) const { return 0; }
LMV_WEAK int CPresetsDataModel::columnCount(const QModelIndex&) const { return 1; }
LMV_WEAK QVariant CPresetsDataModel::data(const QModelIndex&, int) const { return QVariant(); }

LMV_WEAK SimplePresetsView::SimplePresetsView(QWidget* parent) : QTreeView(parent) {}
