// What a killed save leaves beside a photograph: its hidden temporary file ".NAME.tmp-XXXXXX".
#pragma once

#include <QByteArray>

// Removes the temporary save files in `folder` that no living process holds open: a save holds
// its file open from its creation to its rename, so a file nobody holds is the litter of a run
// that is gone. Files of other users stay.
void removeSaveLitter(const QByteArray& folder);
