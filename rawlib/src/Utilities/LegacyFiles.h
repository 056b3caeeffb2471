#pragma once
// Readers of files in older or side formats: ".dor" settings sidecars, settings files in the
// library's XMP form, old work queues; and the normal form of keyword list texts.

#include "Utilities/XQString.h"
#include "XmpToolkit.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>

class OptionList;
class Settings;

namespace dorrin {
bool loadDorFile(QString path, OptionList* list);
bool loadSettings(QString path, Settings* settings);
}

QString trimKeywordList(QString text);
bool readD4WorkQueue(QString path, QStringList& files, QString& name, QKeySequence& hotKey);

namespace LegacyFilesServices {
// The settings record's XMP import, owned by the version settings model (src/Settings).
bool importSettingsXMP(Settings* settings, TXMPMeta<XQString>& packet, const QString& path, const char* uri,
                       bool flag);

// What a sidecar sets in an option list, and the settings files' namespace: the option model's
// (Options/LegacyFilesOptions.cpp).
void setRating(OptionList* list, int rating);
void setTag(OptionList* list, int tag);
void setText(OptionList* list, int option, const QString& text);
bool isKeywordList(int option);
const char* settingsNamespace();
}
