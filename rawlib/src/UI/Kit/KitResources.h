#pragma once
// The style bundle registers itself when the shared library loads; a program linking the static
// archive gets the bundle's object only when something names it, so the kit's users call this.

namespace KitResources {
// Registers the style, kernel and camera bundles once per process.
void ensureRegistered();
}
