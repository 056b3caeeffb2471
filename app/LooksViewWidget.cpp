/*
 * Keeps two views of one looks model, picture tiles and a tree, on the same current look. A choice
 * in either view goes to the model, whose currentLookChanged leads to changeCurrentLook, and that
 * writes the choice to both selection models. Favourites go into an extra group made on demand at
 * the top and are kept in the settings as text made of group and look name. The looks must be set
 * before loadFavorites runs, since it looks the stored names up in the model.
 */
#include "LooksViewWidget.h"

#include "Environment.h"
#include "GenericToolWidget.h"
#include "LooksFavoritesManager.h"
#include "LooksModel.h"
#include "LooksViewWidgetForm.h"
#include "ParameterHelpers.h"
#include "QLMVParams.h"
#include "QLMVPlatform.h"
#include "lmv/BoundedSetting.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <cstring>
#include <QFile>
#include <QSettings>

namespace {
const char* const kViewKey = "LooksPanelView";
const char* const kShowKey = "ShowLooksPanel";
const char* const kFavoritesGroup = "favorite-looks";

// Role UserRole + 1 holds the LookGroup on group rows. The test is for the absence of a group, so
// a valid row that holds neither object would also pass as a look.
bool isLookRow(const QModelIndex& index)
{
    return index.isValid() && !index.data(Qt::UserRole + 1).value<LookGroup*>();
}
}

LooksViewWidget::LooksViewWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui_LooksViewWidget), m_favorites(nullptr), m_model(new LooksModel(this))
{
    // Members are initialised in the order of their declaration, m_favorites before m_model, so
    // the manager is made here, where the model it is given exists.
    m_favorites = new LooksFavoritesManager(m_model, this);
    ui->setupUi(this);
    setAccessibleName(QStringLiteral("looksViewWidget"));
    // Without any look (a first start: the folder of output looks is the user's own and starts
    // empty) the panel says what goes there, instead of showing nothing.
    m_noLooks = new QLabel(noLooksText(), ui->groupBox1);
    m_noLooks->setObjectName(QStringLiteral("noLooksLabel"));
    m_noLooks->setAccessibleName(QStringLiteral("LooksViewWidget/noLooksLabel"));
    m_noLooks->setWordWrap(true);
    m_noLooks->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noLooks->setContentsMargins(10, 8, 10, 8);
    // It fills the body as the view would, its text at the top.
    m_noLooks->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_noLooks->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    ui->bodyLayout->insertWidget(0, m_noLooks);
    // The message has to give way or return whenever the number of groups can change, so
    // insertion, removal and reset all lead to the same check.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &LooksViewWidget::showLooksOrWord);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LooksViewWidget::showLooksOrWord);
    connect(m_model, &QAbstractItemModel::modelReset, this, &LooksViewWidget::showLooksOrWord);

    QSettings settings;
    // Stored 0 means tiles and 1 the list. click() is used and not setChecked(), because the
    // clicked slots, connected by name in setupUi, choose the visible view. They use m_noLooks, so
    // the label has to exist by now.
    if (lmv::readWhole(settings, QLatin1String(kViewKey), 0, 0, 1) == 0)
        ui->thumbnailViewButton->click();
    else
        ui->listViewButton->click();

    QFile css(QStringLiteral(":/Style/thumbnail-view-styles.css"));
    if (css.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(css.readAll()));
    ui->thumbnailCategoryView->setModel(m_model);

    connect(m_model, &LooksModel::currentLookChanged, this, &LooksViewWidget::changeCurrentLook);
    connect(ui->thumbnailCategoryView, &LooksThumbnailCategoryView::lookFavorited, this,
            &LooksViewWidget::addLookToFavorites);
    connect(ui->lookStrength, &StrengthWidget::valueChanged, this, &LooksViewWidget::strengthChanged);

    ui->lookStrength->setDefault(LMV::DEFAULT_PARAMS.iOutLUTstrength);
    ui->lookStrength->setLabel(tr("LOOKS"));

    connect(ui->showButton, &QToolButton::toggled, this, [this](bool checked) {
        ui->showButton->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        QSettings().setValue(QLatin1String(kShowKey), checked);
    });
    // Set after the connection above, so that a stored false, which differs from the form's
    // initial true, turns the arrow and hides the body. A stored true changes nothing and emits
    // nothing.
    ui->showButton->setChecked(lmv::readFlag(settings, QLatin1String(kShowKey), true));
    connect(ui->helpButton, &QPushButton::clicked, this, &LooksViewWidget::helpButtonClicked);
}

LooksViewWidget::~LooksViewWidget()
{
    // The favourites group is this browser's, and so are the copies in it: a group does not own its looks.
    for (LookGroup* group : findChildren<LookGroup*>(QString(), Qt::FindDirectChildrenOnly))
        qDeleteAll(group->looks());
    // Frees only the struct of pointers; the widgets in it are children of this widget and go with
    // it.
    delete ui;
}

