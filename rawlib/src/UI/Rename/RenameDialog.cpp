/*
 * Turns a typed or chosen rename template into a live preview and, on OK, into a completed
 * template. The constructor builds the form, whose named slots are connected from then on, and
 * init then fills it, blocking signals where a slot would run too early. Edits, combo choices, job
 * name and sequence start lead to updatePreview, which runs the renamer over the hot version
 * inside a session. The combo and editing-finished slots write the template edit with its signals
 * blocked and refresh the preview themselves. OK saves the inputs first and completes the template
 * afterwards.
 */
#include "UI/Rename/RenameDialog.h"

#include "Asset/AssetManager.h"
#include "Commands/Commander.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Rename/Rename.h"
#include "Rename/RenameFormats.h"
#include "Browser/SelectionList.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QIcon>
#include <QInputDialog>
#include <QPushButton>
#include <QRegExpValidator>
#include <QSignalBlocker>

namespace {

// Tokens that already bring the source file's extension when they end a template. A template
// ending in one of them gets no further "[oext]".
const char* const kSourceExtensionTokens[] = {"[oext]", "[>oext]", "[<oext]", "[ofullname]", "[>ofullname]",
                                              "[<ofullname]"};

// Only the end of the template counts, in any letter case: "[vname][OEXT]" passes,
// "[oext]-[vname]" does not.
bool endsInSourceExtension(const QString& t)
{
    for (const char* token : kSourceExtensionTokens) {
        if (t.endsWith(QLatin1String(token), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Settings are read and written through this one prefix, so "JobName" is "/Dialogs/Rename/JobName"
// on both sides.
QString groupKey(const char* key)
{
    return QStringLiteral("/Dialogs/Rename/") + QLatin1String(key);
}

// A null handle is accepted and skipped, so callers must still test for null before they use the
// asset.
template <class A> void waitFor(const AssetPtr<A>& asset)
{
    if (asset.isNull())
        return;
    AutoUser user;
    asset->waitBlock(user);
}
} // namespace

RenameDialog::RenameDialog(const SelectionList& selection, QWidget* parent, const char* name, bool modal,
                           Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    // Set before setupUi, which names the dialog itself only when it has no name yet.
    if (name)
        setObjectName(QString::fromUtf8(name));
    setModal(modal);
    setupUi(this);
    init(selection);
}

RenameDialog::~RenameDialog()
{
    // The validator is also a child of this dialog. Deleting it here takes it off the child list,
    // so it is not deleted twice, and it may still be null if init returned early.
    delete m_validator;
    m_hotVersion = AssetPtr<VersionAsset>();
}

void RenameDialog::refreshHotVersion()
{
    m_hotVersion = Commander::instance()->hotVersion;
    if (m_hotVersion.isNull())
        return;
    // The order matters: the version is waited for before it is asked for its master, and the
    // master before it is asked for its EXIF.
    waitFor(m_hotVersion);
    AssetPtr<ImageMasterAsset> master = m_hotVersion->imageMaster();
    waitFor(master);
    if (!master.isNull())
        waitFor(master->exifAsset());
}

void RenameDialog::init(const SelectionList& selection)
{
    refreshHotVersion();

    AssetManager* tables = AssetManager::instance();
    // One master in the selection is enough. The flag must be set before childVersionsCheck is
    // changed below, because the toggled slot reads it.
    for (const SelectionRecord& record : selection.selectedRecords()) {
        if (tables && tables->masterTable.isMasterHID(record.id, record.hid)) {
            m_hasMasters = true;
            break;
        }
    }

    const QString home = globals ? QString(globals->systemHome) : QString();
    addRenameButton->setIcon(QIcon(home + QLatin1Char('/') + QStringLiteral("images/addButton.svg")));

    {
        // The first item added to an empty combo becomes current. Unblocked, that would run the
        // combo's slot, and with it a preview, in the middle of init.
        const QSignalBlocker block(renameCombo);
        // "custom" must stay at index 0: on_renameStringEdit_textChanged falls back to that index
        // and treats every higher one as a named format.
        renameCombo->addItem(tr("custom"));
        renameCombo->addItem(tr("last format used"));
        renameCombo->addItem(tr("default"));
        if (globals && globals->renameFormats) {
            const QMap<QString, QString>& stored = globals->renameFormats->m_templates;
            for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
                // The built-in "default" entry is already in the list, so a stored one would show
                // twice. Templates that contain "queseq" are not offered either.
                if (it.key() == tr("default") || it.value().contains(QLatin1String("queseq")))
                    continue;
                renameCombo->addItem(it.key());
            }
        }
    }
    renameCombo->setCurrentIndex(0);

    QSettings* settings = globals ? &globals->settings : nullptr;
    childVersionsCheck->setChecked(settings ? lmv::readFlag(*settings, groupKey("IncludeVersions"), true) : true);
    // Worked out here as well, because setChecked emits toggled only on a change: a saved false
    // leaves the unchecked box as it is and the slot never runs.
    m_needsOriginalExtension = childVersionsCheck->isChecked() || m_hasMasters;

    Rename* renamer = globals ? globals->rename : nullptr;
    // Without a renamer init stops here, so the job list stays empty and no validator is
    // installed.
    if (!renamer) {
        qDebug() << "Rename dialog couldn't get renamer";
        return;
    }
    QStringList jobs;
    renamer->sessionStart(false, true);
    for (auto it = renamer->m_hash.constBegin(); it != renamer->m_hash.constEnd(); ++it) {
        // Job counters share the table with the other sequences and are told apart by their
        // prefix. The cut is at the first colon, so "job:A:B" is listed as "A:B".
        if (it.key().startsWith(QLatin1String("job:")))
            jobs << it.key().mid(it.key().indexOf(QLatin1Char(':')) + 1);
    }
    renamer->sessionEnd();
    if (!jobs.isEmpty())
        m_JobNameCombo->addItems(jobs);
    // Must follow addItems, which makes the first job current and puts its name in the edit; this
    // brings back the saved name, or empties the field.
    m_JobNameCombo->setEditText(settings ? lmv::readText(*settings, groupKey("JobName")) : QString());

    // Refuses characters that are reserved in paths, but lets "<" and ">" through because tokens
    // such as "[>oext]" need them. The plus sign asks for at least one character, so an empty edit
    // is not acceptable input.
    m_validator = new QRegExpValidator(QRegExp(QStringLiteral("[^\\\\/:*?\"|]+"), Qt::CaseSensitive,
                                               QRegExp::RegExp),
                                       this);
    renameStringEdit->setValidator(m_validator);
    renameStringEdit->setFocus();
    renameStringEdit->setCursorPosition(0);
    const int bracket = renameStringEdit->text().lastIndexOf(QLatin1Char('['));
    if (bracket > 0)
        renameStringEdit->cursorForward(false, bracket);

    // Called directly to bring the token controls in line with the starting text, as no edit has
    // triggered it yet.
    on_renameStringEdit_textChanged();
}

void RenameDialog::enableTokenControls(bool jobTokens, bool rseq)
{
    m_JobNameCombo->setEnabled(jobTokens);
    m_jobname_label->setEnabled(jobTokens);
    m_resetJobSeq->setEnabled(jobTokens);
    seqSpinBox->setEnabled(rseq);
    rseqLabel->setEnabled(rseq);
}

void RenameDialog::on_renameStringEdit_textChanged()
{
    const QString t = renameStringEdit->text().simplified();
    // Matching the tail of a token lets forms with a prefix count too: "[4rseq]" contains "rseq]"
    // and enables the sequence start.
    enableTokenControls(t.contains(QLatin1String("jobname]")) || t.contains(QLatin1String("jobseq]")),
                        t.contains(QLatin1String("rseq]")));
    if (renameCombo->currentIndex() > 0) {
        const QString stored = globals && globals->renameFormats
                                   ? globals->renameFormats->format(renameCombo->currentText())
                                   : QString();
        // Once the text no longer equals the stored template, the combo goes back to "custom". Its
        // signal is blocked, because the "custom" branch of its slot would clear the text the user
        // is typing.
        if (t != stored) {
            const QSignalBlocker block(renameCombo);
            renameCombo->setCurrentIndex(0);
        }
    }
}

// Entries are recognised by their translated label, and the built-in labels are tested first, so
// they win over a stored shortcut with the same name.
void RenameDialog::on_renameCombo_currentIndexChanged(QString s)
{
    {
        // Without the block, setText would run on_renameStringEdit_textChanged, which could switch
        // the combo back to "custom" just after the user's choice.
        const QSignalBlocker block(renameStringEdit);
        if (s == tr("last format used")) {
            renameStringEdit->setText(globals ? lmv::readText(globals->settings, groupKey("LastRenameString"))
                                              : QString());
        } else if (s == tr("default")) {
            renameStringEdit->setText(QStringLiteral("[vname]"));
        } else if (s == tr("custom")) {
            renameStringEdit->clear();
        } else if (s == tr("current name")) {
            refreshHotVersion();
            if (!m_hotVersion.isNull()) {
                const QString name = QString(m_hotVersion->row().name);
                previewLabel->setText(name);
                const int dot = name.lastIndexOf(QLatin1Char('.'));
                renameStringEdit->setText(dot >= 0 ? name.left(dot) : name);
            }
        } else {
            renameStringEdit->setText(globals && globals->renameFormats ? globals->renameFormats->format(s) : QString());
        }
    }
    const QString t = renameStringEdit->text().simplified();
    enableTokenControls(t.contains(QLatin1String("jobname")) || t.contains(QLatin1String("jobseq")),
                        t.contains(QLatin1String("rseq")));
    // The blocked setText refreshed nothing, so this call tidies the trailing extension token and
    // renews the preview.
    on_renameStringEdit_editingFinished();
}

// Replaces an extension token at the very end by its source-extension form and leaves the same
// token elsewhere alone. For example "[vname][>ext]" loses its last 6 characters and becomes
// "[vname][>oext]".
void RenameDialog::on_renameStringEdit_editingFinished()
{
    QString t = renameStringEdit->text().simplified();
    if (endsInSourceExtension(t)) {
        updatePreview();
        return;
    }
    if (t.endsWith(QLatin1String("[ext]"), Qt::CaseInsensitive))
        t = t.left(t.size() - 5) + QLatin1String("[oext]");
    else if (t.endsWith(QLatin1String("[>ext]"), Qt::CaseInsensitive))
        t = t.left(t.size() - 6) + QLatin1String("[>oext]");
    else if (t.endsWith(QLatin1String("[<ext]"), Qt::CaseInsensitive))
        t = t.left(t.size() - 6) + QLatin1String("[<oext]");
    // Blocked so that the rewrite does not count as a user edit, which could reset the combo and
    // would preview a second time.
    const QSignalBlocker block(renameStringEdit);
    renameStringEdit->setText(t);
    updatePreview();
}

void RenameDialog::on_childVersionsCheck_toggled(bool on)
{
    // The box can only add to the need for the original extension: with a master selected the flag
    // stays true when it is unchecked.
    m_needsOriginalExtension = on || m_hasMasters;
    on_renameStringEdit_editingFinished();
}

void RenameDialog::on_m_JobNameCombo_currentIndexChanged(QString)
{
    updatePreview();
}

void RenameDialog::on_m_JobNameCombo_editTextChanged(QString)
{
    updatePreview();
}

void RenameDialog::on_addRenameButton_clicked()
{
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("New Shortcut"), tr("Enter a name for the renaming shortcut."),
                                               QLineEdit::Normal, tr("new shortcut"), &ok);
    if (!ok)
        return;
    // The template has to be in the store before the new entry is selected, since setCurrentText
    // runs the combo's slot, which reads the template back by name.
    if (globals && globals->renameFormats)
        globals->renameFormats->add(name, renameStringEdit->text(), true);
    renameCombo->addItem(name);
    renameCombo->setCurrentText(name);
}

// Renames nothing itself: it asks the renamer for one name and shows it. An empty template
// disables OK; the later early returns leave OK enabled and the label as it was.
void RenameDialog::updatePreview()
{
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    QString t = renameStringEdit->text().simplified();
    if (t.isEmpty()) {
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
        previewLabel->clear();
        return;
    }
    // Extends only the local copy, so "[vname]" is previewed as "[vname][oext]" while the edit
    // keeps the shorter text until OK.
    if (m_needsOriginalExtension && !endsInSourceExtension(t))
        t += QLatin1String("[oext]");

    AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (hot.isNull())
        return;
    m_hotVersion = hot;
    waitFor(m_hotVersion);
    AssetPtr<ImageMasterAsset> master = m_hotVersion->imageMaster();
    // A master not yet loaded is waited for, not refused.
    if (master.isNull()) {
        qDebug() << "Rename couldn't validate the image master";
        return;
    }
    waitFor(master);
    if (!master->valid()) {
        qDebug() << "Rename couldn't validate the image master";
        return;
    }
    AssetPtr<ExifAsset> exif = master->exifAsset();
    waitFor(exif);
    if (exif.isNull() || !exif->valid()) {
        qDebug() << "Rename couldn't validate the exif asset";
        return;
    }
    Rename* renamer = globals ? globals->rename : nullptr;
    if (!renamer)
        return;

    const bool jobTokens = t.contains(QLatin1String("jobname")) || t.contains(QLatin1String("jobseq"));
    const bool rseq = t.contains(QLatin1String("rseq"));
    // No path returns between here and sessionEnd, so an opened session is always closed. Keep new
    // checks above this line.
    renamer->sessionStart(false, true);
    QString jobKey;
    int savedJob = 0;
    bool jobReset = false;
    if (jobTokens) {
        renamer->m_jobName = m_JobNameCombo->currentText();
        jobKey = QStringLiteral("job:") + m_JobNameCombo->currentText();
        if (m_resetJobSeq->isChecked()) {
            // Both reads must come before the assignment, which creates a missing key. With a
            // counter at 7, 7 is saved, the preview counts from 1, and 7 is put back afterwards.
            savedJob = renamer->m_hash.value(jobKey, 0);
            jobReset = renamer->m_hash.contains(jobKey);
            renamer->m_hash[jobKey] = 1;
        }
    }
    if (rseq)
        renamer->m_hash[QStringLiteral("rseq")] = seqSpinBox->value();
    // The renamer gets a copy by pointer, so t stays unchanged for the fallback below, where it is
    // shown if no name comes back.
    QString tmpl = t;
    const QString name = renamer->generateFilename(master, m_hotVersion, &tmpl, nullptr, true);
    if (jobTokens && m_resetJobSeq->isChecked()) {
        // The preview gives back the counter it borrowed; one that did not exist goes again.
        if (jobReset)
            renamer->m_hash[jobKey] = savedJob;
        else
            renamer->m_hash.remove(jobKey);
    }
    renamer->sessionEnd();
    previewLabel->setText(name.isEmpty() ? t : name);
}

void RenameDialog::on_buttonBox_accepted()
{
    if (globals) {
        // Saved before the template is completed further down, so "last format used" brings back
        // the text as the user left it.
        QSettings& settings = globals->settings;
        settings.setValue(groupKey("LastFormat"), renameCombo->currentText());
        settings.setValue(groupKey("LastRenameString"), renameStringEdit->text());
        settings.setValue(groupKey("JobName"), m_JobNameCombo->currentText());
        settings.setValue(groupKey("IncludeVersions"), childVersionsCheck->isChecked());
    }
    const QString job = m_JobNameCombo->currentText();
    Rename* renamer = globals ? globals->rename : nullptr;
    if (m_resetJobSeq->isChecked() && !job.isEmpty() && renamer) {
        // Unlike in the preview, the second argument is false and the old counter is not put back,
        // so the job stays at 1.
        renamer->sessionStart(false, false);
        renamer->m_hash[QStringLiteral("job:") + job] = 1;
        renamer->sessionEnd();
    }
    QString t = renameStringEdit->text().simplified();
    if (m_needsOriginalExtension && !endsInSourceExtension(t)) {
        t += QLatin1String("[oext]");
        // Signals are not blocked here, so the preview runs once more and the combo may fall back
        // to "custom"; its entry has been saved by then.
        renameStringEdit->setText(t);
    }
}
