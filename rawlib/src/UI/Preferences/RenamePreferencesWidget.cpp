#include "UI/Preferences/RenamePreferencesWidget.h"

#include "UI/Rename/AddRenameFormat.h"
#include "UI/Rename/RenameFormatModel.h"

#include <QHeaderView>

RenamePreferencesWidget::RenamePreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
    formatTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    formatTableView->horizontalHeader()->setSectionsClickable(false);
    formatTableView->verticalHeader()->hide();
    m_model = new RenameFormatModel;
    formatTableView->setModel(m_model);
    formatTableView->resizeColumnsToContents();
    formatTableView->resizeRowsToContents();
    connect(addFormatButton, &QPushButton::clicked, this, &RenamePreferencesWidget::addRenameFormat);
    connect(removeFormatButton, &QPushButton::clicked, this, &RenamePreferencesWidget::removeRenameFormat);
}

RenamePreferencesWidget::~RenamePreferencesWidget()
{
    formatTableView->setModel(nullptr);
    delete m_model;
}

void RenamePreferencesWidget::addRenameFormat()
{
    AddRenameFormat dialog(nullptr, nullptr, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.formatName_edit->text();
    if (name.trimmed().isEmpty())
        return;
    m_model->addRenameFormat(name, dialog.format_edit->text());
}

void RenamePreferencesWidget::removeRenameFormat()
{
    const QModelIndex current = formatTableView->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    m_model->removeRows(row, 1);
    formatTableView->setCurrentIndex(m_model->index(row, 0));
}

void RenamePreferencesWidget::saveSettings()
{
    m_model->saveChanges();
}
