/*
 * Passes the commands' wake-up on to the shared XmpManager.
 */
#include "Commands/CommandServices.h"

#include "Catalogue/XmpManager.h"

void CommandServices::wakeXmpWriter() { XmpManager::instanceDorrin()->itemAdded(); }
