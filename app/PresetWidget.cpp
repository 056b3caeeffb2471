/*
 * Runs the preset panel: one PresetModel feeds a text list and a tile view, and picks in either
 * are sent out as requestActivatePreset. The PresetManager holds the catalogue; its signals update
 * the model, and groups created or imported here are handed to it through
 * requestSortedAddPresetGroup. setCurrentPreset marks the active preset in both views without that
 * counting as a pick. Favourites are kept in QSettings by group and preset name. On a reload,
 * setPresetGroups notes the uids of the old favourites, and a following loadFavorites uses them to
 * find presets that were renamed.
 */
#include "PresetWidget.h"

#include "Environment.h"
#include "GenericToolWidget.h"
#include "PresetDelegate.h"
#include "PresetGroup.h"
#include "PresetGroupItem.h"
#include "PresetItem.h"
#include "PresetManager.h"
#include "PresetModel.h"
#include "PresetWidgetForm.h"
#include "PresetsFavoritesManager.h"
#include "GroupNameCollisionDialog.h"
#include "PresetFile.h"
#include "PresetNameCollisionDialog.h"
#include "lmv/BoundedSetting.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QFile>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSettings>

namespace {
const char* const kViewKey = "PresetPanelView";
const char* const kShowKey = "ShowPresetsPanel";
const char* const kFavoritesGroup = "favorite-presets";
// Stands between group name and preset name in a stored favourite. Its presence is also how
// loadFavorites tells this form from the one split at dashes.
const QChar kUnitSeparator(0x1F);

PresetCatalogItem* itemAt(const QModelIndex& index)
{
    // Gives the base class; callers use dynamic_cast to tell a group row from a preset row.
    return index.isValid() ? static_cast<PresetCatalogItem*>(index.internalPointer()) : nullptr;
}

// The preset of `group` that alone bears `uid`: a uid shared in a group (files without uids
// read as 0) names none.
QSharedPointer<Preset> onlyPresetWithUid(const PresetGroup* group, int uid)
{
    QSharedPointer<Preset> found;
    for (const QSharedPointer<Preset>& p : group->presets()) {
        if (p->uid != uid)
            continue;
        // A second match ends the search with null: in a group with uids 4, 7, 7, asking for 4
        // gives its preset and asking for 7 gives none.
        if (found)
            return QSharedPointer<Preset>();
        found = p;
    }
    return found;
}
}

