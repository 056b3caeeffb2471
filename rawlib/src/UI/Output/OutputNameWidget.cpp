// The output name page: template shortcuts, the template itself, the subfolder and the
// overwrite, prompt and move switches.
#include "UI/Output/OutputNameWidget.h"

#include "Globals/Globals.h"
#include "Rename/RenameFormats.h"
#include "UI/Output/SettingsDialog.h"

#include <QDebug>
#include <QInputDialog>
#include <QRegExpValidator>
#include <QSignalBlocker>

namespace {
// Null while there are no globals; callers then work without stored shortcuts.
RenameFormats* shortcuts() { return globals ? globals->renameFormats : nullptr; }

QString iconPath(const char* name)
{
    return (globals ? globals->systemHome.toQString() : QString()) + QLatin1Char('/') + QLatin1String(name);
}

bool endsWithAny(const QString& text, std::initializer_list<const char*> tails)
{
    for (const char* tail : tails)
        if (text.endsWith(QLatin1String(tail), Qt::CaseInsensitive))
            return true;
    return false;
}

// Replaces the first matching tail (letter case ignored) by its counterpart; true when one matched.
bool swapTail(QString& text, std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    for (const auto& p : pairs) {
        const QLatin1String from(p.first);
        // The opening bracket is part of the tail, so "[>oext]" does not match "[oext]".
        // "IMG[EXT]" with the pair "[ext]", "[oext]" becomes "IMG[oext]".
        if (text.endsWith(from, Qt::CaseInsensitive)) {
            text = text.left(text.size() - from.size()) + QLatin1String(p.second);
            return true;
        }
    }
    return false;
}
} // namespace

OutputNameWidget::OutputNameWidget(OutputFormat::types type, QWidget* parent) : SettingsBase(type, parent)
{
    setupUi(this);
    m_removeCheck->setVisible(type == OutputFormat::copy);
    // A name may not contain slashes, a subfolder may. Both patterns let < and > through, which
    // tokens such as [>ext] need.
    m_nameValidator = new QRegExpValidator(QRegExp(QStringLiteral("[^\\\\/:*?\"|]+"), Qt::CaseSensitive), this);
    m_folderValidator = new QRegExpValidator(QRegExp(QStringLiteral("[^:*?\"|]+"), Qt::CaseSensitive), this);
    askForJobToggled = false;

    // Custom must stay the first entry: other methods test or select it as index 0.
    m_renameCombo->addItem(tr("custom"));
    m_renameCombo->addItem(tr("default"));
    if (RenameFormats* store = shortcuts()) {
        for (auto it = store->m_templates.constBegin(); it != store->m_templates.constEnd(); ++it) {
            // The fixed default entry is already in the list, so a stored one of that name would
            // appear twice.
            if (it.key() == tr("default"))
                continue;
            if (it.value().contains(QLatin1String("rseq]")) || it.value().contains(QLatin1String("[rseq")))
                continue;
            m_renameCombo->addItem(it.key());
        }
    }
    m_renameCombo->setCurrentText(tr("default"));
    m_renameEdit->setText(QStringLiteral("[vname]"));
    m_allowOverwrite->setChecked(false);
    m_addRenameButton->setIcon(QIcon(iconPath("images/addButton.svg")));
}

OutputNameWidget::~OutputNameWidget()
{
    // The page is also their parent; deleting a child first removes it from the parent, so neither
    // is deleted twice.
    delete m_nameValidator;
    delete m_folderValidator;
}

void OutputNameWidget::on_m_renameCombo_currentIndexChanged(const QString& text)
{
    {
        // Without the blocker, setText would run the textChanged slot, which could switch the list
        // back to custom. The inner block ends it before the tab text is updated.
        const QSignalBlocker block(m_renameEdit);
        // Custom keeps whatever template is already in the field.
        if (text == tr("custom")) {
        } else if (text == tr("default")) {
            m_renameEdit->setText(QStringLiteral("[vname]"));
        } else {
            RenameFormats* store = shortcuts();
            m_renameEdit->setText(store ? store->format(text) : QString());
        }
    }
    if (dialog)
        dialog->SetTabText();
}

void OutputNameWidget::on_m_renameEdit_textChanged()
{
    if (m_renameCombo->currentIndex() == 0)
        return;
    RenameFormats* store = shortcuts();
    const QString stored = store ? store->format(m_renameCombo->currentText()) : QString();
    // Extra spaces alone do not count as a change, since the text is simplified before comparing.
    // Any other difference from the stored template means custom.
    if (stored.isNull() || m_renameEdit->text().simplified() != stored) {
        // Blocked so that the list's own slot does not run for this switch.
        const QSignalBlocker block(m_renameCombo);
        m_renameCombo->setCurrentIndex(0);
    }
}

