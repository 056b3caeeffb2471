#pragma once
// Codes a tile can be released with that only mean "ask again": the tile was cancelled (1013) or
// its source passed it by (JPEG 1015, TIFF 1018) while another waiter had lent it priority.
// A reader that still wants the tile asks for it once more instead of failing.

inline bool isAskAgainCode(int code) { return code == 1013 || code == 1015 || code == 1018; }
