/*
 * Builds the dialog that collects a preset's name, group, icon and description, and decides when
 * Save is enabled. Edits of the name or group run readyToAccept, which asks the manager about the
 * combination; Save and the Return key both end in accept. Nothing is stored here: the getters
 * hand the fields out afterwards. populatePresetGroup fills the group box and m_groups together,
 * and setPresetGroup depends on their positions matching.
 */
#include "NewPresetDialog.h"

#include "Preset.h"
#include "PresetGroup.h"
#include "PresetIconChooserWidget.h"
#include "PresetManager.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The pointers have no value until setupUi has run. The widgets belong to the dialog, so deleting
// this object in the dialog's destructor does not delete them.
class Ui_NewPresetDialog {
public:
    QVBoxLayout* verticalLayout;
    QLabel* nameLabel;
    QLineEdit* nameLineEdit;
    QLabel* groupLabel;
    QComboBox* newGroupComboBox;
    QLabel* iconLabel;
    PresetIconChooserWidget* iconChooser;
    QPlainTextEdit* descriptionPlainTextEdit;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* exportToAPIButton;
    QSpacerItem* horizontalSpacer;
    QPushButton* cancelButton;
    QPushButton* okButton;

    // The label and button helpers append to verticalLayout and horizontalLayout_2 as they create,
    // so each layout must exist before its helper is called, and the call order is the order on
    // screen.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("NewPresetDialog"));
        dialog->setAccessibleName(QStringLiteral("newPresetDialog"));
        dialog->resize(543, 462);
        dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        nameLabel = label(dialog, "nameLabel");
        nameLineEdit = new QLineEdit(dialog);
        nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
        nameLineEdit->setFixedHeight(30);
        nameLineEdit->setAccessibleName(QStringLiteral("newPresetDialog/nameLineEdit"));
        verticalLayout->addWidget(nameLineEdit);
        groupLabel = label(dialog, "groupLabel");
        newGroupComboBox = new QComboBox(dialog);
        newGroupComboBox->setObjectName(QStringLiteral("newGroupComboBox"));
        newGroupComboBox->setEditable(true);
        newGroupComboBox->setAccessibleName(QStringLiteral("newPresetDialog/newGroupComboBox"));
        verticalLayout->addWidget(newGroupComboBox);
        iconLabel = label(dialog, "iconLabel");
        iconChooser = new PresetIconChooserWidget(dialog);
        iconChooser->setObjectName(QStringLiteral("iconChooser"));
        iconChooser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        iconChooser->setFixedHeight(50);
        iconChooser->setAccessibleName(QStringLiteral("newPresetDialog/"));
        verticalLayout->addWidget(iconChooser);
        descriptionPlainTextEdit = new QPlainTextEdit(dialog);
        descriptionPlainTextEdit->setObjectName(QStringLiteral("descriptionPlainTextEdit"));
        descriptionPlainTextEdit->setFrameShadow(QFrame::Plain);
        descriptionPlainTextEdit->setTabChangesFocus(true);
        descriptionPlainTextEdit->setAccessibleName(QStringLiteral("newPresetDialog/descriptionPlainTextEdit"));
        verticalLayout->addWidget(descriptionPlainTextEdit);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(18);
        exportToAPIButton = button(dialog, "exportToAPIButton");
        // The expanding gap takes the spare width and keeps the export button apart from Cancel
        // and Save.
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        cancelButton = button(dialog, "cancelButton");
        okButton = button(dialog, "okButton");
        verticalLayout->addLayout(horizontalLayout_2);
        retranslateUi(dialog);
    }

    // Writes to the widgets made by setupUi, so it must run after they exist; calling it again
    // refreshes the texts without touching what the user entered.
    void retranslateUi(QDialog* dialog)
    {
        const auto tr = [](const char* text) { return QCoreApplication::translate("NewPresetDialog", text); };
        dialog->setWindowTitle(tr("Save preset"));
        nameLabel->setText(tr("Preset Name:"));
        nameLineEdit->setPlaceholderText(tr("Enter a preset name"));
        groupLabel->setText(tr("Select a group or type a new group name:"));
        newGroupComboBox->setToolTip(tr("Pick a preset group, or type a new group name here"));
        iconLabel->setText(tr("Icon"));
        descriptionPlainTextEdit->setPlaceholderText(tr("Describe this preset here (optional)"));
        exportToAPIButton->setText(tr("Export To API"));
        cancelButton->setText(tr("Cancel"));
        okButton->setText(tr("Save"));
    }

private:
    QLabel* label(QDialog* dialog, const char* name)
    {
        auto* l = new QLabel(dialog);
        l->setObjectName(QLatin1String(name));
        l->setAccessibleName(QStringLiteral("newPresetDialog/") + QLatin1String(name));
        verticalLayout->addWidget(l);
        return l;
    }
    QPushButton* button(QDialog* dialog, const char* name)
    {
        auto* b = new QPushButton(dialog);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(QStringLiteral("newPresetDialog/") + QLatin1String(name));
        b->setFlat(false);
        b->setAutoDefault(false);  // Return is handled by the dialog itself
        horizontalLayout_2->addWidget(b);
        return b;
    }
};

