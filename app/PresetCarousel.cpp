/*
 * Shows the presets of one group as a strip of tiles, with a combo box to choose the group and
 * arrows to scroll. m_groups follows the manager's list through its signals; setCurrentPresetGroup
 * selects from it and buildCarousel makes the tiles anew. A click or a digit key emits
 * requestActivatePreset and leaves m_currentPreset alone, which changes when setCurrentPreset is
 * called. Once the favourites are shown they are sticky: a preset from another group does not
 * switch the strip, a choice in the combo box does. Each change of the scroll bar's value or range
 * leads to enableScrollButtons, which shows or hides the arrows.
 */
#include "PresetCarousel.h"

#include "CategoryBroadcaster.h"
#include "Environment.h"
#include "Preset.h"
#include "PresetGroup.h"
#include "PresetManager.h"
#include "SmallWidgets.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QIcon>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

// Creates the widgets left to right in the order they join horizontalLayout. They belong to the
// carousel's widget tree; this class holds plain pointers, so deleting it frees no widget.
class Ui_PresetCarousel {
public:
    QHBoxLayout* horizontalLayout;
    RightAlignedComboBox* groupComboBox;
    QFrame* line;
    QPushButton* previousButton;
    QScrollArea* scrollArea;
    QWidget* presetButtonsWidget;
    QPushButton* nextButton;
    QFrame* line1;

    void setupUi(QWidget* carousel)
    {
        if (carousel->objectName().isEmpty())
            carousel->setObjectName(QStringLiteral("PresetCarousel"));
        carousel->setAccessibleName(QStringLiteral("presetCarousel"));
        carousel->resize(804, 83);
        horizontalLayout = new QHBoxLayout(carousel);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);

        groupComboBox = new RightAlignedComboBox(carousel);
        groupComboBox->setObjectName(QStringLiteral("groupComboBox"));
        QSizePolicy comboPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        comboPolicy.setHorizontalStretch(1);
        groupComboBox->setSizePolicy(comboPolicy);
        groupComboBox->setMinimumSize(QSize(220, 0));
        groupComboBox->setMaximumSize(QSize(200, 16777215));
        groupComboBox->setAccessibleName(QStringLiteral("presetCarousel/groupComboBox"));
        horizontalLayout->addWidget(groupComboBox, 0, Qt::AlignVCenter);

        line = verticalLine(carousel, "line");
        previousButton = scrollButton(carousel, "previousButton", "presetCarousel/previousButton");

        scrollArea = new QScrollArea(carousel);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        presetButtonsWidget = new QWidget();
        presetButtonsWidget->setObjectName(QStringLiteral("presetButtonsWidget"));
        presetButtonsWidget->setGeometry(QRect(0, 0, 100, 47));
        presetButtonsWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Ignored);
        // Transparent itself only: a rule without selector would reach the preset buttons too and
        // take the application style's dark ground from under their light names.
        presetButtonsWidget->setStyleSheet(QStringLiteral("#presetButtonsWidget { background: transparent; }"));
        presetButtonsWidget->setAccessibleName(QStringLiteral("presetCarousel/presetButtonsWidget"));
        scrollArea->setWidget(presetButtonsWidget);
        horizontalLayout->addWidget(scrollArea);

        nextButton = scrollButton(carousel, "nextButton", "presetCarousel/nextButton");
        line1 = verticalLine(carousel, "line1");
        retranslateUi(carousel);
    }

    void retranslateUi(QWidget*)
    {
        // This single entry holds until populatePresetComboBox replaces it. setupUi runs before
        // the constructor connects currentIndexChanged, so filling the box there switches no
        // group.
        groupComboBox->clear();
        groupComboBox->addItem(QCoreApplication::translate("PresetCarousel", "Lumivant Omnis"));
    }

private:
    QFrame* verticalLine(QWidget* parent, const char* name)
    {
        auto* f = new QFrame(parent);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::VLine);
        f->setFrameShadow(QFrame::Plain);
        horizontalLayout->addWidget(f);
        return f;
    }
    QPushButton* scrollButton(QWidget* parent, const char* name, const char* accessibleName)
    {
        auto* b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        // A hidden arrow keeps its place: the strip would otherwise widen and slide the next
        // preset under the pointer, where a repeated click would apply it.
        QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        policy.setRetainSizeWhenHidden(true);
        b->setSizePolicy(policy);
        b->setMinimumSize(QSize(13, 50));
        b->setMaximumSize(QSize(13, 50));
        b->setFlat(true);
        b->setAutoRepeat(true);
        b->setText(QString());
        // The arrow that says more quick presets lie that way (a bare flat button showed nothing).
        b->setIcon(QIcon(QStringLiteral(":/Style/Images/carousel-%1.svg")
                             .arg(qstrcmp(name, "nextButton") == 0 ? "next" : "previous")));
        b->setIconSize(QSize(12, 24));
        b->setAccessibleName(QLatin1String(accessibleName));
        horizontalLayout->addWidget(b);
        return b;
    }
};