PresetWidget::PresetWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui_PresetWidget), m_model(new PresetModel(this)), m_favoritesManager(nullptr),
      m_delegate(nullptr)
{
    m_favoritesManager = new PresetsFavoritesManager(m_model, this);
    ui->setupUi(this);
    setAccessibleName(QStringLiteral("presetWidget"));

    QTreeView* list = ui->presetTextView;
    m_delegate = new PresetDelegate(list);
    list->setItemDelegate(m_delegate);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setModel(m_model);
    list->setIconSize(QSize(0, 0));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->setDropIndicatorShown(true);
    // Rows can be dragged to another place within this list; InternalMove takes no drops from
    // other widgets.
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setSelectionBehavior(QAbstractItemView::SelectItems);

    QSettings settings;
    // Any stored value other than 0, one below it included, starts the list.
    if (lmv::readEnum(settings, QLatin1String(kViewKey), 0, 0, 1, 1) == 0)
        ui->thumbnailViewButton->click();
    else
        ui->listViewButton->click();

    QFile css(QStringLiteral(":/Style/thumbnail-view-styles.css"));
    if (css.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(css.readAll()));
    // Both views share the model, so an index from m_model->indexFor is valid in either of them.
    ui->thumbnailCategoryView->setModel(m_model);

    // Marking the current preset moves the tiles' current index too; that is no pick.
    connect(ui->thumbnailCategoryView, &PresetThumbnailCategoryView::presetSelected, this,
            [this](QSharedPointer<Preset> preset) {
                if (!m_marking)
                    emit requestActivatePreset(preset);
            });
    connect(ui->thumbnailCategoryView, &PresetThumbnailCategoryView::presetFavorited, this,
            &PresetWidget::presetFavorited);
    connect(ui->thumbnailCategoryView, &ThumbnailCategoryView::requestCategoryPreset, this,
            &PresetWidget::requestCategoryPreset);
    // A view gets its selection model in setModel, so this has to come after it; a later setModel
    // on the list would replace the selection model and lose the connection.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, &PresetWidget::listCurrentChanged);
    connect(ui->showButton, &QToolButton::toggled, this, [this](bool checked) {
        ui->showButton->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        QSettings().setValue(QLatin1String(kShowKey), checked);
    });
    connect(ui->groupNameEdit, &QLineEdit::returnPressed, this, &PresetWidget::tryAcceptGroupName);
    connect(ui->groupNameEdit, &QLineEdit::textChanged, this, &PresetWidget::groupNameChanged);
    connect(ui->groupNameEdit, &AcceptableLineEdit::accepted, this, &PresetWidget::tryAcceptGroupName);
    // The button skips the check that tryAcceptGroupName makes, because groupNameChanged disables
    // it while the typed name is taken. The Return key has no such lock and goes through the
    // check.
    connect(ui->okAddGroupButton, &QPushButton::clicked, this, [this]() { onPresetAdded(ui->groupNameEdit->text()); });

    ui->addGroupGroup->hide();

    connect(m_delegate, &PresetDelegate::requestDeleteGroup, this, &PresetWidget::requestDeleteGroup);
    connect(m_delegate, &PresetDelegate::requestDeletePreset, this, &PresetWidget::requestDeletePreset);
    connect(m_delegate, &PresetDelegate::requestCategoryPreset, this, &PresetWidget::requestCategoryPreset);

    // Done after toggled is connected, so that a state changed here also sets the arrow.
    ui->showButton->setChecked(lmv::readFlag(settings, QLatin1String(kShowKey), true));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("presetMenu"));
    m_menu->addAction(tr("+ Add or edit a preset"), this, &PresetWidget::addEditPreset);
    m_menu->addAction(tr("+ Add a group"), this, &PresetWidget::addPresetGroup);
    m_menu->addAction(tr("   Export presets"), this, &PresetWidget::exportPreset);
    m_menu->addAction(tr("   Import presets"), this, &PresetWidget::importPreset);
    m_menu->addAction(tr("   Buy more"), this, &PresetWidget::buyPreset);
    ui->presetMenuButton->setMenu(m_menu);
    connect(ui->helpButton, &QPushButton::clicked, this, &PresetWidget::helpButtonClicked);
}

PresetWidget::~PresetWidget() { delete ui; }

QList<PresetGroup*> PresetWidget::presetGroups() const { return m_model->presetGroups(); }

// No explicit connection to this slot is made in the constructor; its name has the
// on_object_signal form that Qt can connect by name. The 0 stored here is what the constructor
// reads back to start with the tiles.
void PresetWidget::on_thumbnailViewButton_clicked()
{
    ui->presetTextView->hide();
    ui->thumbnailCategoryView->show();
    QSettings().setValue(QLatin1String(kViewKey), 0);
}

void PresetWidget::on_listViewButton_clicked()
{
    ui->thumbnailCategoryView->hide();
    ui->presetTextView->show();
    QSettings().setValue(QLatin1String(kViewKey), 1);
}

