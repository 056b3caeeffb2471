// The history panel.
#include "UI/History/CSettingsHistoryWidget.h"

#include "UI/History/CHistoryItem.h"
#include "UI/History/CSettingsHistoryController.h"
#include "UI/History/CSettingsHistoryModel.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"

CSettingsHistoryWidget::CSettingsHistoryWidget(QWidget* parent) : QWidget(parent)
{
    m_ui.setupUi(this);
    // The model comes first: a controller made while a version is hot reports at once.
    m_model = new CSettingsHistoryModel(nullptr);
    m_controller = new CSettingsHistoryController(this);
    // Until this call the model has no root and reports zero rows.
    m_model->setController(m_controller);
    if (globals && globals->style)
        m_ui.listView->setPalette(globals->style->palette());
    m_ui.listView->setModel(m_model);
    m_ui.listView->setAlternatingRowColors(globals && globals->altRowColor);
    m_updating = false;
    // setModel gives the view a new selection model, so the connection can only be made after it.
    connect(m_ui.listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CSettingsHistoryWidget::listSelectionChanged);
    // The report made while the controller was built found no list to select in.
    dataChanged(m_controller->getRootItem(), m_controller->getRootItem());
}

CSettingsHistoryWidget::~CSettingsHistoryWidget()
{
    // The view lets go of the model first, because deleting the controller frees the items its
    // indexes point to. Neither controller nor model has a QObject parent, hence the explicit
    // deletes.
    m_ui.listView->setModel(nullptr);
    delete m_controller;
    m_controller = nullptr;
    delete m_model;
}

void CSettingsHistoryWidget::dataChanged(CHistoryItem* first, CHistoryItem* last)
{
    if (!m_model)
        return;
    m_model->dataChanged(first, last);
    // True while the constructor is still running up to setModel; the reset is then all that can
    // be done.
    if (!m_controller || m_ui.listView->model() != m_model)
        return;
    // Setting the current index emits selectionChanged at once. Without the flag each refresh
    // would come back as a user's choice and push a revert command.
    m_updating = true;
    m_ui.listView->selectionModel()->setCurrentIndex(m_model->createModelIndex(m_controller->currentItem()),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Current);
    m_updating = false;
}

void CSettingsHistoryWidget::listSelectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // A change that only deselects arrives with an empty selection and reverts nothing.
    if (m_updating || selected.indexes().isEmpty())
        return;
    m_controller->revertToHistory(selected.indexes().first().row());
}
