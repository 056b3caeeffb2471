/*
 * Holds the behaviour the tool panels share, most of it built on event filters that see an event
 * before the control does. A mouse release on an enabler group goes from WidgetEventFilter to
 * enablerRule, which switches on the group and then the leading control, and tells the filter
 * whether to swallow the release. The wheel filters are separate objects, one per control, that
 * live as long as their control. Panels set the group enabler first; without one, enableGroup does
 * nothing.
 */
#include "GenericToolWidget.h"

#include "Environment.h"
#include "LookGroup.h"
#include "ParameterHelpers.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QRadioButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QToolButton>

WidgetEventFilter::WidgetEventFilter(const QSet<QEvent::Type>& types, QObject* parent)
    : QObject(parent), m_types(types)
{
}

void WidgetEventFilter::setParameters(const QVector<QWidget*>& widgets)
{
    // Adds to the widgets already watched, so the first entry of the first call stays the leading
    // one. A null entry is kept but gets no filter.
    for (QWidget* widget : widgets) {
        m_widgets.append(widget);
        if (widget)
            widget->installEventFilter(this);
    }
}

bool WidgetEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched || !watched->isWidgetType())
        return false;
    if (!m_types.contains(event->type()))
        return false;
    // The filter may be installed on an object that is not in the list; such events pass through
    // untouched.
    if (!m_widgets.contains(static_cast<QWidget*>(watched)) || !m_function)
        return false;
    return m_function(m_widgets.first());
}

WheelEventFilter::WheelEventFilter(QObject* parent) : QObject(parent) {}

bool WheelEventFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !watched || !watched->isWidgetType())
        return false;
    // Left unaccepted, the event travels on to the parents.
    return !static_cast<QWidget*>(watched)->hasFocus();
}

GenericToolWidget::GenericToolWidget(QWidget* parent) : QWidget(parent) {}

void GenericToolWidget::addEnablerGroup(QVector<QWidget*> widgets)
{
    // The filter runs before the widget handles the release, and also for a disabled widget, which
    // would ignore the click itself.
    auto* filter = new WidgetEventFilter({QEvent::MouseButtonRelease}, this);
    filter->setParameters(widgets);
    filter->setFilter([this](QWidget* leading) { return enablerRule(leading); });
}

// Returns true when the release has been dealt with here and must not reach the control as well.
bool GenericToolWidget::enablerRule(QWidget* leading)
{
    if (!leading || !m_acceptClicksOnDisabled)
        return false;
    if (auto* box = qobject_cast<QCheckBox*>(leading)) {
        enableGroup();
        // Still the state before the click. A checked box gets the release and unchecks itself; an
        // unchecked one is checked here and the release swallowed, or it would toggle straight
        // back.
        if (box->isChecked())
            return false;
        box->setChecked(true);
        return true;
    }
    // The quick-correction buttons (ModifierButton) take the group switch only; they come with
    // their own panel.
    if (leading->inherits("ModifierButton")) {
        enableGroup();
        return false;
    }
    // Has to follow the check box case, because a QCheckBox is a QAbstractButton too. The group is
    // enabled first since click() does nothing on a disabled button.
    if (auto* button = qobject_cast<QAbstractButton*>(leading)) {
        enableGroup();
        button->click();
        return true;
    }
    // For other controls, sliders for example, the release is swallowed only if it switched the
    // group on.
    return enableGroup();
}

// True only if the switch changed; false without an enabler or when it was already on.
bool GenericToolWidget::enableGroup()
{
    if (m_groupEnabler && !m_groupEnabler->isChecked()) {
        m_groupEnabler->setChecked(true);
        return true;
    }
    return false;
}

// The result tells whether the box changed, not whether the group did.
bool GenericToolWidget::enableCheckbox(QCheckBox* box)
{
    enableGroup();
    if (box && !box->isChecked()) {
        box->setChecked(true);
        return true;
    }
    return false;
}

