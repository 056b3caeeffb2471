#pragma once
// The function-table plug-in interface: the record a plug-in receives (its identity, two folder
// strings and nine tables of library functions), the add-option table handed to
// "buildDefaults", and the record a pipe routine gets per tile and layer. Every handle is a
// 64-bit integer holding the address of a library object. Part of the plug-in kit: the layout is
// fixed (64-bit, little-endian).

#include <stddef.h>
#include <stdint.h>

typedef int64_t BHandle;
struct DorrinPluginData;
struct BPluginPipeData;
struct OptionData;

extern "C" {
typedef int (*BPipeRoutine)(DorrinPluginData* record, BPluginPipeData* data);
typedef int (*BOptionCallback)(DorrinPluginData* record, OptionData* data);
typedef int (*BOptionsInitCallback)(DorrinPluginData* record, int64_t value);
// Entry points of a function-table plug-in library.
typedef int (*BGetVersionFunction)();
typedef int (*BRegisterPluginFunction)(DorrinPluginData* record);
typedef int (*BUnRegisterPluginFunction)(DorrinPluginData* record);
struct BAddOptionFunctions;
typedef int (*BBuildDefaultsFunction)(DorrinPluginData* record, BAddOptionFunctions* table);
}

struct BUtilityFunctions
{
    void (*messageBox)(const char* title, const char* text);
    void (*debugTrace)(const char* text);
    BHandle (*getOpenFileName)(const char* caption, const char* folder, const char* filter);
};

struct BStringFunctions
{
    BHandle (*alloc)();
    BHandle (*allocFromAscii)(const char* s);
    BHandle (*allocFromUnicode)(unsigned short* chars, int length);
    void (*free)(BHandle h);
    int (*length)(BHandle h);
    void (*copy)(BHandle h, BHandle source);
    BHandle (*dup)(BHandle h);
    const char* (*ascii)(BHandle h);
    const unsigned short* (*unicode)(BHandle h);
    void (*fromAscii)(BHandle h, const char* s);
    void (*fromUnicode)(BHandle h, unsigned short* chars, int length);
    int (*compare)(BHandle h, BHandle other);
    int (*compareCString)(BHandle h, const char* s);
    void (*concat)(BHandle h, BHandle other);
    void (*concatCString)(BHandle h, const char* s);
    const unsigned short* (*ucs2)(BHandle h);
    void (*translate)(BHandle h, const char* context, const char* text);
};

struct BImageFunctions
{
    void* (*scanline)(BHandle h, int row);
    void* (*scanline16)(BHandle h, int row);
    int (*planer)(BHandle h);
    int (*rowBytes)(BHandle h);
    int (*rowWords)(BHandle h);
    int (*planeBytes)(BHandle h);
    int (*planeWords)(BHandle h);
    int (*padWidth)(BHandle h);
    int (*padLines)(BHandle h);
    int (*numChannels)(BHandle h);
    int (*bytesPerChannel)(BHandle h);
    int (*nextPixel)(BHandle h);
    int (*width)(BHandle h);
    int (*height)(BHandle h);
};

struct BTileFunctions
{
    BHandle (*image)(BHandle h);
    int (*getX)(BHandle h);
    int (*getY)(BHandle h);
    int64_t (*activeSize)(BHandle h); // width in the low, height in the high 32 bits
};

struct BRegistrationFunctions
{
    void (*registerPipeRoutines)(BHandle record, BPipeRoutine routine, int stage, int priority);
    void (*optionAboutToChange)(BHandle record, BOptionCallback callback);
    void (*doDependancies)(BHandle record, BOptionCallback callback);
    void (*optionsInit)(BHandle record, BOptionsInitCallback callback);
    void (*hotnessChanged)(BHandle record, BOptionCallback callback);
    int (*buttonCallBack)(BHandle record, BOptionCallback callback, const char* button);
    void (*settingsChanged)(BHandle record, BOptionCallback callback);
    int (*settingsButtonCallBack)(BHandle record, BOptionCallback callback, const char* button, int value);
};

struct BMemoryFunctions
{
    BHandle (*alloc)(int size);
    void (*free)(BHandle h);
    void* (*ptr)(BHandle h);
};

// (option list, option id, plug-in handle, ...); plug-in handle 0 is group 0, the library.
struct BOptionsFunctions
{
    bool (*contains)(BHandle list, int id, BHandle plugin);
    void (*setBool)(BHandle list, int id, BHandle plugin, bool value);
    bool (*getBool)(BHandle list, int id, BHandle plugin, bool& value);
    void (*setString)(BHandle list, int id, BHandle plugin, BHandle string);
    bool (*getString)(BHandle list, int id, BHandle plugin, BHandle string);
    void (*setDouble)(BHandle list, int id, BHandle plugin, double value);
    bool (*getDouble)(BHandle list, int id, BHandle plugin, double& value);
    void (*setInt)(BHandle list, int id, BHandle plugin, int value);
    bool (*getInt)(BHandle list, int id, BHandle plugin, int& value);
    int (*idByName)(BHandle name, int group);
};

struct BComboBoxFunctions
{
    int (*count)(BHandle h);
    void (*clear)(BHandle h);
    void (*append)(BHandle h, const char* text, int index);
    void (*setPos)(BHandle h, int index);
    int (*getPos)(BHandle h);
    void (*getText)(BHandle h, BHandle string);
    void (*getTextItem)(BHandle h, BHandle string, int index);
    void (*setText)(BHandle h, BHandle string);
};

struct BSettingsWidgetFunctions
{
    BHandle (*getCombo)(BHandle h, const char* name);
    void (*name)(BHandle h, BHandle string);
    void (*setEnabled)(BHandle h, const char* name, bool enabled);
    void (*setVisible)(BHandle h, const char* name, bool visible);
    void (*setLabelText)(BHandle h, const char* name, const char* text);
};