const char* const PresetCarousel::kFavoritesSetting = "FavoritesGroupSelected";

namespace {

// The next and previous buttons scroll by a literal 100, one tile; a change of this width has to
// reach them too.
const int kButtonWidth = 100;
const int kButtonHeight = 50;
const char* const kHighlight = "#F95A00";

const QString kButtonStyle = QStringLiteral(
    "QToolTip { width: 300px; color: rgba(0,0,0,255); background-color: rgba(70,210,242,255); "
    "font-family: \"Open Sans\"; font-size: 11px; padding: 3px; }");
const QString kComboStyle = QStringLiteral("QWidget[categoryMatches=\"true\"] { color: #F95A00; }");

// Style sheet rules that test a property are matched when a widget is polished, so a new
// categoryMatches value needs this to show.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

PresetCarousel::PresetCarousel(QWidget* parent) : QWidget(parent), ui(new Ui_PresetCarousel)
{
    qRegisterMetaType<QSharedPointer<Preset>>("QSharedPointer<Preset>");
    ui->setupUi(this);
    ui->groupComboBox->setStyleSheet(kComboStyle);

    // A choice by the user is forced, which lets it leave the favourites. Refilling the box blocks
    // its signals, or it would pass for such a choice.
    connect(ui->groupComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int i) { setCurrentPresetGroup(i >= 0 && i < m_groups.size() ? m_groups[i] : nullptr, true); });
    QScrollBar* bar = ui->scrollArea->horizontalScrollBar();
    connect(ui->nextButton, &QPushButton::clicked, this, [bar] { bar->setValue(bar->value() + 100); });
    connect(ui->previousButton, &QPushButton::clicked, this, [bar] { bar->setValue(bar->value() - 100); });
    connect(bar, &QScrollBar::valueChanged, this, &PresetCarousel::enableScrollButtons);
    // The scroll area sets the range itself once the buttons are laid out: a range that shrinks
    // to nothing hides both buttons without a change of value.
    connect(bar, &QScrollBar::rangeChanged, this, &PresetCarousel::enableScrollButtons);

    const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5,
                            Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9, Qt::Key_0};
    // Key 1 asks for position 0, key 9 for position 8 and key 0 for position 9. The window context
    // lets them work while the focus is elsewhere in the window.
    for (int j = 0; j < 10; ++j) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(keys[j]));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, j] { activateNth(j); });
        addAction(action);
    }

    if (Environment::aiEngine()) {
        connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, this,
                [this](QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked) {
                    // Two null pointers compare equal, so without the test of current an empty
                    // pair would colour the box as a match.
                    ui->groupComboBox->setProperty("categoryMatches", bool(current) && current == aiPicked);
                    repolish(ui->groupComboBox);
                });
    }
}

PresetCarousel::~PresetCarousel()
{
    delete ui;
}

// The favourites are known by their name alone. A null group counts as none, so callers may pass
// m_currentGroup unchecked.
bool PresetCarousel::isFavorites(const PresetGroup* group) const
{
    return group && group->name() == Environment::FavoritesName();
}

// Position n exists when the count exceeds it: with 3 presets, n = 2 is the last and key 4 does
// nothing. The preset already current is not requested again.
void PresetCarousel::activateNth(int n)
{
    if (!m_currentGroup || m_currentGroup->count() <= n)
        return;
    const QSharedPointer<Preset> preset = m_currentGroup->preset(n);
    if (preset != m_currentPreset)
        emit requestActivatePreset(preset);
}

void PresetCarousel::setPresetManager(PresetManager* manager)
{
    m_manager = manager;
    if (!manager)
        return;
    connect(manager, &PresetManager::presetGroupsChanged, this, &PresetCarousel::setPresetGroups);
    connect(manager, &PresetManager::presetAdded, this, &PresetCarousel::presetAdded);
    connect(manager, &PresetManager::presetChanged, this, &PresetCarousel::presetChanged);
    connect(manager, &PresetManager::presetGroupAboutToBeRemoved, this, &PresetCarousel::presetGroupAboutToBeRemoved);
    connect(manager, &PresetManager::presetRemoved, this, &PresetCarousel::presetRemoved);
    connect(manager, &PresetManager::presetGroupAdded, this, &PresetCarousel::insertGroup);
    setPresetGroups(manager->groups());
    // setPresetGroups leaves a null m_currentGroup alone, so the first group is picked here. When
    // no group was current, this does not overwrite the saved favourites flag, which insertGroup
    // still reads.
    if (!manager->groups().isEmpty())
        setCurrentPresetGroup(manager->groups().first(), false);
}

