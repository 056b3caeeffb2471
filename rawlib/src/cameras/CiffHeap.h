#pragma once
// The heap of a Canon CRW file (CIFF): a header naming its length, then records whose data lie
// in the heap, the directory of records at the heap's end and its place in the heap's last four
// bytes; a record may be a heap of its own. Read here for what the camera wrote that LibRaw
// gives only in its own spelling: the make and model. Every offset and length is checked against
// the heap that holds it before anything is read.

#include <QString>

#include <cstdint>

namespace CiffHeap {

// False, with `why`, when the `size` bytes at `p` start with a CIFF header whose heap's
// directory does not lie within the file (a cut file loses it first: it comes last); true for
// a whole heap and for bytes of any other kind.
bool directoryInside(const unsigned char* p, uint64_t size, QString& why);

// The camera's make and model as the file names them (record 0x080a, in any sub-heap); false
// when the file is no CIFF heap or names none.
bool makeAndModel(const QString& path, QString& make, QString& model);

} // namespace CiffHeap
