/*
 * Lists the user's default settings files and lets them be viewed, removed or, for the two
 * built-in ones, reset to a factory copy. Nothing on disk changes while the page is being used:
 * removeDefaultSettings just records paths in m_removals and m_resets and sets m_changed.
 * saveSettings then deletes the first group and overwrites the second from the factory folder.
 */
#include "UI/Preferences/DefaultSettingsPreferencesWidget.h"

#include "UI/SettingsTree/CSettingsTreeDialog.h"
#include "Globals/Globals.h"
#include "Utilities/LegacyFiles.h"
#include "Asset/SafeFileCommit.h"
#include "Settings/Settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QDir>
#include <QFile>

namespace {
int runDialog(QDialog* dialog)
{
    return dialog->exec();
}

// Loads the file into a throwaway Settings object, so the answer is whether it really parses and
// not just whether it exists.
bool readable(const QString& path)
{
    Settings settings(false);
    return dorrin::loadSettings(path, &settings);
}
} // namespace

int (*DefaultSettingsPreferencesWidget::s_runDialog)(QDialog*) = &runDialog;

// Appends a row and takes its column 0; the table then owns the item. m_file can later be switched
// to the factory file by removeDefaultSettings.
DefaultSettingsListViewItem::DefaultSettingsListViewItem(QTableWidget* table, QTableWidgetItem*, QFileInfo file)
    : QTableWidgetItem(QString()), m_file(file)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, this);
}

DefaultSettingsPreferencesWidget::DefaultSettingsPreferencesWidget(QWidget* parent, const char* name,
                                                                   Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
    connect(m_formatList, &QTableWidget::itemSelectionChanged, this, &DefaultSettingsPreferencesWidget::enableButtons);
    connect(m_formatList, &QTableWidget::itemDoubleClicked, this, &DefaultSettingsPreferencesWidget::listDoubleClicked);
}

DefaultSettingsPreferencesWidget::~DefaultSettingsPreferencesWidget()
{
    m_formatList->setRowCount(0);
}

QString DefaultSettingsPreferencesWidget::userDefaultsFolder()
{
    return (globals ? QString(globals->userHome) : QString()) + QStringLiteral("/defaults/");
}

QString DefaultSettingsPreferencesWidget::factoryDefaultsFolder()
{
    return (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/defaults/defaults/");
}

// Compares the name without its last suffix, case-sensitively: "DefaultRaw.xmp" is built in,
// "DefaultRaw.old.xmp" gives "DefaultRaw.old" and is not. Built-in files are reset, others
// removed.
bool DefaultSettingsPreferencesWidget::isBuiltIn(const QFileInfo& file)
{
    const QString base = file.completeBaseName();
    return base == QLatin1String("DefaultRendered") || base == QLatin1String("DefaultRaw");
}

// The cast holds because loadSettings puts nothing but DefaultSettingsListViewItem objects in the
// table. Null for an empty cell.
DefaultSettingsListViewItem* DefaultSettingsPreferencesWidget::row(int index) const
{
    return static_cast<DefaultSettingsListViewItem*>(m_formatList->item(index, 0));
}

void DefaultSettingsPreferencesWidget::setListText(DefaultSettingsListViewItem* item)
{
    item->setData(Qt::DisplayRole, item->fileInfo().fileName());
}

// Lists the *.xmp files of the user's folder by name, ignoring case. Hidden files and files that
// can't be loaded get no row. The first row becomes current, and enableButtons is called directly
// to cover an empty list.
void DefaultSettingsPreferencesWidget::loadSettings()
{
    const QDir folder(userDefaultsFolder());
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.xmp")}, QDir::Files | QDir::NoDotAndDotDot,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (file.isHidden() || !file.isFile())
            continue;
        if (readable(file.absoluteFilePath()))
            setListText(new DefaultSettingsListViewItem(m_formatList, nullptr, file));
    }
    if (m_formatList->rowCount() > 0)
        m_formatList->setCurrentItem(m_formatList->item(0, 0));
    enableButtons();
}

void DefaultSettingsPreferencesWidget::enableButtons()
{
    const QList<QTableWidgetItem*> selected = m_formatList->selectedItems();
    if (!selected.isEmpty()) {
        auto* item = static_cast<DefaultSettingsListViewItem*>(selected.first());
        // The label follows the first selected row. Without a selection it keeps its last text,
        // and the button is disabled below.
        m_removeButton->setText(isBuiltIn(item->fileInfo()) ? tr("Reset Current") : tr("Remove Current"));
    }
    m_viewButton->setEnabled(true);
    m_removeButton->setEnabled(true);
    if (selected.isEmpty()) {
        m_viewButton->setEnabled(false);
        m_removeButton->setEnabled(false);
    }
}

