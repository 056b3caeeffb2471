// The base of every correction tool panel: enabler groups (a click on a switched-off control
// switches it on), the persistent show/hide button, drop-downs of built-in looks and accessible
// names; with the two event filters the panels install on their controls.
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVector>
#include <QWidget>

#include <functional>

class LookGroup;
class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QToolButton;

// Calls its function with the first watched widget when one of the watched widgets gets an
// event of the given types; the function's result decides whether the event is consumed.
class WidgetEventFilter : public QObject {
    Q_OBJECT
public:
    using Function = std::function<bool(QWidget*)>;
    WidgetEventFilter(const QSet<QEvent::Type>& types, QObject* parent = nullptr);

    void setParameters(const QVector<QWidget*>& widgets);
    void setFilter(Function function) { m_function = std::move(function); }
    QVector<QWidget*> widgets() const { return m_widgets; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QEvent::Type> m_types;
    QVector<QWidget*> m_widgets;
    Function m_function;
};

// Wheel turns over a control without keyboard focus go on to the parents (the panel list
// scrolls) instead of changing the control.
class WheelEventFilter : public QObject {
    Q_OBJECT
public:
    explicit WheelEventFilter(QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class GenericToolWidget : public QWidget {
    Q_OBJECT
public:
    explicit GenericToolWidget(QWidget* parent = nullptr);

    void setGroupEnabler(QRadioButton* enabler) { m_groupEnabler = enabler; }
    QRadioButton* groupEnabler() const { return m_groupEnabler; }
    // The first widget leads the group.
    void addEnablerGroup(QVector<QWidget*> widgets);

    bool enableGroup();
    bool enableCheckbox(QCheckBox* box);
    bool enableClickable(QAbstractButton* button);
    bool acceptClicksOnDisabled() const { return m_acceptClicksOnDisabled; }

    void setupShowButton(const QString& settingsKey, QAction* action, QToolButton* button, bool flag);
    // With more than one group, the last group's rows end up on the drop-down.
    bool setBuiltinLooks(QList<LookGroup*> groups, QComboBox* box, bool withNone);

    // One wheel filter per descendant object (the panel itself gets none).
    void installWheelFilters();

    // A help page of the maker's web site ("/assets/redirect/...") as the configuration
    // redirects it.
    static QUrl helpUrl(const QString& path);
    // The resource picture of a drop-down entry ("FEATURE_Entry"), active or normal, at the
    // primary screen's resolution.
    static QString dropDownPicture(const QString& name, bool active);

protected:
    void showEvent(QShowEvent* event) override;
    // Panels that know their image cannot use the tool switch the enabler groups off.
    void setAcceptClicksOnDisabled(bool accept) { m_acceptClicksOnDisabled = accept; }
    // The enabler rule, called with a group's leading widget.
    bool enablerRule(QWidget* leading);

private:
    QRadioButton* m_groupEnabler = nullptr;
    bool m_acceptClicksOnDisabled = true;
};
