/*
 * Loads crop display options and a list of named crop sizes, lets the user edit them and writes
 * both back. Each table row owns its CropSettings, so the table itself is the working copy of the
 * sizes. The slots for adding, editing and removing set m_changed, and just then does saveSettings
 * rewrite the file. loadSettings has to run first, because it sets m_file, the path that
 * writeSizes uses.
 */
#include "UI/Preferences/CropPreferencesWidget.h"

#include "UI/Tools/CropEditDialog.h"
#include "UI/Tools/CropToolWidget.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "Asset/SafeFileCommit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
int runDialog(QDialog* dialog)
{
    return dialog->exec();
}

qint64 writeLine(QIODevice& file, const QByteArray& line)
{
    return file.write(line);
}
} // namespace

int (*CropPreferencesWidget::s_runDialog)(QDialog*) = &runDialog;
qint64 (*CropPreferencesWidget::s_writeLine)(QIODevice&, const QByteArray&) = &writeLine;

// Adds itself as the last row: with 4 rows in the table it becomes row 4, column 0. From setItem
// on the table owns the item and deletes it with its row.
CropListViewItem::CropListViewItem(QTableWidget* table, QTableWidgetItem*, CropSettings size)
    : QTableWidgetItem(QString()), m_size(size)
{
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, this);
}

CropPreferencesWidget::CropPreferencesWidget(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    if (name && *name)
        setObjectName(QString::fromUtf8(name));
    setupUi(this);
    connect(m_sizeList, &QTableWidget::itemSelectionChanged, this, &CropPreferencesWidget::enableButtons);
    connect(m_sizeList, &QTableWidget::itemDoubleClicked, this, &CropPreferencesWidget::listDoubleClicked);
}

CropPreferencesWidget::~CropPreferencesWidget()
{
    m_sizeList->clear();
    m_sizeList->setRowCount(0);
}

// The cast relies on column 0 holding nothing but CropListViewItem objects. An empty cell gives
// null.
CropListViewItem* CropPreferencesWidget::row(int index) const
{
    return static_cast<CropListViewItem*>(m_sizeList->item(index, 0));
}

// The shown text is a separate copy of the name, so this must be called after each change to the
// item's crop size.
void CropPreferencesWidget::setListText(CropListViewItem* item)
{
    item->setData(Qt::DisplayRole, item->cropSettings()->name);
}

// Adds rows to the table without clearing it, so it expects an empty table. A missing file simply
// gives no rows; the buttons are still updated.
void CropPreferencesWidget::loadSettings()
{
    if (globals) {
        // The conversion drops the fraction: an opacity of 62.7 shows as 62.
        m_opacitySpin->setValue(int(globals->CropOpacity));
        m_divSpin->setValue(globals->cropGridSize);
        m_frameCombo->setCurrentIndex(globals->cropFrameOn);
        m_gridCombo->setCurrentIndex(globals->cropGridOn);
        m_sizeCombo->setCurrentIndex(globals->cropShowSize);
    }

    // The list goes back to the file it came from, even when the language changes meanwhile.
    m_file = cropPresetsPath();
    QList<CropSettings> loaded;
    QFile file(m_file);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qDebug("Couldn't open %s for reading", QFile::encodeName(m_file).constData());
        } else {
            // The same encoding as the crop panel, which shares the file.
            QTextStream in(&file);
            in.setCodec("UTF-8");
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (line.trimmed().isEmpty())
                    continue;
                CropSettings size;
                // A line that doesn't parse is logged and gets no row, and reading goes on with
                // the next one.
                if (size.fromString(line))
                    loaded << size;
                else
                    qDebug() << "Error parsing line" << line << "in cropsize.txt";
            }
        }
    }
    for (const CropSettings& size : loaded)
        setListText(new CropListViewItem(m_sizeList, nullptr, size));
    if (m_sizeList->rowCount() > 0)
        m_sizeList->setCurrentItem(m_sizeList->item(0, 0));
    // Called directly because an empty table sends no selection signal, which would leave the edit
    // and delete buttons as the form created them.
    enableButtons();
}

// Writes the whole list to a temporary file and puts it in place of m_file after every byte has
// been accounted for. On failure the old file stays and false is returned. The target's folder
// must exist already.
bool CropPreferencesWidget::writeSizes()
{
    const QByteArray path = QFile::encodeName(m_file);
    QFile out;
    QString temp;
    if (!QFileInfo(QFileInfo(m_file).path()).isDir() || !SafeFileCommit::openTemporary(m_file, out, temp)) {
        qDebug("Couldn't open %s for writing", path.constData());
        return false;
    }
    bool ok = true;
    // Counts bytes after the UTF-8 conversion, not characters: lines of 20 and 15 bytes make 35,
    // and an "é" in a name counts as two.
    qint64 size = 0;
    for (int i = 0; i < m_sizeList->rowCount() && ok; ++i) {
        const QByteArray line = (row(i)->cropSettings()->toString() + QLatin1Char('\n')).toUtf8();
        ok = s_writeLine(out, line) == line.size();
        size += line.size();
    }
    // The flush must come before the size is read, since buffered data may not have reached the
    // file. A full disk can show up here although each write seemed to succeed.
    ok = ok && out.flush() && out.size() == size;
    out.close();
    if (!ok) {
        SafeFileCommit::discard(temp);
        qDebug("Couldn't write %s; the crop sizes file stays as it was", path.constData());
        return false;
    }
    // A local copy, so m_file keeps its value whatever the commit does with its argument.
    QString target = m_file;
    if (!SafeFileCommit::commit(temp, target, true)) {
        qDebug("Couldn't write %s; the crop sizes file stays as it was", path.constData());
        return false;
    }
    return true;
}

