// The filter bar: its buttons' state and the record built from it.
#include "UI/Toolbars/FilterWidget.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QListView>
#include <QToolButton>

namespace {
// Turns the bar's buttons, check boxes and combo boxes into a 16-bit mask with two flags and emits
// them as a FilterSpec. A button click changes m_rating, m_labels or m_flags, redraws the icons,
// ticks its section's check box and calls generateFilter; the check boxes and combo boxes lead
// straight to generateFilter. The buttons carry their index as the object name of their action, so
// names, icon tables and mask bits must keep the same order.
const char* const kSelectionKey = "/Dialogs/Filter/selectionOn";
const char* const kLabelIcons[6] = {"nolabel", "red", "yellow", "green", "blue", "purple"};
const char* const kFlagOff[3] = {"/images/action-pick-clear-off.svg", "/images/action-pick-off.svg",
                                 "/images/action-reject-off.svg"};
const char* const kFlagOn[3] = {"/images/action-pick-clear.svg", "/images/action-pick-on.svg",
                                "/images/action-reject-on.svg"};
}

FilterWidget::FilterWidget(QWidget* parent) : QWidget(parent)
{
    if (globals && globals->style)
        globals->style->applyTo(this);
    setupUi(this);

    for (int i = 0; i < 6; ++i) {
        m_labelOff[i] = ToolbarImages::icon(QStringLiteral("/images/filter-%1.svg").arg(QLatin1String(kLabelIcons[i])));
        m_labelOn[i] = ToolbarImages::icon(QStringLiteral("/images/filter-%1-on.svg").arg(QLatin1String(kLabelIcons[i])));
    }
    for (int i = 0; i < 3; ++i) {
        m_flagOff[i] = ToolbarImages::icon(QLatin1String(kFlagOff[i]));
        m_flagOn[i] = ToolbarImages::icon(QLatin1String(kFlagOn[i]));
    }
    m_star0Off = ToolbarImages::icon(QStringLiteral("/images/action-star0-off.svg"));
    m_star0On = ToolbarImages::icon(QStringLiteral("/images/action-star0-on.svg"));
    m_starOff = ToolbarImages::icon(QStringLiteral("/images/star_off.svg"));
    m_starOn = ToolbarImages::icon(QStringLiteral("/images/star_on.svg"));

    // Each button gets an action named after its index, which the slots read back.
    auto bind = [this](const QString& name, int index, void (FilterWidget::*slot)(QAction*), const QIcon& icon) {
        // The buttons are found by name, so setupUi must have run; a name that is missing from the
        // form is skipped.
        auto* button = findChild<QToolButton*>(name);
        if (!button)
            return false;
        auto* action = new QAction(this);
        action->setObjectName(QString::number(index));
        button->setDefaultAction(action);
        connect(button, &QToolButton::triggered, this, slot);
        action->setIcon(icon);
        return true;
    };
    for (int i = 0; i < 6; ++i) {
        if (bind(QStringLiteral("label%1").arg(i), i, &FilterWidget::layerTriggered, m_labelOff[i]))
            m_labels[i] = false;
        // The icon of star 0 starts lit because a rating of 0 lights the buttons up to index 0, as
        // updateIcons does.
        if (bind(QStringLiteral("stars%1").arg(i), i, &FilterWidget::ratingTriggered, i == 0 ? m_star0On : m_starOff))
            m_rating = 0;
        if (i < 3 && bind(QStringLiteral("tag%1").arg(i), i, &FilterWidget::taggedTriggered, m_flagOff[i]))
            m_flags[i] = false;
    }

    selectionOn->setChecked(globals ? lmv::readFlag(globals->settings, QLatin1String(kSelectionKey), false) : false);
    for (QComboBox* box : {ratingCombo, labelCombo, pickCombo})
        if (globals)
            box->setView(globals->getComboListView(box));

    // Connected after the stored state is in: construction sends nothing.
    for (QCheckBox* box : {ratingOn, labelOn, pick})
        connect(box, &QCheckBox::toggled, this, &FilterWidget::controlToggled);
    connect(selectionOn, &QCheckBox::toggled, this, &FilterWidget::selectionOnlToggled);
    connect(allOn, &QCheckBox::toggled, this, &FilterWidget::allOnToggled);
    // activated comes only from the user's choice, so setting an index from code sends no filter.
    for (QComboBox* box : {ratingCombo, labelCombo, pickCombo})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, &FilterWidget::controlActivated);
}

