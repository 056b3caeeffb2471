// The option model's side of the sidecar reader in Utilities/LegacyFiles.h.
#include "Utilities/LegacyFiles.h"

#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/XmpNamespaces.h"

// The setters here store under owner 0, which the option must also be read with.
void LegacyFilesServices::setRating(OptionList* list, int rating) { list->setInt(OptionId::kRating, 0, rating, false); }

void LegacyFilesServices::setTag(OptionList* list, int tag) { list->setInt(OptionId::kTag, 0, tag, false); }

// The caller passes the option id, so one method serves different text options.
void LegacyFilesServices::setText(OptionList* list, int option, const QString& text)
{
    list->setString(option, 0, text, false);
}

// Compares ids only; no option list is needed.
bool LegacyFilesServices::isKeywordList(int option) { return option == OptionId::kKeywordlist; }

const char* LegacyFilesServices::settingsNamespace() { return kXmpNsDorrinToplevel; }
