// The event handler's side of BatchServices::statusMessage.
#include "Batch/BatchServices.h"

#include "Globals/Globals.h"
#include "UI/Kit/CEHandler.h"

void BatchServices::statusMessage(const QString& text, int ms)
{
    CEHandler::message(globals ? globals->eventHandler : nullptr, BString(text), ms);
}
