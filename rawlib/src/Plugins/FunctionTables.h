/*
 * Declares the C functions through which a plug-in works on library objects it sees only as
 * handles. Most handles are the object's address cast to an integer, while the plugin argument of
 * the option functions is a number looked up in the plug-in manager. Nothing checks a handle's
 * kind, so it must go only to functions meant for that kind. Strings and memory blocks allocated
 * here belong to the caller until the matching free call, whereas image and combo-box handles are
 * borrowed from their tile or widget. Each signature has to agree with its definition and with the
 * table field that points to it.
 */
#pragma once
// The library functions behind the function-table plug-in interface, exported under their own
// names; a plug-in reaches them through the tables of its record.
#include "Plugins/kit/DorrinPluginData.h"

// C linkage leaves the names unmangled, so two functions here cannot share a name with different
// parameters. The visibility attribute keeps them exported even when the library is built with
// hidden symbols.
#define DORRIN_TABLE_API extern "C" __attribute__((visibility("default")))

// Utility table.
DORRIN_TABLE_API void BPluginMessageBoxFunction(const char* title, const char* text);
DORRIN_TABLE_API void BDebugTrace(const char* text);
// Gives a new string that the caller releases with BStringFree(), or 0 when the dialog is
// cancelled.
DORRIN_TABLE_API BHandle BPluginGetOpenFileName(const char* caption, const char* folder, const char* filter);
// String table.
DORRIN_TABLE_API BHandle BStringAlloc();
DORRIN_TABLE_API BHandle BStringAllocFromAscii(const char* s);
// The length counts 16-bit units, not characters: a character outside the basic plane takes a
// surrogate pair and counts as 2.
DORRIN_TABLE_API BHandle BStringAllocFromUnicode(unsigned short* chars, int length);
DORRIN_TABLE_API void BStringFree(BHandle h);
DORRIN_TABLE_API int BStringLength(BHandle h);
DORRIN_TABLE_API void BStringCopy(BHandle h, BHandle source);
DORRIN_TABLE_API BHandle BStringDup(BHandle h);
DORRIN_TABLE_API const char* BStringAscii(BHandle h);
// The buffer stays the library's. A plug-in that needs the text after changing or freeing the
// string must copy it first.
DORRIN_TABLE_API const unsigned short* BStringUnicode(BHandle h);
DORRIN_TABLE_API void BStringFromAscii(BHandle h, const char* s);
DORRIN_TABLE_API void BStringFromUnicode(BHandle h, unsigned short* chars, int length);
// Reports equality only: 0 for equal text and 1 for anything else, so the result cannot be used
// for sorting. A 0 handle compares as different, even with another 0.
DORRIN_TABLE_API int BStringCompare(BHandle h, BHandle other);
DORRIN_TABLE_API int BStringCompareCString(BHandle h, const char* s);
DORRIN_TABLE_API void BStringConcat(BHandle h, BHandle other);
DORRIN_TABLE_API void BStringConcatCString(BHandle h, const char* s);
DORRIN_TABLE_API const unsigned short* BStringUCS2(BHandle h);
DORRIN_TABLE_API void BStringTranslate(BHandle h, const char* context, const char* text);
// Image table.
DORRIN_TABLE_API void* BImageScanline(BHandle h, int row);
DORRIN_TABLE_API void* BImageScanline16(BHandle h, int row);
DORRIN_TABLE_API int BImagePlaner(BHandle h);
DORRIN_TABLE_API int BImageRowBytes(BHandle h);
DORRIN_TABLE_API int BImageRowWords(BHandle h);
DORRIN_TABLE_API int BImagePlaneBytes(BHandle h);
DORRIN_TABLE_API int BImagePlaneWords(BHandle h);
DORRIN_TABLE_API int BImagePadWidth(BHandle h);
DORRIN_TABLE_API int BImagePadLines(BHandle h);
DORRIN_TABLE_API int BImageNumChannels(BHandle h);
DORRIN_TABLE_API int BImageBytesPerChannel(BHandle h);
DORRIN_TABLE_API int BImageNextPixel(BHandle h);
DORRIN_TABLE_API int BImageWidth(BHandle h);
DORRIN_TABLE_API int BImageHeight(BHandle h);
// Tile table.
DORRIN_TABLE_API BHandle BTileImage(BHandle h);
DORRIN_TABLE_API int BTileGetX(BHandle h);
DORRIN_TABLE_API int BTileGetY(BHandle h);
DORRIN_TABLE_API int64_t BTileActiveSize(BHandle h);
// Registration table.
DORRIN_TABLE_API void BRegisterPipeRoutines(BHandle record, BPipeRoutine routine, int stage, int priority);
DORRIN_TABLE_API void BRegisterSettingsWidgetOptionAboutToChange(BHandle record, BOptionCallback callback);
DORRIN_TABLE_API void BRegisterSettingsWidgetDoDependancies(BHandle record, BOptionCallback callback);
DORRIN_TABLE_API void BRegisterOptionsInit(BHandle record, BOptionsInitCallback callback);
DORRIN_TABLE_API void BRegisterHotnessChanged(BHandle record, BOptionCallback callback);
DORRIN_TABLE_API int BRegisterButtonCallBackRoutine(BHandle record, BOptionCallback callback, const char* button);
DORRIN_TABLE_API void BRegisterSettingsChanged(BHandle record, BOptionCallback callback);
DORRIN_TABLE_API int BRegisterSettingsButtonCallBackRoutine(BHandle record, BOptionCallback callback,
                                                            const char* button, int value);
