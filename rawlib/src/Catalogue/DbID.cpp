#include "DbID.h"

#include <QDebug>

QDebug operator<<(QDebug d, const DbID& id)
{
    QDebugStateSaver saver(d);
    d.nospace() << id.db << ":" << id.id;
    return d;
}
