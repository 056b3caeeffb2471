#pragma once
// What the utilities read and tell of the library's globals. Defined in
// Globals/UtilitiesServices.cpp; while no Globals exists each answers as if the preference were
// unset and tells nobody.

#include <QString>

namespace UtilitiesServices {
// The stored redirect host preference, or `fallback`.
QString redirectHost(const QString& fallback);
// The user chose a language (its index): the translations follow and the choice is stored under
// `settingsKey`.
void languageChosen(int index, const QString& settingsKey, bool systemOnly);
// The clipping warning's levels: shadows below, highlights above are marked.
int shadowWarnLevel();    // 1 without globals
int highlightWarnLevel(); // 254 without globals
} // namespace UtilitiesServices
