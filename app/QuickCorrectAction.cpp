#include "QuickCorrectAction.h"

#include <QMetaType>

void registerQuickCorrectTypes()
{
    qRegisterMetaType<QuickCorrectAction>("QuickCorrectAction");
    // By name, as the int each is stored in: this Qt keeps its namespace's meta-object private, so
    // the enum types themselves cannot be registered.
    if (QMetaType::type("Qt::MouseButton") == QMetaType::UnknownType)
        qRegisterMetaType<int>("Qt::MouseButton");
    if (QMetaType::type("Qt::KeyboardModifiers") == QMetaType::UnknownType)
        qRegisterMetaType<int>("Qt::KeyboardModifiers");
}
