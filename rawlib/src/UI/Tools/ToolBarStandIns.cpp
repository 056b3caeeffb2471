// Stand-ins until the toolbars (hotness, top and cursor-mode toolbars) arrive: there is no sort
// box to switch.
#include "TopToolBar.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK void TopToolBar::setSortCombo(int) {}