void PresetWidget::on_showButton_toggled(bool checked)
{
    QSizePolicy policy = sizePolicy();
    // Unfolded, the panel takes spare height; folded, it stays at its size hint and leaves the
    // room to its neighbours.
    policy.setVerticalPolicy(checked ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void PresetWidget::refreshExpandedState() { on_showButton_toggled(ui->showButton->isChecked()); }

void PresetWidget::hidePresetActionsMenu() { ui->presetMenuButton->hide(); }

QItemSelectionModel* PresetWidget::activeSelectionModel() const
{
    // isVisible is also false while a parent is hidden, so with the whole panel hidden the tiles'
    // selection is returned. The result may be null, which callers check.
    if (ui->presetTextView->isVisible())
        return ui->presetTextView->selectionModel();
    return ui->thumbnailCategoryView->selectionModel();
}

void PresetWidget::appendPresetGroup(PresetGroup* group) { m_model->appendPresetGroup(group); }

void PresetWidget::insertPresetGroup(PresetGroup* group, int position) { m_model->insertPresetGroup(group, position); }

void PresetWidget::presetGroupAboutToBeRemoved(PresetGroup* group) { m_model->removeGroup(group); }

void PresetWidget::presetAboutToBeRemoved(QSharedPointer<Preset> preset) { m_model->removePreset(preset); }

void PresetWidget::setPresetManager(PresetManager* manager)
{
    m_presetManager = manager;
    connect(manager, &PresetManager::presetGroupsChanged, this, &PresetWidget::setPresetGroups);
    connect(manager, &PresetManager::presetGroupAdded, this, &PresetWidget::insertPresetGroup);
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this, &PresetWidget::presetGroupAboutToBeRemoved);
    connect(manager, &PresetManager::presetAboutToBeRemoved, this, &PresetWidget::presetAboutToBeRemoved);
    connect(this, &PresetWidget::requestSortedAddPresetGroup, manager, &PresetManager::sortedAddGroup);
    // The signals report later changes only, so the groups the manager already holds are fetched
    // once here.
    setPresetGroups(manager->groups());
}

void PresetWidget::setPresetGroups(QList<PresetGroup*> groups)
{
    // Must run before the model takes the new groups, while the old favourites can still be asked
    // for their names and uids. A favourite whose uid is shared within its group is left out,
    // since the uid could not single it out later.
    m_followed.clear();
    for (const QSharedPointer<Preset>& p : m_favoritesManager->getFavoritePresets())
        if (p->group && onlyPresetWithUid(p->group.data(), p->uid))
            m_followed.append({p->group->name(QString()), p->name(QString()), p->group->uuid(), p->uid});
    m_model->setPresetGroups(groups);
    // The groups may hold new preset objects now, so the current preset is looked up again by name
    // and marked in both views.
    if (m_currentPreset && m_presetManager)
        setCurrentPreset(m_presetManager->preset(m_currentPreset->name(QString())));
}

void PresetWidget::setCurrentPreset(QSharedPointer<Preset> preset)
{
    // With no groups there is nothing to mark, so the current preset is just forgotten.
    if (m_model->presetGroups().isEmpty()) {
        m_currentPreset.reset();
        return;
    }
    // Set before the selections move: listCurrentChanged compares with it and stays silent when
    // the list arrives at this same preset.
    m_currentPreset = preset;
    // While this is true, the tiles' presetSelected is not passed on; without it, marking a preset
    // would request its activation again. The rollback restores the earlier value on leaving the
    // method.
    const QScopedValueRollback<bool> marking(m_marking, true);
    const QModelIndex index = m_model->indexFor(preset);
    const auto flags = QItemSelectionModel::Clear | QItemSelectionModel::Select | QItemSelectionModel::Current;
    for (QItemSelectionModel* selection :
         {ui->presetTextView->selectionModel(), ui->thumbnailCategoryView->selectionModel()}) {
        if (!selection)
            continue;
        if (index.isValid())
            selection->setCurrentIndex(index, flags);
        else
            selection->clear();
    }
}

void PresetWidget::listCurrentChanged(const QModelIndex& current)
{
    auto* item = dynamic_cast<PresetItem*>(itemAt(current));
    // Group rows request nothing, and neither does a move in the list while there is no current
    // preset.
    if (!item || !item->preset() || !m_currentPreset)
        return;
    // Compares the presets themselves, not the pointers, so reaching an equal preset held in
    // another object requests nothing.
    if (*item->preset() != *m_currentPreset)
        emit requestActivatePreset(item->preset());
}

void PresetWidget::addEditPreset()
{
    // Stays null unless a group row is selected in the list; a selected preset does not pass its
    // group on.
    PresetGroup* target = nullptr;
    const QModelIndexList selected = ui->presetTextView->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        if (auto* groupItem = dynamic_cast<PresetGroupItem*>(itemAt(selected.first())))
            target = groupItem->group();
    emit requestCreateNewPreset(target, QString());
    emit appEventGenerated("presets", "created");
}

void PresetWidget::addPresetGroup()
{
    ui->addGroupGroup->show();
    ui->groupNameEdit->setFocus();
}

bool PresetWidget::groupNameTaken(const QString& name) const
{
    // Without a manager there is nothing to collide with, so the name counts as free.
    return m_presetManager && m_presetManager->findGroup(name);
}

void PresetWidget::groupNameChanged(const QString& text) { ui->okAddGroupButton->setEnabled(!groupNameTaken(text)); }

void PresetWidget::tryAcceptGroupName()
{
    const QString name = ui->groupNameEdit->text();
    if (!groupNameTaken(name))
        onPresetAdded(name);
}

void PresetWidget::onPresetAdded(const QString& name)
{
    // An empty name is ignored and the input row stays open.
    if (name.isEmpty())
        return;
    // Callers pass a copy of the edit's text, so clearing the edit leaves name intact. The
    // clearing also runs groupNameChanged, which sets the button's state anew.
    ui->groupNameEdit->clear();
    emit requestSortedAddPresetGroup(new PresetGroup(name));
    ui->addGroupGroup->hide();
}

void PresetWidget::helpButtonClicked()
{
    const QString page = GenericToolWidget::helpUrl(QStringLiteral("/assets/redirect/v3-help-presetsgroup.html")).toString();
    QDesktopServices::openUrl(QUrl(Environment::configString(page)));
}

void PresetWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}

