// A correction's parameters as source text for programs that call the engine's development
// kit: assignments to the kit's parameter record in its own field and constant names, for the
// current kit (C and C++ or C# form, main block and three layers with masks) and for the older
// version 6 block.
#pragma once

#include "LMVRecords.h"

#include <QString>

class QLMVParams;

// Copies `source` into `out` and switches off every tool whose group is off there. True when
// none of the tools that the version 7 kit lacks (colour vibrancy, sky and foliage input looks,
// output look, corrective input look, preprocessing exposure) is left on.
bool getAPIParams(LMVParams* out, const LMVParams* source);

// The current kit's text of a stack; `csharp` chooses the C# form over the C and C++ form.
QString getAPIStringV7(const QLMVParams* stack, bool csharp);

// The version 6 kit's text of one main block.
QString getAPIStringV6(const LMVParams* params);
