/*
 * Lets the user manage the movable folders of one catalogue: each has a key, a path as the
 * catalogue knows it, a note and a local folder on this computer. init() gathers them from the
 * catalogue's own properties and from the root database into m_remaps and builds one block of
 * widgets per entry. The buttons change m_remaps and the widgets alone; the databases are written
 * when OK runs acceptChanges(), which creates the newly added entries, updates the others and
 * reports those refused. Cancel closes without writing to them.
 */
#include "UI/Dialogs/CatalogPathRemapDialog.h"

#include "DbManager/Database.h"
#include "DbManager/DbManager.h"
#include "Globals/Globals.h"
#include "Catalogue/InfoTable.h"
#include "Catalogue/PathTable.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// When set, these three stand in for the folder picker, the text prompt and the warning box; while
// they are empty, Qt's own dialogs are used. They are static, so a function set here serves all
// instances.
std::function<QString(QWidget*, const QString&, const QString&)> CatalogPathRemapDialog::s_getDirectory;
std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool*)> CatalogPathRemapDialog::s_getText;
std::function<void(QWidget*, const QString&)> CatalogPathRemapDialog::s_warn;

namespace {
const char* const kLastMovable = "/LastSelection/lastMovableCatalog";

// Stands in the label of an entry without a note. It is for display: the note kept in m_remaps
// stays empty.
QString noNote()
{
    return QCoreApplication::translate("CatalogPathRemapDialog", "(No Note Set)");
}
} // namespace

void Ui_CatalogPathRemapDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("CatalogPathRemapDialog"));
    dialog->resize(600, 300);
    dialog->setMinimumWidth(500);
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(6);
    verticalLayout_2->setContentsMargins(11, 11, 11, 11);
    frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    m_gridLayout = new QGridLayout();
    m_gridLayout->setObjectName(QStringLiteral("m_gridLayout"));
    m_gridLayout->setSpacing(6);
    m_gridLayout->setHorizontalSpacing(8);
    m_emptyNote = new QLabel(frame);
    m_emptyNote->setObjectName(QStringLiteral("m_emptyNote"));
    m_emptyNote->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding));
    QFont font = m_emptyNote->font();
    font.setWeight(QFont::Normal);
    m_emptyNote->setFont(font);
    m_emptyNote->setWordWrap(true);
    // Holds grid row 0 for itself, which is why the blocks of the entries begin at row 1. The
    // first block added hides it.
    m_gridLayout->addWidget(m_emptyNote, 0, 0);
    verticalLayout->addLayout(m_gridLayout);
    // Takes up the spare height, so that a few entries stay together at the top of the frame.
    verticalLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_2->addWidget(frame);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_addButton = new QPushButton(dialog);
    m_addButton->setObjectName(QStringLiteral("m_addButton"));
    // Dialog buttons are auto-default in Qt; switched off, Enter does not press Add by accident.
    // The other two buttons are treated alike.
    m_addButton->setAutoDefault(false);
    horizontalLayout->addWidget(m_addButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_OKButton = new QPushButton(dialog);
    m_OKButton->setObjectName(QStringLiteral("m_OKButton"));
    m_OKButton->setDefault(false);
    m_OKButton->setAutoDefault(false);
    horizontalLayout->addWidget(m_OKButton);
    m_cancelButton = new QPushButton(dialog);
    m_cancelButton->setObjectName(QStringLiteral("m_cancelButton"));
    m_cancelButton->setAutoDefault(false);
    horizontalLayout->addWidget(m_cancelButton);
    verticalLayout_2->addLayout(horizontalLayout);
    retranslateUi(dialog);
    // Connected before init() connects OKClicked() to the same button, and Qt calls slots in the
    // order of their connection: the dialog is accepted and hidden first, then the changes are
    // stored. Both happen within the click, so exec() returns only after the storing.
    QObject::connect(m_OKButton, SIGNAL(clicked()), dialog, SLOT(accept()));
}

void Ui_CatalogPathRemapDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("CatalogPathRemapDialog", "Set Movable Catalog Paths"));
    m_emptyNote->setText(QCoreApplication::translate(
        "CatalogPathRemapDialog",
        "<center><b>No Movable Catalog Paths Set</b></center>\n<p>Setting a Movable Catalog Path lets you access a catalog "
        "on different computers, even when the path is different.</p>\n<p>Click the 'Add' button to create a new Movable "
        "Catalog Path.</p>"));
    m_addButton->setText(QCoreApplication::translate("CatalogPathRemapDialog", "Add"));
    m_OKButton->setText(QCoreApplication::translate("CatalogPathRemapDialog", "OK"));
    m_cancelButton->setText(QCoreApplication::translate("CatalogPathRemapDialog", "Cancel"));
}

