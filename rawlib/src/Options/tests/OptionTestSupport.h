/*
 * Gives the option tests a common ground: array types known to Qt's type system, a frozen option
 * table that becomes OptionList's current one, and a hook on Qt's message output. Building the
 * table registers the array types first, so a test that starts from processingTable needs no other
 * call. The table and the type ids are kept in statics that live for the whole process, and the
 * inline functions share them among all source files of one test program. The message list is
 * static too, so one catcher should live at a time.
 */
#pragma once
// Shared fixtures of the option model tests: the array value types registered as the catalogue
// registers them, a small processing table, and a catcher of debug messages.

#include "Options/BaseOptionList.h"
#include "Options/OptionList.h"
#include "Options/XmpNamespaces.h"

#include <QMetaType>
#include <QStringList>

inline void registerArrayTypes()
{
    // Registration runs once per process; later calls leave the ids and the text converters as
    // they are.
    static bool done = false;
    if (done)
        return;
    done = true;
    int2Array::s_vtype = qRegisterMetaType<int2Array>("int2Array");
    qRegisterMetaTypeStreamOperators<int2Array>("int2Array");
    float2Array::s_vtype = qRegisterMetaType<float2Array>("float2Array");
    qRegisterMetaTypeStreamOperators<float2Array>("float2Array");
    // Makes double2Array a second name for the float2Array type, so it needs the id assigned just
    // above and must follow it.
    double2Array::s_vtype = QMetaType::registerTypedef("double2Array", float2Array::s_vtype);
    registerVariantToStringFunction(int2Array::s_vtype, BaseOptionList::myVarToString);
    registerVariantToStringFunction(float2Array::s_vtype, BaseOptionList::myVarToString);
}

// Builds an array from its text form, in which the two dimensions come before the elements:
// "4,1,2,2,0,0" is 4 by 1 and holds 2, 2, 0, 0.
inline int2Array intArray(const char* text)
{
    int2Array a;
    bool ok = true;
    // The parse result is not passed on, so callers give well-formed text.
    a.setString(QString::fromLatin1(text), ok);
    return a;
}

inline float2Array floatArray(const char* text)
{
    float2Array a;
    bool ok = true;
    a.setString(QString::fromLatin1(text), ok);
    return a;
}

