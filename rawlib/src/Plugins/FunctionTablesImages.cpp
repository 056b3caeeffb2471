// The image, tile, memory, combo-box and settings-widget tables of the function-table
// interface: handles are the addresses of a BImage, a StackTile, a block, a QComboBox or a
// plug-in's settings widget.
#include "Plugins/FunctionTables.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/BString.h"
#include "Plugins/Plugin.h"
#include "Pipe/StackTile.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {
// The cast checks nothing, not even for 0, so callers test the handle before they use the pointer.
BImage* img(BHandle h)
{
    return reinterpret_cast<BImage*>(h);
}

BString* str(BHandle h)
{
    return reinterpret_cast<BString*>(h);
}

QComboBox* combo(BHandle h)
{
    return reinterpret_cast<QComboBox*>(h);
}

QWidget* widget(BHandle h)
{
    return reinterpret_cast<QWidget*>(h);
}

// Finds a widget by object name at any depth below the settings widget. A 0 handle, a null name
// and an unknown name all give null, which lets the callers do with a single test.
QWidget* child(BHandle h, const char* name)
{
    return h && name ? widget(h)->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}
} // namespace

// ---- images ----

void* BImageScanline(BHandle h, int row)
{
    // The row's start is looked up in the row table, not computed from rowBytes. The row is not
    // checked against the height, so the caller keeps it in range.
    return h ? img(h)->rowTable[row] : nullptr;
}

void* BImageScanline16(BHandle h, int row)
{
    // Gives the same address as BImageScanline(); only the caller's reading of it as 16-bit
    // samples differs.
    return h ? img(h)->rowTable[row] : nullptr;
}

int BImagePlaner(BHandle h)
{
    return h && img(h)->planar ? 1 : 0;
}

int BImageRowBytes(BHandle h)
{
    return h ? img(h)->rowBytes : 0;
}

int BImageRowWords(BHandle h)
{
    // Converts the stride to 16-bit steps for use with a 16-bit row pointer: 6000 bytes are 3000
    // words.
    return h ? img(h)->rowBytes / 2 : 0;
}

int BImagePlaneBytes(BHandle h)
{
    return h ? img(h)->planeBytes : 0;
}

int BImagePlaneWords(BHandle h)
{
    return h ? img(h)->planeBytes / 2 : 0;
}

int BImagePadWidth(BHandle h)
{
    return h ? img(h)->padWidth : 0;
}

int BImagePadLines(BHandle h)
{
    return h ? img(h)->padLines : 0;
}

int BImageNumChannels(BHandle h)
{
    return h ? img(h)->numChannels : 0;
}

int BImageBytesPerChannel(BHandle h)
{
    return h ? img(h)->bytesPerChannel : 0;
}

int BImageNextPixel(BHandle h)
{
    return h ? img(h)->nextPixel : 0;
}

int BImageWidth(BHandle h)
{
    return h ? img(h)->width : 0;
}

int BImageHeight(BHandle h)
{
    return h ? img(h)->height : 0;
}

// A function added to the image interface needs an assignment here as well, or its field keeps
// whatever it held before the call.
void initBImageFunctions(BImageFunctions& t)
{
    t.scanline = &BImageScanline;
    t.scanline16 = &BImageScanline16;
    t.planer = &BImagePlaner;
    t.rowBytes = &BImageRowBytes;
    t.rowWords = &BImageRowWords;
    t.planeBytes = &BImagePlaneBytes;
    t.planeWords = &BImagePlaneWords;
    t.padWidth = &BImagePadWidth;
    t.padLines = &BImagePadLines;
    t.numChannels = &BImageNumChannels;
    t.bytesPerChannel = &BImageBytesPerChannel;
    t.nextPixel = &BImageNextPixel;
    t.width = &BImageWidth;
    t.height = &BImageHeight;
}

// ---- tiles ----

BHandle BTileImage(BHandle h)
{
    return h ? BHandle(reinterpret_cast<StackTile*>(h)->image()) : 0;
}

int BTileGetX(BHandle h)
{
    // A missing tile gives -1 and not 0, since 0 would look like a real position.
    return h ? reinterpret_cast<StackTile*>(h)->x() : -1;
}

int BTileGetY(BHandle h)
{
    return h ? reinterpret_cast<StackTile*>(h)->y() : -1;
}

int64_t BTileActiveSize(BHandle h)
{
    if (!h)
        return 0;
    const QSize size = reinterpret_cast<StackTile*>(h)->activeSize();
    // The width goes in the low 32 bits and the height in the high 32: 256 by 128 gives
    // 0x0000008000000100. The uint32_t casts stop a negative width from spreading its sign bits
    // over the height.
    return int64_t(uint32_t(size.width())) | (int64_t(uint32_t(size.height())) << 32);
}

