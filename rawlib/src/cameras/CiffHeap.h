#pragma once
// The heap of a Canon CRW file (CIFF): a header naming its length, then records whose data lie
// in the heap, the directory of records at the heap's end and its place in the heap's last four
// bytes; a record may be a heap of its own. Read here for what the camera wrote that LibRaw
// gives only in its own spelling: the make and model. Every offset and length is checked against
// the heap that holds it before anything is read.

#include <QString>

namespace CiffHeap {

// The camera's make and model as the file names them (record 0x080a, in any sub-heap); false
// when the file is no CIFF heap or names none.
bool makeAndModel(const QString& path, QString& make, QString& model);

} // namespace CiffHeap
