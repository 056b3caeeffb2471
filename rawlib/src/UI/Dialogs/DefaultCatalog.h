// The catalogue that imports go into when the user has none open: the one in the default
// catalogue folder, made there on the first start.
#pragma once

#include "Catalogue/DbID.h"

// With no catalogue mounted: opens and mounts the catalogue of the default catalogue folder,
// or creates it there when that folder is missing or empty. Its index, or 0 when a catalogue
// was mounted already or the folder holds other files.
DbIndex openDefaultCatalog();