QString LooksViewWidget::noLooksText()
{
    QString folder = QDir::cleanPath(Environment::looksLocation() + QStringLiteral("/Output"));
    const QString home = QDir::homePath();
    // The slash is part of the test, so that with the home /home/ann a folder /home/anna/Looks
    // stays as it is, while /home/ann/Looks/Output becomes ~/Looks/Output.
    if (folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return tr("No looks yet. A look is a 3D LUT file (.cube): put yours into %1 (each folder of them is a "
              "group) and they show here at the next start.")
        .arg(QDir::toNativeSeparators(folder));
}

// The word takes the place of the view chosen while there is no look to show in it.
void LooksViewWidget::showLooksOrWord()
{
    // Exactly one of the three is left visible: the message with no rows, otherwise the view whose
    // button is checked.
    const bool none = m_model->rowCount() == 0;
    m_noLooks->setVisible(none);
    ui->thumbnailCategoryView->setVisible(!none && ui->thumbnailViewButton->isChecked());
    ui->looksTextView->setVisible(!none && !ui->thumbnailViewButton->isChecked());
}

void LooksViewWidget::on_thumbnailViewButton_clicked()
{
    showLooksOrWord();
    QSettings().setValue(QLatin1String(kViewKey), 0);
}

void LooksViewWidget::on_listViewButton_clicked()
{
    showLooksOrWord();
    QSettings().setValue(QLatin1String(kViewKey), 1);
}

void LooksViewWidget::on_showButton_toggled(bool checked)
{
    // Only the size policy changes here; the form's own connection hides the body. Fixed holds the
    // collapsed panel at its header's height, so that the layout gives the room to its neighbours.
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(checked ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    setSizePolicy(policy);
}

void LooksViewWidget::refreshExpandedState() { on_showButton_toggled(ui->showButton->isChecked()); }

void LooksViewWidget::setOutputLooks(QList<LookGroup*> groups)
{
    m_model->setGroups(groups);
    ui->looksTextView->setModel(m_model);
    // The tree has a selection model only once it has a model, so the connections are made here
    // and not in the constructor. A second call with the same model meets the same selection
    // model, and UniqueConnection then keeps the slots from running twice per change.
    QItemSelectionModel* selection = ui->looksTextView->selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, &LooksViewWidget::listCurrentChanged,
            Qt::UniqueConnection);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &LooksViewWidget::listSelectionChanged,
            Qt::UniqueConnection);
}

void LooksViewWidget::listCurrentChanged(const QModelIndex& current)
{
    // Moving onto a group row is ignored here; listSelectionChanged clears the current look when
    // such a row is selected.
    if (isLookRow(current))
        m_model->setCurrentLook(current);
}

void LooksViewWidget::listSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Both sets are compared with the view's current row. If that row was selected it becomes the
    // current look, or clears it when it is a group; if it was deselected, the current look is
    // cleared. A change that does not touch the current row is ignored.
    const QModelIndex current = ui->looksTextView->currentIndex();
    // Only look rows become the current look: the looks panel shows a look within its group.
    if (selected.contains(current))
        m_model->setCurrentLook(isLookRow(current) ? current : QModelIndex());
    else if (deselected.contains(current))
        m_model->setCurrentLook(QModelIndex());
}

void LooksViewWidget::changeCurrentLook()
{
    const QModelIndex current = m_model->currentLook();
    QList<QItemSelectionModel*> selections{ui->looksTextView->selectionModel(),
                                           ui->thumbnailCategoryView->selectionModel()};
    for (QItemSelectionModel* selection : selections) {
        // The tree has no selection model until setOutputLooks has given it the model.
        if (!selection)
            continue;
        if (current.isValid()) {
            // currentChanged is emitted only when the index differs, so the view in which the
            // choice was made does not report it a second time.
            selection->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Current);
        } else {
            // Only rows with a parent, the looks, are deselected; a group row selected in the list
            // stays selected.
            for (const QModelIndex& index : selection->selectedIndexes())
                if (index.parent().isValid())
                    selection->select(index, QItemSelectionModel::Deselect);
        }
    }
}

void LooksViewWidget::helpButtonClicked()
{
    const QString first = GenericToolWidget::helpUrl(QStringLiteral("/assets/redirect/v3-help-looksgroup.html")).toString();
    QDesktopServices::openUrl(QUrl(Environment::configString(first)));
}

bool LooksViewWidget::favoritesGroupExists() const
{
    return m_model->findGroup(Environment::FavoritesName()).isValid();
}

// Row 0 puts favourites above the groups sorted by name.
void LooksViewWidget::createFavoritesGroup()
{
    // Owned by the browser; removeFromFavorites releases it earlier when its last look goes.
    m_model->insertGroup(new LookGroup(Environment::FavoritesName(), this), 0);
}