// The guid is kept beside the index because the catalogue can be closed while the dialog is open.
// Writing therefore looks the index up again by guid and does not rely on db. setupUi() has to
// precede init(), which connects the buttons it creates.
CatalogPathRemapDialog::CatalogPathRemapDialog(unsigned long long db, QWidget* parent, const char* name, bool modal,
                                               Qt::WindowFlags flags)
    : QDialog(parent, flags), m_db(db), m_guid(DbManager::instance()->spec(db).guid)
{
    setObjectName(name ? QString::fromLatin1(name) : QString());
    setModal(modal);
    setupUi(this);
    init();
}

void CatalogPathRemapDialog::init()
{
    connect(m_OKButton, SIGNAL(clicked()), this, SLOT(OKClicked()));
    connect(m_cancelButton, SIGNAL(clicked()), this, SLOT(cancelClicked()));
    connect(m_addButton, SIGNAL(clicked()), this, SLOT(addClicked()));
    m_remaps.clear();
    InfoTable info;
    // This pass creates the entries, so it must come before the two that only fill in fields. The
    // key is what follows the prefix: "remap||" has 7 characters, "remap-note||" 12 and "remap|"
    // 6, which are the numbers given to mid(). A changed prefix needs its number changed too.
    for (const auto& row : info.properties(m_db, QStringLiteral("remap||%"))) {
        remapData data;
        data.key = row.first.mid(7);
        data.catalogPath = row.second.toString();
        m_remaps.insert(data.key, data);
    }
    for (const auto& row : info.properties(m_db, QStringLiteral("remap-note||%"))) {
        // A note whose key has no movable path is passed over; it makes no entry of its own.
        auto found = m_remaps.find(row.first.mid(12));
        if (found != m_remaps.end())
            found->note = row.second.toString();
    }
    const QString guid = m_guid.toString();
    for (const auto& row : info.properties(DbManager::instance()->rootConnection(), QStringLiteral("remap|%"))) {
        // The root database holds the local folders of several catalogues under "remap|guid|key".
        // Cut after the prefix and split, that gives exactly two parts, guid and key; rows of
        // another shape or of another catalogue are skipped. An entry without such a row keeps an
        // empty local path.
        const QStringList parts = row.first.mid(6).split(QLatin1Char('|'));
        if (parts.size() != 2 || parts[0] != guid)
            continue;
        auto found = m_remaps.find(parts[1]);
        if (found != m_remaps.end())
            found->localPath = row.second.toString();
    }
    for (const remapData& data : qAsConst(m_remaps))
        addRowToDialog(&data);
}