void PresetWidget::buyPreset()
{
    const QString page = GenericToolWidget::helpUrl(QStringLiteral("/assets/redirect/v3-presets-store.html")).toString();
    QDesktopServices::openUrl(QUrl(Environment::configString(page)));
    emit appEventGenerated("presets", "buy");
}

// Export and import of preset files.

void PresetWidget::exportPreset()
{
    PresetFile file;
    QString proposedName;
    QItemSelectionModel* selection = activeSelectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    // With nothing selected, the current preset is exported as a copy, so the new names and the
    // reset group and read-only flag do not touch the preset in use.
    if (selected.isEmpty()) {
        if (!m_currentPreset)
            return;
        QSharedPointer<Preset> copy(new Preset(), &QObject::deleteLater);
        copy->copyValues(m_currentPreset);
        copy->group = nullptr;
        copy->readOnly = false;
        const QString suffix = QStringLiteral(" - ") + tr("edited");
        // The suffix goes on the name in each language: "Warm" becomes "Warm - edited" in English.
        for (auto it = copy->names.begin(); it != copy->names.end(); ++it)
            it.value() += suffix;
        file.setUngroupedPresets({copy});
        proposedName = copy->name(Environment::languageIsoCode());
    } else {
        PresetCatalogItem* item = itemAt(selected.first());
        if (auto* presetItem = dynamic_cast<PresetItem*>(item)) {
            PresetGroup* group = presetItem->preset()->group;
            // A preset of the category group is not exported singly; the whole group goes into the
            // file.
            if (group && group->isCategoryGroup()) {
                file.setGroups({group});
                proposedName = group->name(Environment::languageIsoCode());
            } else {
                file.setUngroupedPresets({presetItem->preset()});
                proposedName = presetItem->displayData().toString();
            }
        } else if (auto* groupItem = dynamic_cast<PresetGroupItem*>(item)) {
            file.setGroups({groupItem->group()});
            proposedName = groupItem->displayData().toString();
        } else {
            return;
        }
    }
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/") +
                             proposedName + QStringLiteral(".preset");
    QString path = QFileDialog::getSaveFileName(this, tr("Export to file\u2026"), proposed, QStringLiteral("*.preset"));
    if (path.isEmpty())
        return;
    // A typed "Warm" is written to "Warm.preset". The test is case-sensitive.
    if (!path.endsWith(QLatin1String(".preset")))
        path += QStringLiteral(".preset");
    if (!file.save(path, true)) {
        // A failed write keeps any earlier file; the user hears of it.
        QMessageBox box(QMessageBox::Warning, tr("Export to file\u2026"),
                        tr("The presets could not be written to:\n%1").arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("smallMessageBox"));
        box.exec();
    }
    emit appEventGenerated("presets", "export");
}

