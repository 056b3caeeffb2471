// The event handler's side of GlobalsServices::postShowContainer.
#include "Globals/GlobalsServices.h"

#include "UI/Kit/CustomEvents.h"

#include <QCoreApplication>

void GlobalsServices::postShowContainer(CEHandler* handler, const DbID& id)
{
    QCoreApplication::postEvent(eventHandlerObject(handler), new ShowContainerEvent(id));
}
