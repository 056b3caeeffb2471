#pragma once
// The sixteen reader families built into the library, registered once per process by
// CameraReaderFactory::initialize.

namespace BuiltinReaderFamilies {
void registerAll();
}