// (plug-in handle, option id, name, label, group, description, default, attributes).
struct BAddOptionFunctions
{
    int (*addBool)(BHandle plugin, int id, const char* name, const char* label, const char* group,
                   const char* description, int defaultValue, int attributes);
    int (*addInt)(BHandle plugin, int id, const char* name, const char* label, const char* group,
                  const char* description, int defaultValue, int attributes);
    int (*addDouble)(BHandle plugin, int id, const char* name, const char* label, const char* group,
                     const char* description, double defaultValue, int attributes);
    int (*addString)(BHandle plugin, int id, const char* name, const char* label, const char* group,
                     const char* description, const char* defaultValue, int attributes);
};

struct DorrinPluginData
{
    BHandle handle; // the record's address; after registration the plug-in number
    int32_t version; // 7
    int32_t size;    // 3192
    BHandle name;    // set by the plug-in in "RegisterPlugin"
    BHandle group;
    BHandle userHome;   // read only
    BHandle systemHome; // read only
    int64_t zero;
    BUtilityFunctions utility;
    uint8_t reserved0[256];
    BStringFunctions strings;
    uint8_t reserved1[256];
    BImageFunctions images;
    uint8_t reserved2[256];
    BTileFunctions tiles;
    uint8_t reserved3[256];
    BRegistrationFunctions registration;
    uint8_t reserved4[256];
    BMemoryFunctions memory;
    uint8_t reserved5[256];
    BOptionsFunctions options;
    uint8_t reserved6[256];
    BComboBoxFunctions comboBoxes;
    uint8_t reserved7[256];
    BSettingsWidgetFunctions settingsWidgets;
    uint8_t reserved8[512];
};

static_assert(sizeof(DorrinPluginData) == 3192, "the plug-in record is 3192 bytes");
static_assert(offsetof(DorrinPluginData, version) == 8 && offsetof(DorrinPluginData, size) == 12 &&
                  offsetof(DorrinPluginData, name) == 16 && offsetof(DorrinPluginData, group) == 24 &&
                  offsetof(DorrinPluginData, userHome) == 32 && offsetof(DorrinPluginData, systemHome) == 40 &&
                  offsetof(DorrinPluginData, zero) == 48 && offsetof(DorrinPluginData, utility) == 56 &&
                  offsetof(DorrinPluginData, strings) == 336 && offsetof(DorrinPluginData, images) == 728 &&
                  offsetof(DorrinPluginData, tiles) == 1096 && offsetof(DorrinPluginData, registration) == 1384 &&
                  offsetof(DorrinPluginData, memory) == 1704 && offsetof(DorrinPluginData, options) == 1984 &&
                  offsetof(DorrinPluginData, comboBoxes) == 2320 &&
                  offsetof(DorrinPluginData, settingsWidgets) == 2640,
              "the plug-in record's offsets are fixed");
static_assert(sizeof(BUtilityFunctions) == 24 && sizeof(BStringFunctions) == 136 && sizeof(BImageFunctions) == 112 &&
                  sizeof(BTileFunctions) == 32 && sizeof(BRegistrationFunctions) == 64 &&
                  sizeof(BMemoryFunctions) == 24 && sizeof(BOptionsFunctions) == 80 &&
                  sizeof(BComboBoxFunctions) == 64 && sizeof(BSettingsWidgetFunctions) == 40,
              "the tables' sizes are fixed");

// Handed to a pipe routine for each tile and layer: 336 bytes, every byte zero unless set. The
// pointers are handles for the tables.
struct BPluginPipeData
{
    void* tile;            // the StackTile being processed
    void* alphaImage;      // the layer's alpha image, null when the tile has none
    void* tempImage;       // the tile's temp image
    void* mainLayerImage;  // the tile as it entered the filter, when the plug-in asked for it
    void* mainOptions;     // option list of the main layer
    void* layerOptions;    // option list of this layer
    int32_t layerPosition;
    int32_t layerCount;
    int32_t stage;
    int32_t mip;
    uint8_t usesTempImage; // set by the routine: the layer's result is in the temp image
    uint8_t reserved0[3];
    int32_t width;         // full-resolution size of the image entering the filter
    int32_t height;
    uint8_t crop;          // the pipe's crop flag
    uint8_t reserved1[259];
};
static_assert(sizeof(BPluginPipeData) == 336, "the plug-in pipe record is 336 bytes");
static_assert(offsetof(BPluginPipeData, alphaImage) == 8 && offsetof(BPluginPipeData, tempImage) == 16 &&
                  offsetof(BPluginPipeData, mainLayerImage) == 24 && offsetof(BPluginPipeData, mainOptions) == 32 &&
                  offsetof(BPluginPipeData, layerOptions) == 40 && offsetof(BPluginPipeData, layerPosition) == 48 &&
                  offsetof(BPluginPipeData, layerCount) == 52 && offsetof(BPluginPipeData, stage) == 56 &&
                  offsetof(BPluginPipeData, mip) == 60 && offsetof(BPluginPipeData, usesTempImage) == 64 &&
                  offsetof(BPluginPipeData, width) == 68 && offsetof(BPluginPipeData, height) == 72 &&
                  offsetof(BPluginPipeData, crop) == 76,
              "the plug-in pipe record's offsets are fixed");

// What the library tells a plug-in's option callbacks: the layer id, then the layer's option
// list as passed with the change, as it stands, the base layer's, a null field and an empty
// string handle.
struct OptionData
{
    int32_t layerId;
    BHandle passed;
    BHandle current;
    BHandle base;
    BHandle reserved;
    BHandle text;
};
