#include "UI/Preferences/SequencesPreferencesWidget.h"

#include "Globals/Globals.h"
#include "Rename/Rename.h"
#include "UI/Rename/SequencesModel.h"
#include "UI/Rename/SpinBoxDelegate.h"

#include <QHeaderView>

SequencesPreferencesWidget::SequencesPreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
    sequencesTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    sequencesTableView->horizontalHeader()->setSectionsClickable(false);
    sequencesTableView->verticalHeader()->hide();
    // The engine's counters reach its file first, so the model reads what the engine holds.
    if (globals && globals->rename && globals->rename->sessionStart(false, false)) {
        // Unwritten, the model shows the counters of the file; saving them again says it.
        (void)globals->rename->saveHash();
        globals->rename->sessionEnd();
    }
    m_model = new SequencesModel;
    m_delegate = new SpinBoxDelegate(this);
    sequencesTableView->setModel(m_model);
    sequencesTableView->setItemDelegateForColumn(1, m_delegate);
    sequencesTableView->resizeColumnsToContents();
    sequencesTableView->resizeRowsToContents();
    connect(removeSeqButton, &QPushButton::clicked, this, &SequencesPreferencesWidget::removeSequence);
}

SequencesPreferencesWidget::~SequencesPreferencesWidget()
{
    sequencesTableView->setModel(nullptr);
    delete m_model;
}

void SequencesPreferencesWidget::removeSequence()
{
    const QModelIndex current = sequencesTableView->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    m_model->removeRows(row, 1);
    sequencesTableView->setCurrentIndex(m_model->index(row, 0));
}

void SequencesPreferencesWidget::saveSettings()
{
    Rename* engine = globals ? globals->rename : nullptr;
    const bool session = engine && engine->sessionStart(false, false);
    m_model->saveChanges();
    if (session)
        engine->sessionEnd();
}
