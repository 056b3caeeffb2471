// The numbers of a preset file's text, each held to its range (lmv/PresetRanges.h): a number
// outside it is held to the nearer end; a text that is no number as a whole ("12abc", a word, an
// empty element), NaN or an infinity leaves the field as it was.
#pragma once

namespace lmv_preset {

// The whole text as one finite number, blanks around it allowed. False for anything else.
bool numberOf(const char *text, double *out);

// The text's number held to the element's range; false (and *out untouched) when it is none.
bool boundedNumber(const char *text, const char *name, double *out);

} // namespace lmv_preset
