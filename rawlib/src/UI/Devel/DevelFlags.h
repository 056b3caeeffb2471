#pragma once
// Developer switches that the developer pages share: the developer-mode test (a hidden integer
// setting equal to one access code, read afresh by every check), the highlight-recovery flag
// and the profiler mode, each stored in the library's settings store.

namespace DevelFlags {
// The hidden setting's key (outside "/Preferences") and the code that turns developer mode on.
const char* developerModeKey();
constexpr int kDeveloperAccessCode = 417;
bool developerMode();

bool highlightRecovery();
// Sets the flag to (on != 0) and stores it under "/Preferences/Devel/hrON".
void sethrON(int on);
// Outside developer mode nothing changes; otherwise sets the profiler mode and stores it.
void setProfilerMode(bool on);
} // namespace DevelFlags