void initBTileFunctions(BTileFunctions& t)
{
    t.image = &BTileImage;
    t.getX = &BTileGetX;
    t.getY = &BTileGetY;
    t.activeSize = &BTileActiveSize;
}

// ---- memory ----

BHandle BMemoryAlloc(int size)
{
    // Sizes of zero or less are refused before the cast, which would turn -1 into the largest
    // size_t.
    return size > 0 ? BHandle(std::malloc(size_t(size))) : 0;
}

void BMemoryFree(BHandle h)
{
    // free() ignores a null pointer, so a 0 handle needs no test here.
    std::free(reinterpret_cast<void*>(h));
}

void* BMemoryPtr(BHandle h)
{
    return reinterpret_cast<void*>(h);
}

void initBMemoryFunctions(BMemoryFunctions& t)
{
    t.alloc = &BMemoryAlloc;
    t.free = &BMemoryFree;
    t.ptr = &BMemoryPtr;
}

// ---- combo boxes ----

int BComboBoxCount(BHandle h)
{
    return h ? combo(h)->count() : 0;
}

void BComboBoxClear(BHandle h)
{
    if (!h)
        return;
    // Keeps the change from reaching slots connected to the box; the signals come back when block
    // leaves scope.
    QSignalBlocker block(combo(h));
    combo(h)->clear();
}

void BComboBoxAppend(BHandle h, const char* text, int index)
{
    if (!h)
        return;
    QSignalBlocker block(combo(h));
    // Clamps the position to the list: with 3 items, -5 inserts at 0, 1 inserts before the second
    // item and 10 appends at 3.
    const int at = index <= 0 ? 0 : std::min(index, combo(h)->count());
    combo(h)->insertItem(at, QString::fromLatin1(text ? text : ""));
}

void BComboBoxSetPos(BHandle h, int index)
{
    if (h)
        combo(h)->setCurrentIndex(index);
}

int BComboBoxGetPos(BHandle h)
{
    return h ? combo(h)->currentIndex() : 0;
}

void BComboBoxGetText(BHandle h, BHandle string)
{
    // The string is written directly; its kept UTF-16 form is brought up to date at the next
    // request for it.
    if (h && string)
        *str(string) = combo(h)->currentText();
}

void BComboBoxGetTextItem(BHandle h, BHandle string, int index)
{
    if (h && string)
        *str(string) = combo(h)->itemText(index);
}

void BComboBoxSetText(BHandle h, BHandle string)
{
    if (!h || !string)
        return;
    QSignalBlocker block(combo(h));
    // The text must match an item exactly, case included. Without a match findText() gives -1 and
    // the present choice stays.
    const int index = combo(h)->findText(str(string)->toQString());
    if (index >= 0)
        combo(h)->setCurrentIndex(index);
}

void initBComboBoxFunctions(BComboBoxFunctions& t)
{
    t.count = &BComboBoxCount;
    t.clear = &BComboBoxClear;
    t.append = &BComboBoxAppend;
    t.setPos = &BComboBoxSetPos;
    t.getPos = &BComboBoxGetPos;
    t.getText = &BComboBoxGetText;
    t.getTextItem = &BComboBoxGetTextItem;
    t.setText = &BComboBoxSetText;
}

// ---- settings widgets ----

BHandle BSettingsWidgetGetCombo(BHandle h, const char* name)
{
    // The search is by type as well as name, so a label or button with this name is not returned.
    return h && name ? BHandle(widget(h)->findChild<QComboBox*>(QString::fromLatin1(name))) : 0;
}

void BSettingsWidgetName(BHandle h, BHandle string)
{
    if (h && string)
        *str(string) = widget(h)->objectName();
}

void BSettingsWidgetSetEnabled(BHandle h, const char* name, bool enabled)
{
    if (QWidget* w = child(h, name))
        w->setEnabled(enabled);
}

void BSettingsWidgetSetVisible(BHandle h, const char* name, bool visible)
{
    if (QWidget* w = child(h, name))
        w->setVisible(visible);
}

void BSettingsWidgetSetLabelText(BHandle h, const char* name, const char* text)
{
    if (!h || !name)
        return;
    // Only a QLabel is accepted, because setText() is not part of QWidget. A null text empties the
    // label.
    if (QLabel* label = widget(h)->findChild<QLabel*>(QString::fromLatin1(name)))
        label->setText(QString::fromLatin1(text ? text : ""));
}

void initBSettingsWidgetFunctions(BSettingsWidgetFunctions& t)
{
    t.getCombo = &BSettingsWidgetGetCombo;
    t.name = &BSettingsWidgetName;
    t.setEnabled = &BSettingsWidgetSetEnabled;
    t.setVisible = &BSettingsWidgetSetVisible;
    t.setLabelText = &BSettingsWidgetSetLabelText;
}