// Appends the widgets of one entry as a block of four grid rows: note, catalogue path, local path,
// dividing line. Block r starts at row 4 * r + 1, so block 0 fills rows 1 to 4 and block 1 rows 5
// to 8. The slots find labels again by the same sums, so a change of this layout must be made
// there as well. Blocks are never removed, which keeps their numbers valid.
void CatalogPathRemapDialog::addRowToDialog(const remapData* data)
{
    m_emptyNote->hide();
    const int r = m_rowCount;
    auto* noteLabel = new QLabel(data->note.isEmpty() ? noNote() : data->note, frame);
    QFont font = noteLabel->font();
    font.setPointSize(font.pointSize() + 1);
    noteLabel->setFont(font);
    noteLabel->setWordWrap(true);
    m_gridLayout->addWidget(noteLabel, 4 * r + 1, 0, 1, 2);

    auto* noteButton = new QPushButton(data->note.isEmpty() ? tr("Add Note") : tr("Edit Note"), frame);
    noteButton->setToolTip(tr("Add descriptive text to identify the images stored here."));
    // All entries share the same slots. "offset" tells a slot which block the pressed button
    // belongs to, "key" which entry of m_remaps to change.
    noteButton->setProperty("offset", r);
    noteButton->setProperty("key", data->key);
    connect(noteButton, SIGNAL(clicked()), this, SLOT(editClicked()));
    m_gridLayout->addWidget(noteButton, 4 * r + 1, 2, 1, 2);

    auto* catalogLabel = new QLabel(QStringLiteral("<b>") + QObject::tr("Catalog") + QStringLiteral(":</b> <font color=#404040>") +
                                        data->catalogPath + QStringLiteral("</font>"),
                                    frame);
    catalogLabel->setTextFormat(Qt::RichText);
    catalogLabel->setObjectName(data->catalogPath);
    catalogLabel->setToolTip(data->catalogPath);
    catalogLabel->setMinimumWidth(200);
    catalogLabel->setFixedHeight(20);
    catalogLabel->setProperty("key", data->key);
    m_gridLayout->addWidget(catalogLabel, 4 * r + 2, 0);

    auto* localLabel = new QLabel(QStringLiteral("<b>") + QObject::tr("Local") + QStringLiteral(":</b> <font color=#404040>") +
                                      data->localPath + QStringLiteral("</font>"),
                                  frame);
    localLabel->setTextFormat(Qt::RichText);
    localLabel->setObjectName(data->localPath);
    localLabel->setToolTip(data->localPath);
    localLabel->setMinimumWidth(200);
    localLabel->setFixedHeight(20);
    localLabel->setProperty("offset", r);
    localLabel->setProperty("key", data->key);
    m_gridLayout->addWidget(localLabel, 4 * r + 3, 0);

    auto* setButton = new QPushButton(tr("Set..."), frame);
    setButton->setToolTip(tr("Browse"));
    setButton->setProperty("offset", r);
    setButton->setProperty("key", data->key);
    connect(setButton, SIGNAL(clicked()), this, SLOT(browseClicked()));
    m_gridLayout->addWidget(setButton, 4 * r + 3, 2);

    auto* clearButton = new QPushButton(tr("Clear"), frame);
    clearButton->setToolTip(tr("Clear Local Path; use Catalog Path instead"));
    clearButton->setAutoDefault(false);
    clearButton->setProperty("offset", r);
    clearButton->setProperty("key", data->key);
    connect(clearButton, SIGNAL(clicked()), this, SLOT(clearClicked()));
    m_gridLayout->addWidget(clearButton, 4 * r + 3, 3);

    auto* line = new QFrame(frame);
    line->setFrameShape(QFrame::HLine);
    m_gridLayout->addWidget(line, 4 * r + 4, 0, 1, 4);
    ++m_rowCount;
}

// The callers take an empty answer as a cancelled choice and leave the entries alone.
QString CatalogPathRemapDialog::askDirectory(const QString& start)
{
    const QString caption = tr("Select a local directory");
    if (s_getDirectory)
        return s_getDirectory(this, caption, start);
    return QFileDialog::getExistingDirectory(this, caption, start, QFileDialog::ShowDirsOnly);
}

void CatalogPathRemapDialog::addClicked()
{
    QSettings& settings = globals->settings;
    // Starts at the folder last picked for a movable path, or, where none is stored, at the last
    // path selected in the browser.
    const QString start = lmv::readText(settings, QLatin1String(kLastMovable),
                                        lmv::readText(settings, QStringLiteral("/Browser/lastselectedpath")));
    const QString answer = askDirectory(start);
    if (!answer.isEmpty()) {
        remapData data;
        // A fresh UUID serves as the key, so two entries cannot clash even if they name the same
        // folder. createDriveRemapping() later gives it to the folder as its name in the
        // catalogue.
        data.key = QUuid::createUuid().toString();
        data.catalogPath = QFileInfo(answer).absoluteFilePath();
        m_remaps.insert(data.key, data);
        addRowToDialog(&m_remaps[data.key]);
        // Marks the entry as not yet made in the catalogue. acceptChanges() creates marked entries
        // and only updates the rest, and takes the mark away once the creation has succeeded.
        m_addedKeys.insert(data.key, true);
    }
    settings.setValue(QLatin1String(kLastMovable), answer);
}

void CatalogPathRemapDialog::browseClicked()
{
    QObject* button = sender();
    const int offset = button->property("offset").toInt();
    const QString key = button->property("key").toString();
    const QString answer = askDirectory(lmv::readText(globals->settings, QLatin1String(kLastMovable)));
    if (answer.isEmpty())
        return;
    // The local label is the third row of its block: offset 1 gives row 7.
    if (QLayoutItem* item = m_gridLayout->itemAtPosition(4 * offset + 3, 0))
        if (auto* label = qobject_cast<QLabel*>(item->widget()))
            label->setText(QStringLiteral("<b>") + QObject::tr("Local") + QStringLiteral(":</b> ") + answer);
    // Kept in memory only; setLocalDriveRemapping() writes it when OK is pressed.
    m_remaps[key].localPath = answer;
}