// Adds one imported preset to a group, asking the user when its name is already there. A free name
// is added without a dialog.
void PresetWidget::importIntoGroup(QSharedPointer<Preset> preset, PresetGroup* group)
{
    if (!preset || !group)
        return;
    QSharedPointer<Preset> existing = group->preset(preset->name(), QString());
    if (!existing) {
        preset->group = group;
        group->appendPreset(preset);
        return;
    }
    PresetNameCollisionDialog dialog(preset, group, this);
    const int answer = dialog.exec();
    // 1 overwrites the existing preset in place, so whoever holds that object sees the new values,
    // and changed() tells them. 2 adds the import under the name typed in the dialog. Other
    // answers leave the group as it was.
    if (answer == 1) {
        // The existing preset stays where it is; the imported one's group is about to go.
        existing->copyValues(preset);
        existing->group = group;
        emit existing->changed();
    } else if (answer == 2) {
        preset->setName(dialog.newName(), QString());
        preset->group = group;
        group->appendPreset(preset);
    }
}

void PresetWidget::appendToImportedPresets(PresetFile const& file)
{
    const QString name = tr("Imported Presets");
    // An existing group of this name is filled preset by preset, so collisions are put to the
    // user; otherwise the loose presets become a new group.
    if (PresetGroup* group = m_presetManager ? m_presetManager->findGroup(name) : nullptr) {
        for (const QSharedPointer<Preset>& preset : file.ungroupedPresets())
            importIntoGroup(preset, group);
        return;
    }
    PresetGroup* group = file.ungroupedAsGroup(name);
    // The back pointer has to lead to the new group, since export, import and favourites find a
    // preset's group through it.
    for (const QSharedPointer<Preset>& preset : group->presets())
        preset->group = group;
    emit requestSortedAddPresetGroup(group);
}

