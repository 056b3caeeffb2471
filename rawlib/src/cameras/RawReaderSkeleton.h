#pragma once
// Families whose decoding is not built yet answer their decoding steps with 0 (failed)
// and a debug line naming the family: such a file is recognised and its EXIF shown, but
// developing it fails with a clear error instead of garbage.

namespace RawReaderSkeleton {
int refuseDecoding(const char* family, const char* step);
}
