#include "UI/Queues/JobNamePrompt.h"

#include "Globals/Globals.h"
#include "Rename/Rename.h"

#include <QDebug>

JobNamePrompt::JobNamePrompt(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setupUi(this);

    Rename* renamer = globals ? globals->rename : nullptr;
    if (!renamer) {
        qDebug("Job name dialog couldn't get renamer");
        return;
    }
    static const QString prefix = QStringLiteral("job:");
    QStringList jobs;
    // Inside a session the renamer's lock keeps task threads' renames off the table; nothing
    // is named in it, so its end advances no counter.
    renamer->sessionStart(false, false);
    for (auto it = renamer->m_hash.constBegin(); it != renamer->m_hash.constEnd(); ++it)
        if (it.key().startsWith(prefix))
            jobs << it.key().mid(prefix.size());
    renamer->sessionEnd();

    if (!jobs.isEmpty()) {
        // Filling an empty list would make its first entry current; the edit field keeps its text.
        const QString text = m_JobNameCombo->currentText();
        m_JobNameCombo->addItems(jobs);
        m_JobNameCombo->setCurrentIndex(-1);
        m_JobNameCombo->setEditText(text);
    }
}

void JobNamePrompt::languageChange() { retranslateUi(this); }
