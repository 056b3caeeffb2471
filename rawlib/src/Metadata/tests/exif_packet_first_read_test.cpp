// The catalogue's EXIF packet read back by a process that has read no other XMP before: nothing
// here registers the namespaces first, as a program that only checks a catalogue does not.
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "Options/XmpNamespaces.h"

#include <gtest/gtest.h>

namespace {

XQString packetWith(const char* model, const char* make)
{
    TXMPMeta<XQString> source;
    source.SetProperty(lmvxmp::kNsTiff, "Model", model);
    source.SetProperty(lmvxmp::kNsTiff, "Make", make);
    source.SetProperty(lmvxmp::kNsExif, "ISOSpeedRatings", "400");
    XQString packet;
    source.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);
    return packet;
}

} // namespace

TEST(ExifPacketFirstRead, OwnPacketReadsWithoutAnEarlierRegistration)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    ExifList read;
    ASSERT_TRUE(read.decodeXMP(packetWith("M (Typ 240)", "Maker")));
    EXPECT_EQ(QString(read.getString("TIFFTAG_MODEL")), QStringLiteral("M (Typ 240)"));
    EXPECT_EQ(QString(read.getString("TIFFTAG_MAKE")), QStringLiteral("Maker"));
}

TEST(ExifPacketFirstRead, StandardPacketReadsWithoutAnEarlierRegistration)
{
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    ExifList read;
    ASSERT_TRUE(read.readStandardXMP(packetWith("Model 7", "Maker")));
    EXPECT_EQ(QString(read.getString("TIFFTAG_MODEL")), QStringLiteral("Model 7"));
}