void PresetCarousel::populatePresetComboBox()
{
    // Clearing the box and adding the first entry both change its index, and each change would
    // otherwise switch the group. A current group that is not in m_groups gives index -1, nothing
    // selected.
    const QSignalBlocker blocker(ui->groupComboBox);
    ui->groupComboBox->clear();
    for (int i = 0; i < m_groups.size(); ++i) {
        ui->groupComboBox->addItem(m_groups[i]->name());
        ui->groupComboBox->setItemData(i, int(Qt::AlignRight), Qt::TextAlignmentRole);
    }
    ui->groupComboBox->setCurrentIndex(m_groups.indexOf(m_currentGroup));
}

void PresetCarousel::setPresetGroups(QList<PresetGroup*> groups)
{
    m_groups = groups;
    populatePresetComboBox();
    if (m_currentPreset && m_manager) {
        if (const QSharedPointer<Preset> same = m_manager->preset(m_currentPreset->name()))
            setCurrentPreset(same);
    }
    // The sticky favourites group keeps its place through setCurrentPreset, but the catalogue
    // destroys the groups it replaced once this returns: a group that is gone gives way here.
    if (!m_currentGroup || m_groups.contains(m_currentGroup))
        return;
    // The old group still exists here, so its name can serve to find its successor; failing that,
    // the first group is taken.
    PresetGroup* choice = m_manager ? m_manager->group(m_currentGroup->name()) : nullptr;
    if (!m_groups.contains(choice))
        choice = m_groups.isEmpty() ? nullptr : m_groups.first();
    // Cleared first: otherwise setCurrentPresetGroup, not forced, would refuse to leave a
    // favourites group, and the switch would be written to the settings as if chosen.
    m_currentGroup = nullptr;
    setCurrentPresetGroup(choice, false);
}

void PresetCarousel::appendGroup(PresetGroup* group)
{
    insertGroup(group, m_groups.size());
}

void PresetCarousel::insertGroup(PresetGroup* group, int position)
{
    if (!group)
        return;
    position = std::clamp(position, 0, int(m_groups.size()));
    m_groups.insert(position, group);
    const int before = ui->groupComboBox->currentIndex();
    populatePresetComboBox();
    // Entries from position on move by one. With B current at index 1 and a group inserted at 0, B
    // is now at 2, where populatePresetComboBox has already put the selection, so setting 2 again
    // sends no signal.
    if (before >= position && before + 1 < ui->groupComboBox->count())
        ui->groupComboBox->setCurrentIndex(before + 1);
    // A saved true means the favourites were the last group switched to, so they are opened once
    // they are in the list. Another current group gives way even without force.
    if (lmv::readFlag(QSettings(), QLatin1String(kFavoritesSetting), false)) {
        for (PresetGroup* g : m_groups) {
            if (isFavorites(g)) {
                setCurrentPresetGroup(g, false);
                break;
            }
        }
    }
}

void PresetCarousel::presetGroupAboutToBeRemoved(PresetGroup* group)
{
    const bool wasCurrent = group && group == m_currentGroup;
    m_groups.removeAll(group);
    populatePresetComboBox();
    if (!wasCurrent)
        return;
    if (m_groups.isEmpty()) {
        m_currentGroup = nullptr;
        {
            const QSignalBlocker blocker(ui->groupComboBox);
            ui->groupComboBox->setCurrentIndex(-1);
        }
        buildCarousel();
        setCurrentPreset(QSharedPointer<Preset>());
        return;
    }
    // m_currentGroup still points at the group being removed. If that is the favourites, an
    // unforced switch would be refused; for another group no force is needed. The group must still
    // exist, since isFavorites reads its name.
    setCurrentPresetGroup(m_groups.first(), isFavorites(group));
}