// A processing table with the names, ids, groups, flags and XMP tags that the import rules and
// the XMP writers look for, and one option of every type.
inline OptionTable* processingTable()
{
    // Built on the first call and never deleted. Only that call sets OptionList::s_table, so a
    // test that points s_table elsewhere has to restore it itself.
    static OptionTable* table = nullptr;
    if (table)
        return table;
    // Sets the s_vtype ids before the first array row is added.
    registerArrayTypes();
    table = new OptionTable;
    const unsigned meta = OptionTable::MetaIndex;
    // Id 0 is an option like any other (the first of the real table).
    table->addBool(0, 0, "optionchanged", "optionchanged", "nogroup", "", "", false, 0xC);
    table->addInt(33, 0, "colormode", "Color Mode", "Color Management", "", "CameraRgbToWorkingspace_Rendered", 1, 0x81800);
    table->addDouble(40, 0, "exposureval", "Exposure", "Exposure", "", "Exposure", 0.5, 0x1000);
    table->addBool(41, 0, "autoexposure", "Auto", "Exposure", "", "Exposure", true, 0);
    table->addInt(42, 0, "rating", "Rating", "IPTC", "xap:Rating", "", 0, meta);
    table->addInt(43, 0, "label", "Label", "IPTC", "xap:Label", "", 0, meta);
    // Two by two, so the elements are the pairs 0,0 and 255,255.
    table->addVariant(50, 0, "curvepoints", "Curve", "Curves", "", "Curves", QVariant::fromValue(intArray("2,2,0,0,255,255")), 0);
    table->addVariant(51, 0, "gpsfloat", "GPS", "GPS", "exif:GPSLatitude", "", QVariant::fromValue(floatArray("3,1,0,0,0")), 0);
    table->addVariant(52, 0, "gpsversion", "GPS Version", "GPS", "exif:GPSVersionID", "", QVariant::fromValue(intArray("4,1,2,2,0,0")), 0);
    table->addString(60, 0, "note", "Note", "Misc", "", "", "factory", 0);
    table->addString(61, 0, "gpsrat", "GPS rational", "GPS", "", "", "", 0);
    table->addInt(62, 0, "altref", "Altitude ref", "GPS", "exif:GPSAltitudeRef", "", 0, 0);
    table->addDouble(63, 0, "aperture", "Aperture", "Exif", "exif:FNumber", "", 0.0, 0);
    // Crop
    table->addBool(97, 0, "cropon", "Crop", "Crop", "", "Crop", false, 0);
    table->addInt(98, 0, "cropmenuitem", "Crop menu", "Crop", "", "Crop", 0, 0);
    table->addBool(99, 0, "croplocked", "Locked", "Crop", "", "Crop", false, 0);
    table->addDouble(100, 0, "cropwidth", "Width", "Crop", "", "Crop", 1.0, 0);
    table->addDouble(101, 0, "cropheight", "Height", "Crop", "", "Crop", 1.0, 0);
    table->addDouble(102, 0, "cropleft", "Left", "Crop", "", "Crop", 0.0, 0);
    table->addDouble(103, 0, "croptop", "Top", "Crop", "", "Crop", 0.0, 0);
    table->addInt(104, 0, "cropstyle", "Style", "Crop", "", "Crop", 0, 0);
    table->addDouble(105, 0, "cropdpi", "DPI", "Crop", "", "Crop", -1.0, 0);
    table->addDouble(106, 0, "croppercent", "Percent", "Crop", "", "Crop", 1.0, 0);
    table->addDouble(240, 0, "cropstickydpi", "Sticky DPI", "Crop", "", "Crop", 300.0, 0);
    // IPTC and metadata
    table->addString(110, 0, "title", "Title", "IPTC", "dc:title", "", "", meta);
    table->addString(111, 0, "rights", "Rights", "IPTC", "dc:rights", "", "", meta);
    table->addString(112, 0, "description", "Description", "IPTC", "dc:description", "", "", meta);
    table->addString(113, 0, "UsageTerms", "Usage terms", "IPTC", "xmpRights:UsageTerms", "", "", meta);
    table->addString(114, 0, "city", "City", "IPTC", "photoshop:City", "", "", meta);
    table->addString(115, 0, "CiAdrCity", "Contact city", "IPTC", "Iptc4xmpCore:CreatorContactInfo:CiAdrCity", "", "", meta);
    table->addString(116, 0, "CiAdrCtry", "Contact country", "IPTC", "Iptc4xmpCore:CreatorContactInfo:CiAdrCtry", "", "", meta);
    table->addString(117, 0, "creator", "Creator", "IPTC", "dc:creator", "", "", meta);
    table->addString(118, 0, "Category", "Category", "IPTC", "photoshop:SupplementalCategories", "", "", meta | OptionTable::ListMerge);
    table->addString(126, 0, "Date", "Date", "IPTC", "photoshop:DateCreated", "", "", meta);
    table->addString(127, 0, "DigitizedDateTime", "Digitized", "IPTC", "xap:CreateDate", "", "", meta);
    table->addString(170, 0, "keywordlist", "Keywords", "Keywords", "dc:subject", "", "", meta | OptionTable::ListMerge);
    table->addString(171, 0, "source", "Source", "IPTC", "dc:source", "", "", meta);
    // Freezes the table: rows must be added above this line, and the table is published to
    // OptionList only once it is complete.
    table->finalize();
    OptionList::s_table = table;
    return table;
}

// Collects the debug messages written while it lives.
class MessageCatcher {
public:
    MessageCatcher()
    {
        // Clears what an earlier catcher left. This comes before the handler is installed, so no
        // message of this catcher is lost.
        s_messages().clear();
        // Qt hands back the handler it replaces. Messages are not forwarded to it, so they do not
        // appear in the test output while the catcher lives.
        m_previous = qInstallMessageHandler(&MessageCatcher::handle);
    }
    // Restores the earlier handler but keeps the list, which stays filled until the next catcher
    // is built.
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    const QStringList& messages() const { return s_messages(); }
    // True when the text occurs anywhere within one message; a text split over two messages is not
    // found.
    bool saw(const QString& text) const
    {
        for (const QString& m : s_messages())
            if (m.contains(text))
                return true;
        return false;
    }

private:
    // Static because Qt takes a plain function as its handler, which has no object to store
    // messages in.
    static QStringList& s_messages()
    {
        static QStringList list;
        return list;
    }
    // The message type is ignored, so warnings are collected along with debug output.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_messages() << message; }
    QtMessageHandler m_previous;
};
