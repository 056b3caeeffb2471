/*
 * Announces real changes only, so a view answering statusChanged with the same state ends there.
 */
#include "ExpandableGroup.h"

ExpandableGroup::ExpandableGroup(QObject* parent) : QObject(parent)
{
    static const int registered = qRegisterMetaType<ExpandableGroup*>("ExpandableGroup*");
    Q_UNUSED(registered);
}

void ExpandableGroup::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // Stored before the signal, so slots calling isExpanded see the new state.
    m_expanded = expanded;
    emit statusChanged(expanded);
}
