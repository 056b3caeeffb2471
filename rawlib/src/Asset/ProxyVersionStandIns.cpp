// Stand-in until the proxy version arrives with the exported functions' issue: a proxy version has
// no renders to restart yet.
#include "ProxyVersionAsset.h"

__attribute__((weak)) void ProxyVersionAsset::pushSettings() {}
