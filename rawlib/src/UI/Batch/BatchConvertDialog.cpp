/*
 * Offers the library's presets by name in a combo box and, on acceptance, hands the queue behind
 * the chosen name to the organize window. The dialog keeps no queue pointers: the constructor
 * stores names, and chosenQueue() finds the queue again in a fresh list when it is asked. Both go
 * through presets(), so the same filter applies when names are offered and when they are resolved.
 * staticDoConvert() wraps construction and the modal loop, and the Convert button reaches
 * batchSelected() through accept().
 */
#include "UI/Batch/BatchConvertDialog.h"

#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "UI/Organize/TopWindowServices.h"
#include "UI/Organize/UberWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The library's presets: its batch queues without the built-in ones.
QList<BatchQueue*> presets()
{
    QList<BatchQueue*> offered;
    // Without globals the list is empty, which the dialog treats like a library without presets.
    if (!globals)
        return offered;
    for (BatchQueue* queue : globals->batchQueueList())
        if (!BatchQueue::isExcluded(queue))
            offered << queue;
    return offered;
}

} // namespace

BatchConvertDialog::BatchConvertDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchConvertDialog"));
    setWindowTitle(tr("Batch Convert"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Convert the selected versions with the batch preset:"), this));
    m_presets = new QComboBox(this);
    // Names only: a queue may leave the library's list while the dialog is open.
    for (BatchQueue* queue : presets())
        m_presets->addItem(queue->name());
    layout->addWidget(m_presets);
    m_none = new QLabel(tr("There are no batch presets. Make one with \"New Batch Preset\" first."), this);
    // Read after the box is filled: an empty box shows this notice and disables Convert below.
    m_none->setVisible(m_presets->count() == 0);
    layout->addWidget(m_none);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(tr("Convert"));
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_presets->count() > 0);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &BatchConvertDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &BatchConvertDialog::reject);
}

void BatchConvertDialog::staticDoConvert()
{
    BatchConvertDialog dialog(globals ? globals->dialogParent() : nullptr);
    dialog.exec();
}

QStringList BatchConvertDialog::presetNames() const
{
    QStringList names;
    for (int i = 0; i < m_presets->count(); ++i)
        names << m_presets->itemText(i);
    return names;
}

bool BatchConvertDialog::choosePreset(const QString& name)
{
    const int index = m_presets->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown name leaves the current choice as it was.
    if (index < 0)
        return false;
    m_presets->setCurrentIndex(index);
    return true;
}

BatchQueue* BatchConvertDialog::chosenQueue() const
{
    // An empty combo box has index -1, so there is no name to look up.
    if (m_presets->currentIndex() < 0)
        return nullptr;
    const QString name = m_presets->currentText();
    for (BatchQueue* queue : presets())
        if (queue->name() == name)
            return queue;
    return nullptr;
}

void BatchConvertDialog::accept()
{
    // When the preset has gone or no organize window exists, nothing is sent, yet the dialog still
    // closes as accepted.
    if (BatchQueue* queue = chosenQueue())
        if (UberWindow* top = topOrganizeWindow())
            top->batchSelected(queue);
    QDialog::accept();
}
