// The numbers of a preset file's text. Each element that holds a number has a range: the control
// that edits it allows no other value, or the engine uses it as an index or a level that goes no
// further. A number outside its range is held to the nearer end; a text that is no number as a
// whole ("12abc", a word, an empty element), NaN or an infinity leaves the field as it was.
#pragma once

namespace lmv_preset {

struct NumberRange {
    const char *name;  // the element
    double low;        // in the file's own unit, the number as the text writes it
    double high;
};

// The range of an element; NULL for a name the table does not hold.
const NumberRange *rangeOf(const char *name);

// The whole text as one finite number, blanks around it allowed. False for anything else.
bool numberOf(const char *text, double *out);

// The text's number held to the element's range; false (and *out untouched) when it is none.
bool boundedNumber(const char *text, const char *name, double *out);

} // namespace lmv_preset