bool GenericToolWidget::enableClickable(QAbstractButton* button)
{
    enableGroup();
    if (button)
        button->click();
    return true;
}

void GenericToolWidget::setupShowButton(const QString& settingsKey, QAction* action, QToolButton* button, bool)
{
    // The stored state is applied before the connections exist, so setting up writes nothing back
    // to the settings.
    const bool shown = lmv::readFlag(QSettings(), settingsKey, true);
    action->setCheckable(true);
    action->setChecked(shown);
    button->setChecked(shown);
    button->setArrowType(shown ? Qt::DownArrow : Qt::LeftArrow);
    // Button and action drive each other. The loop ends because setChecked with an unchanged state
    // emits no signal.
    connect(button, &QToolButton::toggled, action, &QAction::setChecked);
    connect(action, &QAction::toggled, button, &QToolButton::setChecked);
    connect(action, &QAction::toggled, this, [button, settingsKey](bool on) {
        button->setArrowType(on ? Qt::DownArrow : Qt::LeftArrow);
        QSettings().setValue(settingsKey, on);
    });
    addAction(action);
}

bool GenericToolWidget::setBuiltinLooks(QList<LookGroup*> groups, QComboBox* box, bool withNone)
{
    box->clear();
    bool added = false;
    for (LookGroup* group : groups) {
        if (!group)
            continue;
        auto* model = new QStandardItemModel(box);
        if (withNone) {
            auto* none = new QStandardItem(tr("None"));
            none->setData(QString::fromStdString(stringFromGuid(zeroGuid())), Qt::UserRole + 1);
            none->setData(tr("None"), Qt::ToolTipRole);
            model->appendRow(none);
        }
        for (Look* look : group->looks()) {
            auto* row = new QStandardItem(look->name());
            row->setData(look->name(), Qt::ToolTipRole);
            row->setData(look->guid(), Qt::UserRole + 1);
            model->appendRow(row);
            // Only looks count: a drop-down holding nothing but "None" gives false.
            added = true;
        }
        box->setModel(model);  // the combo box deletes a previous model it owns
    }
    return added;
}

void GenericToolWidget::installWheelFilters()
{
    // Taken once, so controls created later have no filter until this runs again.
    const QList<QObject*> all = findChildren<QObject*>();
    for (QObject* child : all) {
        // Not the filters' own objects, and none parented: each filter belongs to one control.
        if (qobject_cast<WidgetEventFilter*>(child) || qobject_cast<WheelEventFilter*>(child))
            continue;
        // A control that took the focus from the wheel itself (drop-downs and spin boxes do by
        // default) would pass the filter and change under a scrolling list: focus comes by
        // click or tab only.
        if (auto* w = qobject_cast<QWidget*>(child); w && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        auto* filter = new WheelEventFilter(nullptr);
        child->installEventFilter(filter);
        // The filter has no parent, so the end of its control is what deletes it.
        connect(child, &QObject::destroyed, filter, &QObject::deleteLater);
    }
}

// Names are rebuilt at each showing, which covers controls added since and replaces names set
// elsewhere. strengthSlider in a panel named FinishingToolsWidget becomes
// "FinishingToolsWidget/strengthSlider".
void GenericToolWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setAccessibleName(objectName());
    for (QWidget* widget : findChildren<QWidget*>())
        widget->setAccessibleName(objectName() + QLatin1Char('/') + widget->objectName());
}

QUrl GenericToolWidget::helpUrl(const QString& path)
{
    return QUrl(Environment::configString(QStringLiteral("https://www.orvalis.example") + path));
}

QString GenericToolWidget::dropDownPicture(const QString& name, bool active)
{
    const bool doubled =
        QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->devicePixelRatio() >= 2.0;
    return QStringLiteral(":/Style/Images/LmV_UIDropdown_Images_") + name +
           (active ? QStringLiteral("__Active") : QString()) +
           (doubled ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
}
