/*
 * Fills the shared name-collision form with this dialog's texts and turns its three buttons into
 * the result codes 0, 1 and 2. The name field starts with a free name from uniqueName(), and
 * validateSaveAs() checks it again after every edit.
 */
#include "PresetNameCollisionDialog.h"

#include "NameCollisionForm.h"
#include "Preset.h"
#include "PresetGroup.h"

#include <QCoreApplication>

// The header forward-declares this class by name, so it has to stay in the global namespace.
class Ui_PresetNameCollisionDialog : public Ui_NameCollisionForm {
public:
    void setupUi(QDialog* dialog)
    {
        setupForm(dialog, "PresetNameCollisionDialog", "overwriteButton");
        // Comes after setupForm(), as it writes to the form's widgets.
        retranslateUi(dialog);
    }
    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) {
            return QCoreApplication::translate("PresetNameCollisionDialog", text);
        };
        dialog->setWindowTitle(tr("Duplicated preset"));
        label->setText(tr("There's a preset with the same name in that group. Overwrite the existing preset or "
                          "save this preset with a new name?"));
        skipButton->setText(tr("Skip"));
        overwriteButton->setText(tr("Overwrite"));
        saveAsButton->setText(tr("Change name"));
    }
};

PresetNameCollisionDialog::PresetNameCollisionDialog(QSharedPointer<Preset> preset, PresetGroup* group,
                                                     QWidget* parent)
    : QDialog(parent), ui(new Ui_PresetNameCollisionDialog), m_preset(preset), m_group(group)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->newNameLineEdit->setText(uniqueName());
    // Closing the dialog or pressing Escape rejects it, which also gives 0 and so counts as a
    // skip.
    connect(ui->skipButton, &QPushButton::clicked, this, [this] { done(0); });
    connect(ui->overwriteButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->saveAsButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(ui->newNameLineEdit, &QLineEdit::textChanged, this, &PresetNameCollisionDialog::validateSaveAs);
    // The text was set before textChanged was connected, so the first check has to be made by
    // hand.
    validateSaveAs();
}

PresetNameCollisionDialog::~PresetNameCollisionDialog()
{
    delete ui;
}

QString PresetNameCollisionDialog::newName() const
{
    // Reads the field itself, so it must be called while the dialog still exists.
    return ui->newNameLineEdit->text();
}

void PresetNameCollisionDialog::setMessage(const QString& message)
{
    ui->label->setText(message);
}

QString PresetNameCollisionDialog::uniqueName() const
{
    // The number goes after the name as it stands: a "%1" of the name's own is no placeholder.
    const QString stem = (m_preset ? m_preset->name() : QString()) + QLatin1Char(' ');
    // For "Sunset" in a group that also holds "Sunset 1" this gives "Sunset 2"; a colliding
    // "Sunset 1" becomes "Sunset 1 1".
    for (int n = 1;; ++n) {
        const QString candidate = stem + QString::number(n);
        if (!isDuplicate(candidate))
            return candidate;
    }
}

bool PresetNameCollisionDialog::isDuplicate(const QString& name) const
{
    // Without a group no name counts as taken.
    return m_group && m_group->preset(name);
}

void PresetNameCollisionDialog::validateSaveAs()
{
    ui->saveAsButton->setEnabled(!isDuplicate(ui->newNameLineEdit->text()));
}