// Shows a group, or empties the strip for null, even when the favourites are shown. Without force,
// the favourites otherwise stay; with or without it, a group that is not in m_groups or is already
// current changes nothing. A caller that needs a tile checked does so afterwards, because new
// tiles start unchecked.
void PresetCarousel::setCurrentPresetGroup(PresetGroup* group, bool force)
{
    if (!group) {
        m_currentGroup = nullptr;
        {
            const QSignalBlocker blocker(ui->groupComboBox);
            ui->groupComboBox->setCurrentIndex(-1);
        }
        buildCarousel();
        setCurrentPreset(QSharedPointer<Preset>());
        return;
    }
    if (!force && isFavorites(m_currentGroup))
        return;
    if (!m_groups.contains(group) || group == m_currentGroup)
        return;
    // The flag is written when one group replaces another, not for a first group, so the pick at
    // start-up leaves the last saved choice in place.
    if (m_currentGroup)
        QSettings().setValue(QLatin1String(kFavoritesSetting), isFavorites(group));
    m_currentGroup = group;
    {
        const QSignalBlocker blocker(ui->groupComboBox);
        ui->groupComboBox->setCurrentIndex(m_groups.indexOf(group));
    }
    buildCarousel();
}

void PresetCarousel::buildCarousel()
{
    QWidget* holder = ui->presetButtonsWidget;
    // Read before the tiles go: the new range can clamp the bar, and the end of this method puts
    // the position back as far as it fits.
    const int scrolledTo = ui->scrollArea->horizontalScrollBar()->value();
    // m_buttons[i] stands for m_currentGroup->presets()[i]; setButtonChecked and presetChanged
    // rely on it. Deleting a tile also ends its connection to the broadcaster.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // A widget that has a layout does not accept another, so the old one has to go first.
    delete holder->layout();

    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    if (!m_currentGroup) {
        holder->setLayout(layout);
        return;
    }
    const QList<QSharedPointer<Preset>> presets = m_currentGroup->presets();
    for (const QSharedPointer<Preset>& preset : presets) {
        auto* button = new QToolButton(holder);
        button->setCheckable(true);
        button->setStyleSheet(kButtonStyle);
        button->setProperty("presetButton", true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        const QString name = preset->name();
        const QFontMetrics metrics(button->font());
        button->setText(metrics.elidedText(name, Qt::ElideRight, kButtonWidth));
        button->setIcon(preset->icon());
        const QString description = preset->description();
        if (!description.isEmpty()) {
            // The full name heads the tool tip when the tile had to shorten it: at 130 pixels it
            // is added above the description, at 80 the description stands alone.
            const QString title = metrics.horizontalAdvance(name) > kButtonWidth
                                      ? QStringLiteral("<p><b>%1</b></p>").arg(name.toHtmlEscaped())
                                      : QString();
            button->setToolTip(title + QStringLiteral("<p>%1</p>").arg(preset->descriptionHTML()));
        } else {
            button->setToolTip(QStringLiteral("<p>%1</p>").arg(name.toHtmlEscaped()));
        }
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->setIconSize(QSize(26, 26));
        m_buttons.append(button);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, preset] { emit requestActivatePreset(preset); });
        if (preset->group && preset->group->isCategoryGroup()) {
            const QIcon highlight = preset->generateIcon(QLatin1String(kHighlight));
            const QWeakPointer<Preset> weak = preset.toWeakRef();
            connect(CategoryBroadcaster::instance(), &CategoryBroadcaster::currentPresetsChanged, button,
                    [button, highlight, weak](QSharedPointer<Preset> current, QSharedPointer<Preset> aiPicked) {
                        const QSharedPointer<Preset> own = weak.toStrongRef();
                        const bool match = own && current == aiPicked && current == own;
                        button->setProperty("categoryMatches", match);
                        button->setIcon(match ? highlight : (own ? own->icon() : QIcon()));
                        button->setChecked(match);
                        repolish(button);
                    });
        }
    }
    holder->setFixedWidth(kButtonWidth * presets.size());
    // This range is provisional. With 7 tiles it is 0 to 700; in a view 400 wide the refit below
    // leaves 0 to 300.
    ui->scrollArea->horizontalScrollBar()->setRange(0, kButtonWidth * presets.size());
    holder->setLayout(layout);
    // The scroll area fits the range to the new width now: when the width did not change, no
    // resize would tell it, and the range just set would offer scrolling where all fits.
    ui->scrollArea->setWidgetResizable(ui->scrollArea->widgetResizable());
    enableScrollButtons();
    // The range was clamped while the buttons still changed the view's width: clamped again
    // to the settled range, a strip scrolled to its end ends with its last tile whole.
    ui->scrollArea->horizontalScrollBar()->setValue(scrolledTo);
}

// Callers pass indexOf results straight in: -1 for a preset that is not there, or a group that is
// not shown, does nothing.
void PresetCarousel::setButtonChecked(PresetGroup* group, int position, bool checked)
{
    if (group == m_currentGroup && position >= 0 && position < m_buttons.size())
        m_buttons[position]->setChecked(checked);
}

