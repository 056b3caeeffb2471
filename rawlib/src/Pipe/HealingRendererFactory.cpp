// The tile stack's healing renderer, made for every stack of a version; a file of its own so that
// a program with its own factory does not pull the renderer in.
#include "Pipe/HealingRenderer.h"
#include "Asset/VersionChildFactories.h"

Asset* makeHealingRenderer(const AssetPtr<TileStack>& stack) { return new HealingRenderer(stack); }