// A null manager is allowed: the box then offers just the fallback group, and readyToAccept asks
// no more than that name and group are not empty.
NewPresetDialog::NewPresetDialog(PresetManager* manager, bool exportToApi, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui_NewPresetDialog), m_manager(manager)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->exportToAPIButton->setVisible(exportToApi);
    if (m_manager)
        connect(m_manager, &PresetManager::presetGroupAdded, this, &NewPresetDialog::presetGroupAdded);
    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->nameLineEdit, &QLineEdit::textChanged, this, &NewPresetDialog::readyToAccept);
    connect(ui->newGroupComboBox, &QComboBox::currentTextChanged, this, &NewPresetDialog::readyToAccept);
    connect(ui->exportToAPIButton, &QPushButton::clicked, this, [this] { emit requestExportToAPI(this); });
    // The connections above are already live, so filling the box runs readyToAccept as its text
    // changes; the explicit call afterwards settles the button whatever signals were sent.
    populatePresetGroup();
    readyToAccept();
}

NewPresetDialog::~NewPresetDialog()
{
    delete ui;
}

// Row i of the box is entry i of m_groups, because a read-only group is left out of both. The
// fallback row has no entry. The box ends on its first row, so a caller who wants another group
// selects it afterwards.
void NewPresetDialog::populatePresetGroup()
{
    ui->newGroupComboBox->clear();
    m_groups.clear();
    ui->okButton->setEnabled(false);
    if (m_manager) {
        for (PresetGroup* g : m_manager->groups()) {
            if (g->isReadOnly())
                continue;
            ui->newGroupComboBox->addItem(g->name());
            m_groups.append(g);
        }
    }
    if (m_groups.isEmpty())
        ui->newGroupComboBox->addItem(tr("My Presets"));
    ui->newGroupComboBox->setCurrentIndex(0);
}

void NewPresetDialog::presetGroupAdded(PresetGroup*)
{
    populatePresetGroup();
}

// A null, read-only or unknown group is not in m_groups, gives position -1 and leaves the
// selection as it was.
void NewPresetDialog::setPresetGroup(PresetGroup* group)
{
    const int position = m_groups.indexOf(group);
    if (group && position >= 0)
        ui->newGroupComboBox->setCurrentIndex(position);
}

QString NewPresetDialog::presetGroup() const
{
    return ui->newGroupComboBox->currentText().simplified();
}

void NewPresetDialog::setPresetName(const QString& name)
{
    ui->nameLineEdit->setText(name);
}

QString NewPresetDialog::presetName() const
{
    return ui->nameLineEdit->text();
}

void NewPresetDialog::setPresetDescription(const QString& description)
{
    ui->descriptionPlainTextEdit->setPlainText(description);
}

QString NewPresetDialog::presetDescription() const
{
    return ui->descriptionPlainTextEdit->toPlainText().trimmed();
}

void NewPresetDialog::setPresetIconFile(const QString& file)
{
    ui->iconChooser->setIconFile(file);
}

QString NewPresetDialog::presetIconFile() const
{
    return ui->iconChooser->iconFile();
}

// Example for a writable group that is not appendable: saving over one of its own writable presets
// is accepted, a new name is refused. A group name the manager does not know skips the group
// tests, and then a name not yet in use is enough.
void NewPresetDialog::readyToAccept()
{
    const QString groupName = presetGroup();
    const QString name = ui->nameLineEdit->text();
    bool valid = !groupName.isEmpty() && !name.isEmpty();
    const QSharedPointer<Preset> existing = m_manager ? m_manager->preset(name) : QSharedPointer<Preset>();
    if (PresetGroup* group = m_manager ? m_manager->findGroup(groupName) : nullptr) {
        valid = valid && !group->isReadOnly();
        // Saving over a preset adds nothing to the group, so the preset's own readOnly flag
        // decides; isAppendable matters just for a new name.
        valid = valid && (existing ? !existing->readOnly : group->isAppendable());
    }
    // A name in use may only be saved over in its own group.
    if (existing)
        valid = valid && m_manager->presetInGroup(groupName, name);
    ui->okButton->setEnabled(valid);
}

// Runs at each show, so a suggested name comes up selected and the first character typed replaces
// it.
void NewPresetDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->nameLineEdit->setFocus();
    ui->nameLineEdit->selectAll();
}

// The press is swallowed so that QDialog's own handling of Return does not run; acceptance waits
// for the release in keyReleaseEvent.
void NewPresetDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return ||
        (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NewPresetDialog::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return) {
        event->accept();
        // Return obeys the Save button's state, so it cannot get past readyToAccept. In the
        // description field Return starts a new line and must not close the dialog.
        if (ui->okButton->isEnabled() && !ui->descriptionPlainTextEdit->hasFocus())
            accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
