// Start-up messages of the globals: kept apart from CEHandler.cpp so that a program may give
// its own form of this one service.
#include "UI/Kit/CEHandler.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"

namespace GlobalsServices {
void showMessage(const QString& text, int milliseconds)
{
    CEHandler::message(globals ? globals->eventHandler : nullptr, BString(text), milliseconds);
}
}
