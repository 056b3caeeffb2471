/*
 * Passes the combo box's and buttons' signals on as its own, so it asks for a document change and
 * leaves the decision to whoever is connected. requestSetCurrentFileIndex follows a change of
 * index by code or user, filenameComboBoxChanged a choice made by the user. The box's rows and
 * m_openFiles must stay in step, since one index addresses both.
 */
#include "OpenFileBrowserWidget.h"

#include "ui_OpenFileBrowserWidget.h"

#include <QFileInfo>

namespace {
// The paragraph tag makes the tool tip rich text, which Qt wraps, so a long path stays readable.
QString toolTipFor(const QString& path) { return QStringLiteral("<p>%1</p>").arg(path); }
}  // namespace

OpenFileBrowserWidget::OpenFileBrowserWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui_OpenFileBrowserWidget)
{
    m_ui->setupUi(this);
    connect(m_ui->filenameComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &OpenFileBrowserWidget::requestSetCurrentFileIndex);
    connect(m_ui->filenameComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &OpenFileBrowserWidget::filenameComboBoxChanged);
    connect(m_ui->previousButton, &QPushButton::clicked, this, &OpenFileBrowserWidget::requestPreviousPage);
    connect(m_ui->nextButton, &QPushButton::clicked, this, &OpenFileBrowserWidget::requestNextPage);
}

OpenFileBrowserWidget::~OpenFileBrowserWidget() { delete m_ui; }

// The index counts from 0: index 0 of 12 files reads "1 of 12".
void OpenFileBrowserWidget::showPosition(int index)
{
    if (m_openFiles.isEmpty())
        m_ui->fileslabel->clear();
    else
        m_ui->fileslabel->setText(tr("%1 of %2").arg(QString::number(index + 1), QString::number(m_openFiles.size())));
}

void OpenFileBrowserWidget::setOpenFiles(QStringList openFiles, bool bAppend)
{
    // Filling the list is no request to change the document: the combo box's index changes
    // reach this widget's blocked signals only.
    const bool wasBlocked = blockSignals(true);
    QComboBox* box = m_ui->filenameComboBox;
    if (bAppend) {
        m_openFiles += openFiles;
    } else {
        m_openFiles = openFiles;
        box->clear();
    }
    for (const QString& path : openFiles) {
        box->addItem(QFileInfo(path).fileName());
        box->setItemData(box->count() - 1, toolTipFor(path), Qt::ToolTipRole);
    }
    showPosition(box->currentIndex());
    blockSignals(wasBlocked);
}

// An index outside the list is ignored. A real change of row also emits
// requestSetCurrentFileIndex, since nothing is blocked here.
void OpenFileBrowserWidget::setCurrentFileIndex(int index)
{
    if (index < 0 || index >= m_openFiles.size())
        return;
    m_ui->filenameComboBox->setCurrentIndex(index);
    m_ui->filenameComboBox->setToolTip(toolTipFor(m_openFiles.at(index)));
    showPosition(index);
}