QModelIndex LooksViewWidget::ownIndex(Look* look) const
{
    // A look is found by the name of its group and then within that group. Without a look or a
    // group the result is an invalid index, which callers pass on to the favourites manager.
    if (!look || !look->group())
        return QModelIndex();
    return m_model->indexFor(look, m_model->findGroup(look->group()->name(QString())));
}

void LooksViewWidget::addLookToFavorites(Look* look, bool checked)
{
    if (checked) {
        if (!favoritesGroupExists())
            createFavoritesGroup();
        addToFavorites(look);
    } else {
        removeFromFavorites(look);
    }
}

void LooksViewWidget::addToFavorites(Look* look)
{
    const QModelIndex index = ownIndex(look);
    const QModelIndex copy = m_favorites->addToFavorites(index);
    // Both the look's own row and its copy among the favourites get the star. With no valid copy
    // neither is marked, but the list is saved all the same.
    if (copy.isValid()) {
        m_model->setFavorite(index, true);
        m_model->setFavorite(copy, true);
    }
    saveFavorites();
}

void LooksViewWidget::removeFromFavorites(Look* look)
{
    const QModelIndex item = m_favorites->removeFromFavorites(ownIndex(look));
    if (item.isValid())
        m_model->setFavorite(item, false);
    const QModelIndex groupIndex = m_model->findGroup(Environment::FavoritesName());
    auto* favorites = groupIndex.data(Qt::UserRole + 1).value<LookGroup*>();
    // Without a favourites group the index is invalid and its data gives a null pointer, so
    // nothing happens. An emptied group leaves the model first and is freed later from the event
    // loop, so handlers still running can finish with it.
    if (favorites && favorites->looks().isEmpty()) {
        m_model->removeGroup(favorites);
        favorites->deleteLater();
    }
}

void LooksViewWidget::saveFavorites() const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kFavoritesGroup));
    // The old entries go first: with three favourites stored and two left, the third key would
    // otherwise survive and come back at the next load.
    settings.remove(QString());
    int n = 0;
    for (Look* look : m_favorites->getFavoriteLooks()) {
        const QString group = look->group() ? look->group()->name(QString()) : QString();
        // Group Film and look Warm are stored as Film-Warm. Both names go into one arg() call, so
        // a %2 inside a group name is not taken for a placeholder.
        settings.setValue(FavoritesManager::storageKey(n++), QStringLiteral("%1-%2").arg(group, look->name(QString())));
    }
    settings.endGroup();
}

void LooksViewWidget::loadFavorites()
{
    // The values are collected and the settings object closed before anything is added, because
    // addToFavorites saves each time and rewrites the very group being read.
    QStringList values;
    {
        QSettings settings;
        settings.beginGroup(QLatin1String(kFavoritesGroup));
        for (const QString& key : settings.childKeys())
            values << lmv::readText(settings, key);
    }
    for (const QString& value : values) {
        Look* look = LooksFavoritesManager::findStoredLook(m_model, value);
        // An entry whose look is no longer found is skipped, and the next save drops it from the
        // settings.
        if (!look)
            continue;
        if (!favoritesGroupExists())
            createFavoritesGroup();
        addToFavorites(look);
    }
}

void LooksViewWidget::startThumbnailsProcessing(const QString& path, QLMVPlatform* platform)
{
    if (ui->thumbnailCategoryView->isVisible()) {
        m_model->startThumbnailsProcessing(path, platform);
        return;
    }
    // An earlier start still waiting is dropped, so when the tiles are shown only the latest image
    // is rendered. The handler disconnects itself too; without that, each later showing would
    // start the same image again.
    disconnect(m_pendingStart);
    m_pendingStart = connect(ui->thumbnailCategoryView, &ThumbnailCategoryView::shown, this, [this, path, platform]() {
        disconnect(m_pendingStart);
        m_model->startThumbnailsProcessing(path, platform);
    });
}

void LooksViewWidget::fillParams(QLMVParams* params)
{
    if (LMVParams* block = params ? params->params(0) : nullptr)
        block->iOutLUTstrength = ui->lookStrength->value();
}

void LooksViewWidget::readParams(const QLMVParams* params)
{
    const LMVParams* block = params ? params->params(0) : nullptr;
    if (!block) {
        ui->lookStrength->setEnabled(false);
        return;
    }
    const LMV_GUID none = zeroGuid();
    // The strength can be moved only when the model has a current look and the parameters name one
    // by a GUID that is not zero. The value is shown in either case.
    const bool named = std::memcmp(block->outLUT.bytes, none.bytes, sizeof none.bytes) != 0;
    ui->lookStrength->setEnabled(m_model->currentLook().isValid() && named);
    ui->lookStrength->setValue(block->iOutLUTstrength);
}
