/*
 * Builds the dialog on the shared name collision form, with texts for groups, and ends it with a
 * code for the button clicked. The catalogue is asked through isDuplicate, both to find the
 * suggested name and to decide whether the typed name may be used; the dialog itself changes
 * nothing in the catalogue.
 */
#include "GroupNameCollisionDialog.h"

#include "NameCollisionForm.h"
#include "PresetGroup.h"
#include "PresetManager.h"

#include <QCoreApplication>

class Ui_GroupNameCollisionDialog : public Ui_NameCollisionForm {
public:
    void setupUi(QDialog* dialog)
    {
        // The names passed here become part of the form before the texts are set through its
        // pointers.
        setupForm(dialog, "GroupNameCollisionDialog", "combineButton");
        retranslateUi(dialog);
    }
    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) {
            return QCoreApplication::translate("GroupNameCollisionDialog", text);
        };
        dialog->setWindowTitle(tr("Duplicated preset"));
        label->setText(tr("There's a group with the same name. Combine with the existing group or save this "
                          "group with a new name?"));
        skipButton->setText(tr("Skip"));
        overwriteButton->setText(tr("Combine"));
        saveAsButton->setText(tr("Change name"));
    }
};

GroupNameCollisionDialog::GroupNameCollisionDialog(PresetGroup* group, PresetManager* manager, QWidget* parent)
    : QDialog(parent), ui(new Ui_GroupNameCollisionDialog), m_group(group), m_manager(manager)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Set before textChanged is connected, so this change does not reach validateButtons; the call
    // at the end of the constructor sets the button's first state.
    ui->newNameLineEdit->setText(uniqueName());
    connect(ui->skipButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui->overwriteButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->saveAsButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(ui->newNameLineEdit, &QLineEdit::textChanged, this, &GroupNameCollisionDialog::validateButtons);
    validateButtons();
}

GroupNameCollisionDialog::~GroupNameCollisionDialog()
{
    delete ui;
}

QString GroupNameCollisionDialog::newName() const
{
    return ui->newNameLineEdit->text();
}

QString GroupNameCollisionDialog::uniqueName() const
{
    // The number goes after the name as it stands: a "%1" of the name's own is no placeholder.
    const QString stem = (m_group ? m_group->name() : QString()) + QLatin1Char(' ');
    // Ends at the first free number: with "Trips 1" and "Trips 2" taken, it returns "Trips 3".
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::number(n);
        if (!isDuplicate(candidate))
            return candidate;
    }
}

bool GroupNameCollisionDialog::isDuplicate(const QString& name) const
{
    // Without a manager no name counts as taken, so uniqueName stops at 1.
    return m_manager && m_manager->group(name);
}

void GroupNameCollisionDialog::validateButtons()
{
    ui->saveAsButton->setEnabled(!isDuplicate(ui->newNameLineEdit->text()));
}