void PresetWidget::importPreset()
{
    QSettings settings;
    const QString start =
        lmv::readText(settings, QStringLiteral("presetSavePath"),
                      QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QStringList files =
        QFileDialog::getOpenFileNames(nullptr, tr("Import presets"), start, QStringLiteral("*.preset *.xml"));
    if (files.isEmpty())
        return;
    settings.setValue(QStringLiteral("presetSavePath"), QDir(files.first()).canonicalPath());
    if (!m_presetManager)
        return;
    const QString lang = Environment::languageIsoCode();
    QStringList listed;
    QStringList unreadable;
    // Holds one name, not a list: several files of loose presets that go to the same group name it
    // once in the final message.
    QString targetName;
    for (const QString& path : files) {
        PresetFile file = PresetFile::fromFile(path, false, true);
        if (file.groups().isEmpty() && file.ungroupedPresets().isEmpty()) {
            // Nothing readable: reported as such, and no group is made for it.
            unreadable << QFileInfo(path).fileName();
            emit appEventGenerated("presets", "import");
            continue;
        }
        // A file with loose presets only. They join the group of the current row, be it the group
        // itself or one of its presets; with no such group, or a read-only one, they go to
        // "Imported Presets".
        if (file.groups().isEmpty()) {
            PresetGroup* target = nullptr;
            QItemSelectionModel* selection = activeSelectionModel();
            const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
            PresetCatalogItem* item = itemAt(current);
            if (auto* groupItem = dynamic_cast<PresetGroupItem*>(item))
                target = groupItem->group();
            else if (auto* presetItem = dynamic_cast<PresetItem*>(item))
                target = presetItem->preset()->group;
            if (target && !target->isReadOnly()) {
                targetName = target->name(lang);
                for (const QSharedPointer<Preset>& preset : file.ungroupedPresets())
                    importIntoGroup(preset, target);
            } else {
                targetName = tr("Imported Presets");
                appendToImportedPresets(file);
            }
        }
        // Each group read from the file ends in one of two ways: it is handed to the manager
        // through requestSortedAddPresetGroup, or its contents are used or declined and it is
        // deleted. A new branch has to do one of the two.
        for (PresetGroup* group : file.groups()) {
            PresetGroup* category = m_presetManager->categoryPresetGroup();
            // The category group is recognised by uuid and exists once, so an import overwrites
            // its presets in place, by position, and adds no group.
            if (category && group->uuid() == category->uuid()) {
                // The shorter group sets the limit: 5 presets here and 3 in the file overwrite the
                // first 3 and leave the other 2 alone.
                const int n = std::min(category->count(), group->count());
                for (int i = 0; i < n; ++i)
                    category->preset(i)->copyValues(group->preset(i));
                // Set again after copying, as in importIntoGroup: the imported group is about to
                // be deleted, and these presets belong to the category group.
                for (int i = 0; i < n; ++i)
                    category->preset(i)->group = category;
                group->deleteLater();
                continue;
            }
            const QString name = group->name(lang);
            if (!m_presetManager->group(name)) {
                emit requestSortedAddPresetGroup(group);
                listed << name;
                continue;
            }
            // A group with a uuid whose name is taken is added under a numbered name without
            // asking; one without a uuid is left to the dialog further down.
            if (!group->uuid().isEmpty()) {
                QString renamed;
                // Counts up to the first free name: with "Looks" and "Looks-2" present, the group
                // becomes "Looks-3".
                for (int n = 2;; ++n) {
                    renamed = QStringLiteral("%1-%2").arg(name, QString::number(n));
                    if (!m_presetManager->group(renamed))
                        break;
                }
                group->setName(renamed, QStringLiteral("user"));
                for (const QSharedPointer<Preset>& preset : group->presets()) {
                    const QString presetName = preset->name(lang);
                    // The check covers presets of the manager's other groups too, because presets
                    // are also looked up by name alone, as setPresetGroups does. A "Warm" found
                    // anywhere makes this one "Warm-2", or the next free number.
                    if (!m_presetManager->preset(presetName))
                        continue;
                    for (int m = 2;; ++m) {
                        const QString candidate = QStringLiteral("%1-%2").arg(presetName, QString::number(m));
                        if (!m_presetManager->preset(candidate)) {
                            preset->setName(candidate, lang);
                            break;
                        }
                    }
                }
                emit requestSortedAddPresetGroup(group);
                listed << group->name(lang);
                continue;
            }
            GroupNameCollisionDialog dialog(group, m_presetManager, this);
            const int answer = dialog.exec();
            if (answer == 1) {
                // Cannot be null: the same lookup found a group above, or the branch for free
                // names would have been taken.
                PresetGroup* existing = m_presetManager->group(name);
                // Merging can open a further dialog for each preset whose name the existing group
                // already has.
                for (const QSharedPointer<Preset>& preset : group->presets())
                    importIntoGroup(preset, existing);
                group->deleteLater();
                listed << existing->name(lang);
            } else if (answer == 2) {
                group->setName(dialog.newName(), QStringLiteral("user"));
                emit requestSortedAddPresetGroup(group);
                listed << group->name(lang);
            } else {
                // Declined: the group is dropped and does not appear in the result message.
                group->deleteLater();
            }
        }
        emit appEventGenerated("presets", "import");
    }
    if (!targetName.isEmpty())
        listed << targetName;
    // Reached with both lists empty when the user declined each group, or when just the category
    // group was overwritten; no message is shown then.
    if (listed.isEmpty() && unreadable.isEmpty())
        return;
    QString text;
    // The count lets a translation choose its plural form. The first "<li>" is put in front and
    // join adds the others: "A" and "B" give "<li>A<li>B".
    if (!listed.isEmpty())
        text = tr("<p>Your presets have been imported into the group(s):<ul>%1</ul>Drag and Drop presets from the List "
                  "View to move them to different preset groups.</p>",
                  nullptr, listed.size())
                   .arg(QStringLiteral("<li>") + listed.join(QStringLiteral("<li>")));
    if (!unreadable.isEmpty())
        text += tr("<p>These files hold no presets that could be read and were not imported:<ul>%1</ul></p>")
                    .arg(QStringLiteral("<li>") + unreadable.join(QStringLiteral("<li>")));
    QMessageBox box(QMessageBox::NoIcon, tr("Import result"), text, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("smallMessageBox"));
    box.exec();
}

// Favourites: read-only copies in a group of their own at the top of the catalogue.

bool PresetWidget::favoritesGroupExists() const
{
    return m_presetManager && m_presetManager->findGroup(Environment::FavoritesName());
}

void PresetWidget::createFavoritesGroup()
{
    auto* group = new PresetGroup(Environment::FavoritesName());
    // Read-only also keeps importPreset from choosing this group as the target for loose presets.
    group->setReadOnly(true);
    m_presetManager->insertGroup(group, 0);
}

void PresetWidget::addPresetToFavorites(QSharedPointer<Preset> preset, bool checked)
{
    if (!m_presetManager || !preset)
        return;
    if (checked) {
        // The group is made on demand for the first favourite; removeFromFavorites takes it away
        // again once it is empty.
        if (!favoritesGroupExists())
            createFavoritesGroup();
        addToFavorites(preset);
    } else {
        removeFromFavorites(preset);
    }
}

// The path for a star set by the user. Saving happens here and not in addPresetToFavorites, which
// loadFavorites also uses: a save during loading would erase stored entries that have not been
// resolved.
void PresetWidget::presetFavorited(QSharedPointer<Preset> preset, bool checked)
{
    addPresetToFavorites(preset, checked);
    saveFavorites();
}

void PresetWidget::addToFavorites(QSharedPointer<Preset> preset)
{
    const QModelIndex index = m_model->indexFor(preset);
    if (!dynamic_cast<PresetItem*>(itemAt(index)))
        return;
    const QModelIndex copy = m_favoritesManager->addToFavorites(index);
    // An invalid index means no copy was made, so no star is set.
    if (!copy.isValid())
        return;
    // The index is asked for again because the inserted copy can shift rows and leave the earlier
    // one stale. Both original and copy carry the star.
    m_model->setFavorite(m_model->indexFor(preset), true);
    m_model->setFavorite(copy, true);
}

void PresetWidget::removeFromFavorites(QSharedPointer<Preset> preset)
{
    // Uses the manager unchecked; addPresetToFavorites, which calls this, has already made sure
    // that there is one.
    PresetGroup* favorites = m_presetManager->findGroup(Environment::FavoritesName());
    const QModelIndex source = m_favoritesManager->removeFromFavorites(m_model->indexFor(preset));
    // The manager hands back the row of the original, whose star has to go out as well.
    if (source.isValid())
        m_model->setFavorite(source, false);
    if (favorites && favorites->presets().isEmpty())
        m_presetManager->removeGroup(favorites);
}

void PresetWidget::saveFavorites() const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kFavoritesGroup));
    // An empty key removes everything in the opened settings group. Otherwise, going from five
    // favourites to three would leave the last two old entries behind.
    settings.remove(QString());
    // Numbered keys: two favourites of one name in different groups both survive.
    int n = 0;
    for (const QSharedPointer<Preset>& preset : m_favoritesManager->getFavoritePresets()) {
        const QString group = preset->group ? preset->group->name(QString()) : QString();
        settings.setValue(FavoritesManager::storageKey(n++), group + kUnitSeparator + preset->name(QString()));
    }
    settings.endGroup();
}

