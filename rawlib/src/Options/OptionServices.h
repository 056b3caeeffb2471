#pragma once
// What the option model asks of the plug-in manager and of the keyword utilities.

#include <QString>

// The owner id of a loaded plug-in's option group, or -1 when no loaded plug-in has the group.
int optionPluginGroupId(const QString& group);
// The option group name of a plug-in owner id, or an empty text.
QString optionPluginGroupName(int owner);

// A keyword list normalised: entries joined by ",", levels of an entry by ";", each trimmed,
// empty ones dropped.
QString trimKeywordList(QString text);

// Lets every loaded plug-in declare its options into both processing tables (through
// OptionList::madd, with its group id as owner). Nothing to do until plug-ins are hosted.
void registerPluginOptions();

class BModulator;
// The library's shared value converter.
BModulator& optionValueConverter();

// Two-letter code of the user-interface language.
QString optionUiLanguage();