QAction* FilterWidget::buttonAction(const QString& name) const
{
    auto* button = findChild<QToolButton*>(name);
    return button ? button->defaultAction() : nullptr;
}

void FilterWidget::updateIcons()
{
    for (int i = 0; i < 6; ++i) {
        if (QAction* a = buttonAction(QStringLiteral("label%1").arg(i)))
            a->setIcon(m_labels[i] ? m_labelOn[i] : m_labelOff[i]);
        if (QAction* a = buttonAction(QStringLiteral("stars%1").arg(i))) {
            // A rating of 3 lights buttons 0 to 3.
            const bool on = i <= m_rating;
            a->setIcon(i == 0 ? (on ? m_star0On : m_star0Off) : (on ? m_starOn : m_starOff));
        }
        if (i < 3)
            if (QAction* a = buttonAction(QStringLiteral("tag%1").arg(i)))
                a->setIcon(m_flags[i] ? m_flagOn[i] : m_flagOff[i]);
    }
}

void FilterWidget::generateFilter()
{
    // Bits 0 to 6 belong to the rating, 7 to 12 to the labels and 13 to 15 to the flags. A section
    // that is switched off sets all its bits.
    unsigned int mask = 0;
    if (!ratingOn->isChecked()) {
        mask |= 0x7Fu;
    } else {
        // With rating 3, combo index 0 gives 3 alone (0x10), index 1 gives 0 to 3 (0x1E) and index
        // 2 gives 3 to 5 (0x70). Ratings start at bit 1, so bit 0 is set only while the section is
        // off.
        int low = m_rating, high = m_rating;
        if (ratingCombo->currentIndex() == 1)
            low = 0;
        else if (ratingCombo->currentIndex() == 2)
            high = 5;
        for (int r = low; r <= high; ++r)
            mask |= 1u << (r + 1);
    }
    // Index 0 takes the chosen labels, any other index the ones not chosen. With labels 1 and 3
    // on, that is 0x500 or 0x1A80. With none chosen, index 0 adds no label bits.
    const bool labelEquals = labelCombo->currentIndex() == 0;
    if (!labelOn->isChecked())
        mask |= 0x1F80u;
    else
        for (int k = 0; k < 6; ++k)
            if (m_labels[k] == labelEquals)
                mask |= 1u << (7 + k);
    // The same rule for flags: flag 1 alone gives 0x4000, and 0xA000 when reversed.
    const bool flagEquals = pickCombo->currentIndex() == 0;
    if (!pick->isChecked())
        mask |= 0xE000u;
    else
        for (int k = 0; k < 3; ++k)
            if (m_flags[k] == flagEquals)
                mask |= 1u << (13 + k);

    FilterSpec spec;
    spec.mask = mask;
    spec.matchAny = !allOn->isChecked();
    spec.includeSelected = selectionOn->isChecked();
    emit customFilterChanged(spec);
}

void FilterWidget::ratingTriggered(QAction* action)
{
    if (!action)
        return;
    m_rating = qBound(0, action->objectName().toInt(), 5);
    updateIcons();
    ratingOn->setChecked(true);
    // Needed although ticking the box can already send a filter: toggled fires only if the box was
    // off. In that case the same record goes out twice, so receivers must tolerate repeats.
    generateFilter();
}

void FilterWidget::layerTriggered(QAction* action)
{
    // A null action becomes -1 and fails the range check, which also guards the array.
    const int i = action ? action->objectName().toInt() : -1;
    if (i < 0 || i > 5)
        return;
    m_labels[i] = !m_labels[i];
    updateIcons();
    labelOn->setChecked(true);
    generateFilter();
}

void FilterWidget::taggedTriggered(QAction* action)
{
    const int i = action ? action->objectName().toInt() : -1;
    if (i < 0 || i > 2)
        return;
    m_flags[i] = !m_flags[i];
    updateIcons();
    pick->setChecked(true);
    generateFilter();
}

void FilterWidget::controlToggled(bool) { generateFilter(); }

void FilterWidget::controlActivated(int) { generateFilter(); }

void FilterWidget::allOnToggled(bool) { generateFilter(); }

void FilterWidget::selectionOnlToggled(bool on)
{
    // Stored before the filter goes out; the constructor reads the same key for the next bar.
    if (globals)
        globals->settings.setValue(QLatin1String(kSelectionKey), on);
    generateFilter();
}
