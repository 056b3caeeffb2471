// Stand-ins for steps that other engine modules provide (see Pending.h). Each reports "not done"
// through the results its step defines, so analysis statuses and apply results say what is missing.
#include "Pending.h"

#include <cstdlib>