void OutputNameWidget::on_m_renameEdit_editingFinished()
{
    QString s = m_renameEdit->text().simplified();
    if (!endsWithAny(s, {"[ext]", "[>ext]", "[<ext]"})) {
        // Turns an original-extension ending into the output one: "[vname][oext]" becomes
        // "[vname][ext]". Only an empty field gets [vname]; other text stays as typed apart from
        // its spacing. For a copy, SaveConfig swaps the ending back through fixExtension.
        if (!swapTail(s, {{"[oext]", "[ext]"}, {"[>oext]", "[>ext]"}, {"[<oext]", "[<ext]"}}) && s.isEmpty())
            s = QStringLiteral("[vname]");
    }
    const QSignalBlocker block(m_renameEdit);
    m_renameEdit->setText(s);
}

bool OutputNameWidget::fixExtension(QString& text)
{
    if (endsWithAny(text, {"[oext]", "[>oext]", "[<oext]", "[ofullname]", "[>ofullname]", "[<ofullname]"})) {
        qDebug() << "rename format is good" << text;
        return false;
    }
    // For example "[vname][>ext]" becomes "[vname][>oext]". A text with neither kind of ending,
    // such as "holiday", falls through to false unchanged.
    if (swapTail(text, {{"[ext]", "[oext]"}, {"[>ext]", "[>oext]"}, {"[<ext]", "[<oext]"}}))
        return true;
    if (text.isEmpty()) {
        text = QStringLiteral("[oname][oext]");
        return true;
    }
    return false;
}

void OutputNameWidget::on_m_addRenameButton_clicked()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("New shortcut"), tr("Enter a name for the renaming shortcut."),
                                               QLineEdit::Normal, tr("new shortcut"), &ok);
    if (!ok)
        return;
    // Stored before the entry is selected, because selecting it makes the list's slot read the
    // template back by name.
    if (RenameFormats* store = shortcuts())
        store->add(name, m_renameEdit->text(), true);
    m_renameCombo->addItem(name);
    m_renameCombo->setCurrentText(name);
}

void OutputNameWidget::on_askForJob_clicked() { askForJobToggled = !askForJobToggled; }

void OutputNameWidget::on_m_saveinEdit_textEdited(QString)
{
    if (dialog)
        dialog->SetTabText();
}

void OutputNameWidget::on_m_removeCheck_toggled(bool)
{
    if (dialog)
        dialog->SetTabText();
}

void OutputNameWidget::SetConfig(const OutputFormat* format)
{
    m_renameEdit->setText(format->rename.toQString());
    m_renameEdit->setValidator(m_nameValidator);
    m_allowOverwrite->setChecked(format->allowoverwrite);
    askForJob->setChecked(format->askForJob);
    m_saveinEdit->setText(format->subdir.toQString());
    m_saveinEdit->setValidator(m_folderValidator);

    QString found;
    if (RenameFormats* store = shortcuts()) {
        // The format holds the template text, not the shortcut's name, so the name is looked up by
        // value; the first match wins.
        for (auto it = store->m_templates.constBegin(); it != store->m_templates.constEnd(); ++it)
            if (it.value() == format->rename.toQString()) {
                found = it.key();
                break;
            }
    }
    // A shortcut can exist without being in the list, as the constructor skips some; such a
    // template shows as custom.
    const int index = found.isEmpty() ? -1 : m_renameCombo->findText(found);
    m_renameCombo->setCurrentIndex(index >= 0 ? index : 0);
    if (type == OutputFormat::copy)
        m_removeCheck->setChecked(static_cast<const CopyOutputFormat*>(format)->removeoriginal);
}

void OutputNameWidget::SaveConfig(OutputFormat* format)
{
    format->askForJob = askForJob->isChecked();
    QString rename = m_renameEdit->text();
    // Only copies are normalised towards an original-extension ending; other outputs store the
    // field as it stands.
    if (type == OutputFormat::copy) {
        rename = rename.simplified();
        fixExtension(rename);
    }
    format->rename = BString(rename);
    format->subdir = BString(m_saveinEdit->text());
    format->allowoverwrite = m_allowOverwrite->isChecked();
    if (type == OutputFormat::copy)
        static_cast<CopyOutputFormat*>(format)->removeoriginal = m_removeCheck->isChecked();
}
