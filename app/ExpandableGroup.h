// The expanded state of a group of presets or looks, shared by every model and view that shows
// the group: views ask the group to expand or collapse and follow statusChanged.
#pragma once

#include <QObject>
#include <QString>

class ExpandableGroup : public QObject {
    Q_OBJECT
public:
    explicit ExpandableGroup(QObject* parent = nullptr);

    virtual QString name(QString lang = QString()) const = 0;

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    void expand() { setExpanded(true); }
    void collapse() { setExpanded(false); }

signals:
    void statusChanged(bool expanded);

private:
    bool m_expanded = false;
};

Q_DECLARE_METATYPE(ExpandableGroup*)