// A preset whose group a reload destroyed (the preset of an undone state, say) stands for the
// catalogue's preset of equal values, outside the favourites first; a working copy, whose values
// changed, for none.
QSharedPointer<Preset> PresetCarousel::storedPresetFor(const QSharedPointer<Preset>& preset) const
{
    // The group is held by a QPointer, which turns null when the group is destroyed; a preset
    // whose group is alive is returned as it is.
    if (!preset || preset->group)
        return preset;
    for (bool favourites : {false, true})
        for (PresetGroup* g : m_groups)
            if (isFavorites(g) == favourites)
                if (const int i = g->indexOf(preset); i >= 0)
                    return g->preset(i);
    return preset;
}

// Records the current preset and moves the check mark. It emits no request, so it can be called in
// answer to requestActivatePreset without a loop.
void PresetCarousel::setCurrentPreset(QSharedPointer<Preset> given)
{
    const QSharedPointer<Preset> preset = storedPresetFor(given);
    // With the favourites shown, a preset of another group is recorded and the old mark cleared,
    // but the strip stays.
    if (isFavorites(m_currentGroup) && preset && preset->group && !isFavorites(preset->group)) {
        setButtonChecked(m_currentGroup, m_currentGroup->presets().indexOf(m_currentPreset), false);
        m_currentPreset = preset;
        return;
    }
    // The old mark goes before the group can change, while m_buttons still matches m_currentGroup.
    if (m_currentGroup && m_currentPreset && m_currentPreset->group == m_currentGroup)
        setButtonChecked(m_currentGroup, m_currentGroup->presets().indexOf(m_currentPreset), false);
    if (preset && preset->group && m_groups.contains(preset->group.data())) {
        PresetGroup* group = preset->group.data();
        // The switch comes first, because it can rebuild the tiles, and a mark set earlier would
        // be lost with them.
        setCurrentPresetGroup(group, false);
        setButtonChecked(group, group->indexOf(preset), true);
    }
    // A preset without a listed group, such as a working copy, is recorded with no tile checked.
    m_currentPreset = preset;
}

void PresetCarousel::presetAdded(QSharedPointer<Preset> preset)
{
    if (preset && m_currentGroup && preset->group == m_currentGroup)
        buildCarousel();
    // A rebuild leaves the tiles unchecked; setting the same preset again restores the mark if it
    // is one of the favourites.
    if (isFavorites(m_currentGroup))
        setCurrentPreset(m_currentPreset);
}

void PresetCarousel::presetRemoved(QSharedPointer<Preset> preset)
{
    // The preset must still point at its group when this is called, or the strip is not rebuilt.
    if (!preset || !m_currentGroup || preset->group != m_currentGroup)
        return;
    buildCarousel();
    if (preset == m_currentPreset)
        setCurrentPreset(QSharedPointer<Preset>());
    else if (isFavorites(m_currentGroup))
        setCurrentPreset(m_currentPreset);
}

void PresetCarousel::presetChanged(QSharedPointer<Preset> preset)
{
    if (!preset || !m_currentGroup || preset->group != m_currentGroup)
        return;
    const int position = m_currentGroup->presets().indexOf(preset);
    // The icon is replaced in place, without a rebuild, so the scroll position and the check marks
    // stay.
    if (position >= 0 && position < m_buttons.size())
        m_buttons[position]->setIcon(preset->icon());
}

void PresetCarousel::enableScrollButtons()
{
    // Showing a button narrows the scroll area, which changes the range and calls back here:
    // the outer call then looks again instead of undoing what the inner one found.
    if (m_updatingScrollButtons) {
        m_scrollButtonsStale = true;
        return;
    }
    m_updatingScrollButtons = true;
    QScrollBar* bar = ui->scrollArea->horizontalScrollBar();
    const auto update = [this](QPushButton* button, bool atEnd) {
        if (atEnd) {
            // An auto-repeating press ends with the button.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(button, &release);
            button->hide();
        } else {
            button->show();
        }
        // The view takes its new width now, not at the next layout pass: the range, and the
        // value clamped to it, must match the buttons before the other one is judged.
        layout()->activate();
    };
    for (int round = 0; round < 4; ++round) {  // settles in two: a shown button only adds range
        m_scrollButtonsStale = false;
        // With a range of 0 to 300, value 0 hides previous and shows next, 300 does the reverse
        // and 150 shows both. If everything fits, minimum and maximum are equal and both are
        // hidden.
        update(ui->previousButton, bar->value() == bar->minimum());
        update(ui->nextButton, bar->value() == bar->maximum());
        if (!m_scrollButtonsStale)
            break;
    }
    m_updatingScrollButtons = false;
}

void PresetCarousel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes how much of the strip fits, so the arrows are judged again.
    enableScrollButtons();
}
