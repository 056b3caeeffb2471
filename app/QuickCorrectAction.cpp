#include "QuickCorrectAction.h"

#include <Qt>

void registerQuickCorrectTypes()
{
    qRegisterMetaType<QuickCorrectAction>("QuickCorrectAction");
    qRegisterMetaType<Qt::MouseButton>("Qt::MouseButton");
    qRegisterMetaType<Qt::KeyboardModifiers>("Qt::KeyboardModifiers");
}