void PresetWidget::loadFavorites()
{
    // The entries are read out first and their settings object is closed, since followFavorite
    // opens the same settings group and writes to it.
    QList<QPair<QString, QString>> entries;
    {
        QSettings settings;
        settings.beginGroup(QLatin1String(kFavoritesGroup));
        for (const QString& key : settings.childKeys())
            entries.append(qMakePair(key, lmv::readText(settings, key)));
    }
    for (const auto& entry : entries) {
        // The stored names are tried first; the uids noted by setPresetGroups come into play when
        // those lead nowhere.
        const bool found = entry.second.contains(kUnitSeparator) ? loadFavoriteV2(entry.second)
                                                                 : loadFavoriteV1(entry.second);
        if (!found)
            followFavorite(entry.first, entry.second);
    }
    // The notes serve one load. Kept longer, they could match an entry against groups from an
    // earlier reload.
    m_followed.clear();
}

bool PresetWidget::loadFavoriteV2(const QString& value)
{
    const QStringList parts = value.split(kUnitSeparator);
    if (!m_presetManager || parts.size() < 2)
        return false;
    const QSharedPointer<Preset> preset = m_presetManager->presetInGroup(parts.at(0), parts.at(1));
    if (preset)
        addPresetToFavorites(preset, true);
    return bool(preset);
}

