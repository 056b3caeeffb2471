#include "CommandServices.h"

#include "XmpManager.h"

void CommandServices::wakeXmpWriter() { XmpManager::instanceDorrin()->itemAdded(); }