void CatalogPathRemapDialog::clearClicked()
{
    QObject* button = sender();
    const int offset = button->property("offset").toInt();
    const QString key = button->property("key").toString();
    if (QLayoutItem* item = m_gridLayout->itemAtPosition(4 * offset + 3, 0))
        if (auto* label = qobject_cast<QLabel*>(item->widget()))
            label->setText(QString());
    // An empty local path makes setLocalDriveRemapping() remove the stored record on OK instead of
    // writing an empty one.
    m_remaps[key].localPath = QString();
}

void CatalogPathRemapDialog::editClicked()
{
    QObject* button = sender();
    const int offset = button->property("offset").toInt();
    const QString key = button->property("key").toString();
    QLayoutItem* labelItem = m_gridLayout->itemAtPosition(4 * offset + 1, 0);
    QLayoutItem* buttonItem = m_gridLayout->itemAtPosition(4 * offset + 1, 2);
    auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
    auto* noteButton = buttonItem ? qobject_cast<QPushButton*>(buttonItem->widget()) : nullptr;
    // Both widgets are needed, as the button's caption changes together with the label; nothing is
    // asked if either is not found.
    if (!label || !noteButton)
        return;
    const QString title = tr("Edit Description");
    const QString prompt = tr("Enter a description for this path.");
    bool ok = false;
    const QString text = s_getText ? s_getText(this, title, prompt, label->text(), &ok)
                                   : QInputDialog::getText(this, title, prompt, QLineEdit::Normal, label->text(), &ok);
    // The prompt starts with the label's text, which is the placeholder when there is no note.
    // Confirming it unchanged ends here, so the placeholder is not stored as a note.
    if (!ok || text == label->text())
        return;
    if (text.isEmpty()) {
        label->setText(noNote());
        noteButton->setText(tr("Add Note"));
    } else {
        label->setText(text);
        noteButton->setText(tr("Edit Note"));
    }
    m_remaps[key].note = text;
}

// Stores every entry on its own, so a refused one does not hold up the others. For each, the
// catalogue part goes first and the local folder follows only if that part succeeded; the two
// lists keep these failures apart because they need different messages. Returns true only if both
// lists stay empty; what was stored remains stored otherwise.
bool CatalogPathRemapDialog::acceptChanges()
{
    QStringList refused;  // nothing of them changed
    QStringList localRefused;  // stored in the catalog, their folder on this computer not
    for (const remapData& data : qAsConst(m_remaps)) {
        if (m_addedKeys.contains(data.key)) {
            // A movable path that could not be made changes nothing, its local folder included.
            if (!createDriveRemapping(m_guid, data.key, data.note, data.catalogPath)) {
                refused << data.catalogPath;
                continue;
            }
            // Made: an OK after a refusal elsewhere must not make it a second time.
            m_addedKeys.remove(data.key);
        } else if (!updateDriveRemapping(m_guid, data.key, data.note, data.catalogPath)) {
            // Its local folder stays as it was too, so that the message holds.
            refused << data.catalogPath;
            continue;
        }
        if (!setLocalDriveRemapping(m_guid, data.key, data.localPath))
            localRefused << data.catalogPath;
    }
    // A catalogue closed meanwhile has no index any more: nothing to reload.
    const DbIndex db = DbManager::instance()->index(m_guid);
    if (db != 0)
        DbManager::instance()->loadPathRemappings(db);
    // The reload above has run in any case, since some entries may have been stored although
    // others were refused.
    if (refused.isEmpty() && localRefused.isEmpty())
        return true;
    QStringList parts;
    if (!refused.isEmpty())
        parts << tr("These movable paths could not be stored in the catalog; nothing was changed for them:\n%1")
                     .arg(refused.join(QLatin1Char('\n')));
    if (!localRefused.isEmpty())
        parts << tr("These movable paths were stored in the catalog, but their folders on this computer could not "
                    "be stored and are as they were:\n%1")
                     .arg(localRefused.join(QLatin1Char('\n')));
    const QString text = parts.join(QStringLiteral("\n\n"));
    qWarning().noquote() << text;
    if (s_warn)
        s_warn(this, text);
    else
        QMessageBox::warning(this, windowTitle(), text);
    return false;
}