// Reads the file anew each time. After a reset has been marked the item points to the factory
// file, so the factory values are shown even before they are saved.
void DefaultSettingsPreferencesWidget::viewDefaultSettings()
{
    const QList<QTableWidgetItem*> selected = m_formatList->selectedItems();
    if (selected.isEmpty()) {
        enableButtons();
        return;
    }
    auto* item = static_cast<DefaultSettingsListViewItem*>(selected.first());
    // Declared before the dialog, which is given its address, so it outlives the dialog.
    Settings settings(false);
    if (dorrin::loadSettings(item->fileInfo().absoluteFilePath(), &settings)) {
        CSettingsTreeDialog dialog(globals ? globals->getTopWindow() : nullptr, true);
        dialog.setModal(true);
        dialog.filename(item->fileInfo().fileName());
        dialog.viewOnlyMode(&settings);
        dialog.setWindowTitle(tr("View Default Settings"));
        s_runDialog(&dialog);
    }
    enableButtons();
}

// Marks each selected row for removal or reset. A removed row leaves the index where it is, as the
// next row moves up into its place; a row that stays moves the index on.
void DefaultSettingsPreferencesWidget::removeDefaultSettings()
{
    for (int i = 0; i < m_formatList->rowCount();) {
        auto* item = row(i);
        if (!item || !item->isSelected()) {
            ++i;
            continue;
        }
        // A copy, because removeRow below deletes the item while the path is still part of the
        // pending work.
        const QFileInfo file = item->fileInfo();
        if (isBuiltIn(file)) {
            bool marked = false;
            // A reset is recorded once per file. The item may already point to the factory file,
            // but its base name is the same, so a second click still finds the entry.
            for (const QFileInfo& r : m_resets)
                marked = marked || r.completeBaseName() == file.completeBaseName();
            if (!marked) {
                m_changed = true;
                const QFileInfo factory(factoryDefaultsFolder() + file.fileName());
                if (factory.exists()) {
                    // The user's path is stored before the item is switched to the factory file,
                    // because saveSettings needs it as the target to overwrite.
                    m_resets << file;
                    item->setFileInfo(factory);
                }
            }
            ++i;
            continue;
        }
        // Just remembered here; the file itself stays until saveSettings runs.
        m_removals << file.absoluteFilePath();
        m_changed = true;
        item->setSelected(false);
        m_formatList->removeRow(i);
    }
    enableButtons();
}

// The factory copy goes to a temporary file beside the user's file first; only a complete copy
// replaces it, so a failed copy keeps the user's file.
bool DefaultSettingsPreferencesWidget::restoreFactoryCopy(const QString& factory, const QString& target)
{
    QFile in(factory);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got before a failure, so the error state is what tells a partial
    // read from a complete one.
    if (in.error() != QFileDevice::NoError)
        return false;
    QFile out;
    QString temp;
    if (!SafeFileCommit::openTemporary(target, out, temp))
        return false;
    // All bytes must be accepted, flushed and present in the file. The flush comes before the size
    // check, which would otherwise miss data still in the buffer.
    const bool written = out.write(bytes) == bytes.size() && out.flush() && out.size() == bytes.size();
    out.close();
    if (!written) {
        SafeFileCommit::discard(temp);
        return false;
    }
    // commit gets a local copy, as `target` is const.
    QString committed = target;
    return SafeFileCommit::commit(temp, committed, true);
}

// Carries out the recorded work, and does nothing when no row was marked. A failure on one file is
// logged and the rest still go ahead.
void DefaultSettingsPreferencesWidget::saveSettings()
{
    if (!m_changed)
        return;
    m_changed = false;
    // A file that is already gone counts as removed: remove fails, but exists is false as well, so
    // nothing is logged.
    for (const QString& path : m_removals)
        if (!QFile::remove(path) && QFileInfo::exists(path))
            qDebug("Couldn't remove %s; the default stays as it was", QFile::encodeName(path).constData());
    for (const QFileInfo& file : m_resets) {
        // m_resets holds the user's paths, so the source is rebuilt from the file name:
        // "DefaultRaw.xmp" is looked up in the factory folder. If it has disappeared since it was
        // marked, the user's file is left alone.
        const QString factory = factoryDefaultsFolder() + file.fileName();
        if (!QFileInfo::exists(factory))
            continue;
        if (!restoreFactoryCopy(factory, file.absoluteFilePath()))
            qDebug("Couldn't restore %s from its factory copy; the file stays as it was",
                   QFile::encodeName(file.absoluteFilePath()).constData());
    }
}

void DefaultSettingsPreferencesWidget::listDoubleClicked(QTableWidgetItem*)
{
    viewDefaultSettings();
}