// The display options are stored on each call, the sizes just after a change. The tool bar reloads
// its sizes when the new file is in place, not after a failed write.
void CropPreferencesWidget::saveSettings()
{
    if (globals) {
        globals->setCropOpacity(float(m_opacitySpin->value()));
        globals->setCropGridSize(m_divSpin->value());
        globals->setCropFrameOn(m_frameCombo->currentIndex());
        globals->setCropGridOn(m_gridCombo->currentIndex());
        globals->setCropShowSize(m_sizeCombo->currentIndex());
    }
    if (!m_changed)
        return;
    if (writeSizes()) {
        if (DorrinToolBar* bar = DorrinToolBar::top())
            bar->cropReloadSizes();
    }
    m_changed = false;
}

void CropPreferencesWidget::addNew()
{
    CropEditDialog dialog(this, "cropeditdlg", true);
    // The dialog opens with a 4 by 3 aspect ratio at 300 dpi and no name.
    CropSettings seed;
    seed.name = QString();
    seed.width = 4;
    seed.height = 3;
    seed.dpi = 300;
    seed.isAspect = true;
    seed.style = 0;
    dialog.cropSettings(&seed);
    if (s_runDialog(&dialog) != QDialog::Accepted)
        return;
    m_changed = true;
    CropSettings size = *dialog.cropSettings();
    // Done before the row exists, so the name is compared with the other sizes alone.
    uniqueNameCheck(&size);
    auto* item = new CropListViewItem(m_sizeList, nullptr, size);
    setListText(item);
    m_sizeList->scrollToItem(item);
}

void CropPreferencesWidget::editCurrent()
{
    const QList<QTableWidgetItem*> selected = m_sizeList->selectedItems();
    if (selected.isEmpty()) {
        enableButtons();
        return;
    }
    auto* item = static_cast<CropListViewItem*>(selected.first());
    {
        CropEditDialog dialog(this, "cropeditdlg", true);
        dialog.cropSettings(item->cropSettings());
        if (s_runDialog(&dialog) == QDialog::Accepted) {
            m_changed = true;
            CropSettings* edited = dialog.cropSettings();
            // uniqueNameCheck recognizes a size by its address, not its name. The dialog's copy of
            // an unchanged "A" would clash with its own row and become "A_1", so the check is
            // skipped when the name is the same.
            if (edited->name != item->cropSettings()->name)
                uniqueNameCheck(edited);
            *item->cropSettings() = *edited;
            setListText(item);
        }
    }
    enableButtons();
}

// Removes each selected row. The index stays put after a removal because the next row moves up:
// with rows 1 and 2 selected, removing 1 turns the old row 2 into row 1, which is looked at next.
void CropPreferencesWidget::removeCurrent()
{
    for (int i = 0; i < m_sizeList->rowCount();) {
        QTableWidgetItem* item = m_sizeList->item(i, 0);
        if (item && item->isSelected()) {
            m_changed = true;
            item->setSelected(false);
            // Deletes the item too, so `item` must not be used after this.
            m_sizeList->removeRow(i);
            continue;
        }
        ++i;
    }
    enableButtons();
}

// Also runs on each selection change. Adding is possible at any time; editing and deleting need a
// selected row.
void CropPreferencesWidget::enableButtons()
{
    m_newButton->setEnabled(true);
    m_editButton->setEnabled(true);
    m_deleteButton->setEnabled(true);
    if (m_sizeList->selectedItems().isEmpty()) {
        m_editButton->setEnabled(false);
        m_deleteButton->setEnabled(false);
    }
}

void CropPreferencesWidget::listDoubleClicked(QTableWidgetItem*)
{
    editCurrent();
}

// Tries "name_1", "name_2" and so on until no other row has the candidate. Each clash restarts the
// scan at row 0, since a row already passed may hold the new candidate. The loop ends because
// every try is a new name and the rows are finite. The comparison is case-sensitive.
void CropPreferencesWidget::uniqueNameCheck(CropSettings* size)
{
    const QString entered = size->name;
    QString candidate = entered;
    int counter = 1;
    for (int i = 0; i < m_sizeList->rowCount(); ++i) {
        CropListViewItem* item = row(i);
        if (!item || item->cropSettings() == size)
            continue;
        if (item->cropSettings()->name == candidate) {
            candidate = QStringLiteral("%1_%2").arg(entered, QString::number(counter++));
            i = -1;
        }
    }
    if (candidate != entered)
        size->name = candidate;
}