bool PresetWidget::loadFavoriteV1(const QString& value)
{
    if (!m_presetManager)
        return false;
    // Without the separator, a name that itself contains dashes can be read in several ways. The
    // first reading that names an existing preset wins, so the order of the splits decides.
    for (const auto& split : FavoritesManager::dashSplits(value)) {
        if (QSharedPointer<Preset> preset = m_presetManager->presetInGroup(split.first, split.second)) {
            addPresetToFavorites(preset, true);
            return true;
        }
    }
    return false;
}

// A favourite whose stored names no longer resolve after a reload, because its preset or group
// was renamed in the file: found again by what it is, and stored under the new names at once,
// since the names are all the next start has.
bool PresetWidget::followFavorite(const QString& key, const QString& value)
{
    if (!m_presetManager)
        return false;
    // The entry is brought into the same form as the notes, pairs of group and preset name, so
    // that both stored forms can be compared with the old names.
    QList<QPair<QString, QString>> readings;
    if (value.contains(kUnitSeparator)) {
        const int at = value.indexOf(kUnitSeparator);
        readings.append(qMakePair(value.left(at), value.mid(at + 1)));
    } else {
        readings = FavoritesManager::dashSplits(value);
    }
    for (const FollowedFavorite& f : qAsConst(m_followed)) {
        if (!readings.contains(qMakePair(f.group, f.name)))
            continue;
        // A uuid finds the group even after it was renamed. Without one the old name has to do, so
        // a renamed preset can still be followed but a renamed group cannot.
        PresetGroup* group = f.uuid.isEmpty() ? m_presetManager->findGroup(f.group) : m_presetManager->groupByUuid(f.uuid);
        const QSharedPointer<Preset> preset = group ? onlyPresetWithUid(group, f.uid) : QSharedPointer<Preset>();
        // The group is gone, or the uid no longer names exactly one preset. The stored entry stays
        // unchanged.
        if (!preset)
            return false;
        addPresetToFavorites(preset, true);
        QSettings settings;
        settings.beginGroup(QLatin1String(kFavoritesGroup));
        // Written under the same key, which leaves the other entries alone. An entry split at
        // dashes takes the separator form from here on.
        settings.setValue(key, group->name(QString()) + kUnitSeparator + preset->name(QString()));
        return true;
    }
    return false;
}

// Starts the thumbnails at once when the tiles are on screen, otherwise when they are next shown,
// so no pictures are made for a hidden view.
void PresetWidget::startThumbnailsProcessing(QString path, QLMVPlatform* platform)
{
    if (ui->thumbnailCategoryView->isVisible()) {
        m_model->startThumbnailsProcessing(path, platform);
        return;
    }
    // A newer request replaces the one still waiting: after calls for a.jpg and b.jpg, showing the
    // tiles starts b.jpg alone.
    disconnect(m_pendingStart);
    // Path and platform are kept until the view is shown, so the platform has to live that long.
    m_pendingStart = connect(ui->thumbnailCategoryView, &ThumbnailCategoryView::shown, this, [this, path, platform]() {
        // Ends the connection at its first use; otherwise each later showing would start the same
        // work again.
        disconnect(m_pendingStart);
        m_model->startThumbnailsProcessing(path, platform);
    });
}
