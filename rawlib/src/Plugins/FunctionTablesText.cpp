// The utility and string tables of the function-table interface. A string handle is a BString;
// its UTF-16 form is kept beside it until the string changes or goes.
#include "Plugins/FunctionTables.h"

#include "Utilities/BString.h"
#include "Globals/Globals.h"
#include "Plugins/Plugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileDialog>
#include <QHash>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>

namespace {
BString* str(BHandle h)
{
    return reinterpret_cast<BString*>(h);
}

// A handle made from a new BString carries its ownership to the caller, who ends it with
// BStringFree().
BHandle handle(BString* s)
{
    return BHandle(s);
}

// The UTF-16 forms handed out, owned here for each string.
QMutex s_unicodeLock;
// The table is built on first use, so it does not depend on the order of static initialisation.
// Callers hold s_unicodeLock while they use it or an iterator into it.
QHash<BHandle, QString>& unicodeForms()
{
    static QHash<BHandle, QString> forms;
    return forms;
}

// Gives a UTF-16 pointer that the plug-in need not free. While the text stays the same the kept
// QString is not reassigned, so a second call leaves the pointer from the first one valid.
const unsigned short* unicodeOf(BHandle h)
{
    if (!h)
        return nullptr;
    QMutexLocker lock(&s_unicodeLock);
    const QString text = str(h)->toQString();
    auto it = unicodeForms().find(h);
    // Other tables (combo boxes, widgets, options) write strings without telling this one,
    // so the kept form is checked against the text before it is handed out again.
    if (it == unicodeForms().end())
        it = unicodeForms().insert(h, text);
    else if (*it != text)
        *it = text;
    return it->utf16(); // zero-terminated, valid until the string changes
}

// Drops the kept form, ending the life of pointers handed out for it. Functions in this table that
// modify a string call it after the write.
void changed(BHandle h)
{
    QMutexLocker lock(&s_unicodeLock);
    unicodeForms().remove(h);
}

QString fromUnicode(const unsigned short* chars, int length)
{
    // The length test also catches -1, which QString::fromUtf16() would take as a request to read
    // up to a terminating zero.
    return chars && length > 0 ? QString::fromUtf16(chars, length) : QString();
}
} // namespace

// ---- utility ----

void BPluginMessageBoxFunction(const char* title, const char* text)
{
    // Starts with no standard button, so the translated "Close" added below is the only one.
    // exec() then holds the caller until the box is dismissed.
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("QObject", title ? title : ""),
                    QCoreApplication::translate("QObject", text ? text : ""), QMessageBox::NoButton,
                    globals ? globals->dialogParent() : nullptr);
    box.addButton(QCoreApplication::translate("QObject", "Close"), QMessageBox::AcceptRole);
    box.exec();
}

void BDebugTrace(const char* text)
{
    if (text)
        qDebug().noquote() << QString::fromLocal8Bit(text);
}

BHandle BPluginGetOpenFileName(const char* caption, const char* folder, const char* filter)
{
    // Only the caption is translated; folder and filter are passed on as Latin-1 text.
    const QString chosen = QFileDialog::getOpenFileName(nullptr, QCoreApplication::translate("QObject", caption ? caption : ""),
                                                        QString::fromLatin1(folder ? folder : ""),
                                                        QString::fromLatin1(filter ? filter : ""));
    return chosen.isEmpty() ? 0 : handle(new BString(chosen));
}

void initBUtilityFunctions(BUtilityFunctions& t)
{
    t.messageBox = &BPluginMessageBoxFunction;
    t.debugTrace = &BDebugTrace;
    t.getOpenFileName = &BPluginGetOpenFileName;
}

// ---- strings ----

BHandle BStringAlloc()
{
    return handle(new BString);
}

BHandle BStringAllocFromAscii(const char* s)
{
    // Despite the name, the bytes are read in the local 8-bit encoding, so accented characters
    // survive if the plug-in uses the same one. Null gives an empty string.
    return handle(new BString(QString::fromLocal8Bit(s ? s : "")));
}

BHandle BStringAllocFromUnicode(unsigned short* chars, int length)
{
    return handle(new BString(fromUnicode(chars, length)));
}

void BStringFree(BHandle h)
{
    if (!h)
        return;
    // Has to come before the delete: once the memory is free, a new string may get the same
    // address, and the removal would then hit that string's form.
    changed(h);
    delete str(h);
}

int BStringLength(BHandle h)
{
    return h ? str(h)->length() : 0;
}

void BStringCopy(BHandle h, BHandle source)
{
    if (!h || !source)
        return;
    *str(h) = *str(source);
    changed(h);
}

BHandle BStringDup(BHandle h)
{
    // The copy is independent and needs its own BStringFree(); its UTF-16 form is made only on
    // request.
    return h ? handle(new BString(*str(h))) : 0;
}

const char* BStringAscii(BHandle h)
{
    return h ? str(h)->local8Bit() : nullptr;
}

const unsigned short* BStringUnicode(BHandle h)
{
    return unicodeOf(h);
}

void BStringFromAscii(BHandle h, const char* s)
{
    if (!h)
        return;
    *str(h) = QString::fromLocal8Bit(s ? s : "");
    changed(h);
}

void BStringFromUnicode(BHandle h, unsigned short* chars, int length)
{
    if (!h)
        return;
    *str(h) = fromUnicode(chars, length);
    changed(h);
}

int BStringCompare(BHandle h, BHandle other)
{
    if (!h || !other)
        return 1;
    return str(h)->toQString() == str(other)->toQString() ? 0 : 1;
}

int BStringCompareCString(BHandle h, const char* s)
{
    if (!h || !s)
        return 1;
    // Decodes s as BStringFromAscii() does, so a string set from the same bytes compares equal.
    return str(h)->toQString() == QString::fromLocal8Bit(s) ? 0 : 1;
}

void BStringConcat(BHandle h, BHandle other)
{
    if (!h || !other)
        return;
    *str(h) += *str(other);
    changed(h);
}

void BStringConcatCString(BHandle h, const char* s)
{
    if (!h || !s)
        return;
    *str(h) += QString::fromLocal8Bit(s);
    changed(h);
}

const unsigned short* BStringUCS2(BHandle h)
{
    // Shares the kept form with BStringUnicode(), so both entries give the same pointer for an
    // unchanged string.
    return unicodeOf(h);
}

// Replaces the string's content with the translation of text. Where no translation is installed,
// Qt returns the source text, so the string then holds text itself.
void BStringTranslate(BHandle h, const char* context, const char* text)
{
    if (!h)
        return;
    *str(h) = QCoreApplication::translate(context ? context : "", text ? text : "");
    changed(h);
}

void initBStringFunctions(BStringFunctions& t)
{
    t.alloc = &BStringAlloc;
    t.allocFromAscii = &BStringAllocFromAscii;
    t.allocFromUnicode = &BStringAllocFromUnicode;
    t.free = &BStringFree;
    t.length = &BStringLength;
    t.copy = &BStringCopy;
    t.dup = &BStringDup;
    t.ascii = &BStringAscii;
    t.unicode = &BStringUnicode;
    t.fromAscii = &BStringFromAscii;
    t.fromUnicode = &BStringFromUnicode;
    t.compare = &BStringCompare;
    t.compareCString = &BStringCompareCString;
    t.concat = &BStringConcat;
    t.concatCString = &BStringConcatCString;
    t.ucs2 = &BStringUCS2;
    t.translate = &BStringTranslate;
}