// Memory table.
DORRIN_TABLE_API BHandle BMemoryAlloc(int size);
DORRIN_TABLE_API void BMemoryFree(BHandle h);
DORRIN_TABLE_API void* BMemoryPtr(BHandle h);
// Option table.
DORRIN_TABLE_API bool BOptionListContains(BHandle list, int id, BHandle plugin);
DORRIN_TABLE_API void BSetOptionBool(BHandle list, int id, BHandle plugin, bool value);
// The result says whether the option was found. With a 0 list or an unknown plug-in, value is left
// untouched; otherwise it is overwritten, even when the option is missing, so test the result
// before using it.
DORRIN_TABLE_API bool BGetOptionBool(BHandle list, int id, BHandle plugin, bool& value);
DORRIN_TABLE_API void BSetOptionString(BHandle list, int id, BHandle plugin, BHandle string);
DORRIN_TABLE_API bool BGetOptionString(BHandle list, int id, BHandle plugin, BHandle string);
DORRIN_TABLE_API void BSetOptionDouble(BHandle list, int id, BHandle plugin, double value);
DORRIN_TABLE_API bool BGetOptionDouble(BHandle list, int id, BHandle plugin, double& value);
DORRIN_TABLE_API void BSetOptionInt(BHandle list, int id, BHandle plugin, int value);
DORRIN_TABLE_API bool BGetOptionInt(BHandle list, int id, BHandle plugin, int& value);
// Here group is the group number itself, not a plug-in handle as in the rest of this table.
DORRIN_TABLE_API int BGetOptionIDByName(BHandle name, int group);
// Combo-box table.
DORRIN_TABLE_API int BComboBoxCount(BHandle h);
DORRIN_TABLE_API void BComboBoxClear(BHandle h);
DORRIN_TABLE_API void BComboBoxAppend(BHandle h, const char* text, int index);
DORRIN_TABLE_API void BComboBoxSetPos(BHandle h, int index);
DORRIN_TABLE_API int BComboBoxGetPos(BHandle h);
DORRIN_TABLE_API void BComboBoxGetText(BHandle h, BHandle string);
DORRIN_TABLE_API void BComboBoxGetTextItem(BHandle h, BHandle string, int index);
DORRIN_TABLE_API void BComboBoxSetText(BHandle h, BHandle string);
// Settings-widget table.
DORRIN_TABLE_API BHandle BSettingsWidgetGetCombo(BHandle h, const char* name);
DORRIN_TABLE_API void BSettingsWidgetName(BHandle h, BHandle string);
DORRIN_TABLE_API void BSettingsWidgetSetEnabled(BHandle h, const char* name, bool enabled);
DORRIN_TABLE_API void BSettingsWidgetSetVisible(BHandle h, const char* name, bool visible);
DORRIN_TABLE_API void BSettingsWidgetSetLabelText(BHandle h, const char* name, const char* text);
// Add-option table.
DORRIN_TABLE_API int BAddBoolOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                                    const char* description, int defaultValue, int attributes);
DORRIN_TABLE_API int BAddIntOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                                   const char* description, int defaultValue, int attributes);
DORRIN_TABLE_API int BAddDoubleOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                                      const char* description, double defaultValue, int attributes);
DORRIN_TABLE_API int BAddStringOption(BHandle plugin, int id, const char* name, const char* label, const char* group,
                                      const char* description, const char* defaultValue, int attributes);