// Makes a folder of the catalogue movable by following its path through the Paths table, part by
// part from parent 0, and then detaching the last row under the key as its new name. A path the
// table does not hold gets an entry for the key instead. The path and the note are then recorded
// as properties, and all of it is committed or rolled back as one. Returns false if the catalogue
// is not open or a step fails.
bool CatalogPathRemapDialog::createDriveRemapping(const QUuid& guid, const QString& key, const QString& note,
                                                  const QString& catalogPath)
{
    const DbIndex db = DbManager::instance()->index(guid);
    if (db == 0)
        return false;
    bool result = false;
    {
        BSqlQuery query(db, true);
        // The folder's new name and its records go together or not at all: a renamed folder
        // without its record would cut every file below it off from its path.
        TransactionLevel level(query);
        QStringList parts = catalogPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Splitting drops the leading slashes, yet the root is a node of its own and has to be put
        // back. "/Photos/2020" gives "/", "Photos", "2020", and "//server/share" gives "//",
        // "server", "share". The double slash is tested first because it also starts with a single
        // one.
        if (catalogPath.startsWith(QLatin1String("//")))
            parts.prepend(QStringLiteral("//"));
        else if (catalogPath.startsWith(QLatin1Char('/')))
            parts.prepend(QStringLiteral("/"));
        qlonglong parent = 0;
        // An empty path has no parts and so names no row to rename; it must not count as found.
        bool allFound = !parts.isEmpty();
        bool success = true;
        // Through the connection, so that the statements run inside the level.
        for (const QString& part : qAsConst(parts)) {
            const bool ok = AssetDB::run(query, QStringLiteral("select id from Paths where parentID = ? and nodeName = ?"),
                                         {parent, part});
            // The first part without a row ends the walk, for nothing below it could be reached by
            // parentID.
            if (!ok || !query.next()) {
                allFound = false;
                success = success && ok;
                break;
            }
            // The row just found is the parent for the next part; after the last part it is the
            // folder itself.
            parent = query.value(0).toLongLong();
            success = success && ok;
        }
        if (allFound && success) {
            // The folder's row becomes a root, named by the key and placed under parent 0. Rows
            // below it refer to it by id and so move along untouched. For "/Photos/2020" the row
            // of "2020" is changed, while "/" and "Photos" stay as they are.
            result = AssetDB::run(query, QStringLiteral("update Paths set nodeName = ?, parentID = 0 where id = ?"),
                                  {key, parent}) &&
                     success;
        } else {
            PathTableItem item;
            PathTable paths;
            result = paths.getItemOrAdd(item, db, BString(key));
        }
        if (result) {
            // Written with the same prefixes that init() reads, so the entry appears again when
            // the dialog is next opened.
            InfoTable info;
            result = info.setProperty(db, QStringLiteral("remap||") + key, catalogPath) &&
                     info.setProperty(db, QStringLiteral("remap-note||") + key, note);
        }
        // The commit's own result counts: if it fails, the caller reports the path as refused and
        // keeps its mark as new.
        if (result)
            result = level.commit();
        else
            (void)level.rollback(); // refused already; the connection logs a rollback it could not make
    }
    return result;
}

// The catalogue path is not used, since the path of an existing entry cannot be changed in this
// dialog. The note is the only thing to compare.
bool CatalogPathRemapDialog::updateDriveRemapping(const QUuid& guid, const QString& key, const QString& note, const QString&)
{
    const DbIndex db = DbManager::instance()->index(guid);
    if (db == 0)
        return true;
    InfoTable info;
    const QString noteKey = QStringLiteral("remap-note||") + key;
    // Written only if it differs, so pressing OK without edits leaves the note's record alone.
    if (info.property(db, noteKey).toString() != note)
        return info.setProperty(db, noteKey, note);
    return true;
}

// Keeps the local folder in the root database and not in the catalogue, because it holds for this
// computer only. The guid is part of the key, as the root database serves several catalogues;
// init() splits the key at "|" again, so neither the guid nor the key may contain that character.
// An empty path removes the record.
bool CatalogPathRemapDialog::setLocalDriveRemapping(const QUuid& guid, const QString& key, const QString& localPath)
{
    InfoTable info;
    const QString localKey = QStringLiteral("remap|") + guid.toString() + QLatin1Char('|') + key;
    const bool kept = localPath.isEmpty() ? info.removeProperty(DbManager::instance()->rootConnection(), localKey)
                                          : info.setProperty(DbManager::instance()->rootConnection(), localKey, localPath);
    if (!kept)
        qWarning().noquote() << "The local place of the drive could not be remembered:" << key;
    return kept;
}

// Runs as the second slot of the OK button, after accept() has hidden the dialog, so a warning
// about refused paths appears once the form is gone.
void CatalogPathRemapDialog::OKClicked()
{
    (void)acceptChanges(); // a refusal has been shown; the form's accept closes the dialog either way
    close();
}

// Nothing has to be undone: added entries, notes and local folders were changed in m_remaps only
// and go with the dialog.
void CatalogPathRemapDialog::cancelClicked()
{
    close();
}
