// A CRW heap is one only with its signature: the bytes of any other file, even laid out as a
// heap with a record naming a camera, name no camera, and the directory check leaves them to
// their own readers.
#include "cameras/CiffHeap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// A little-endian heap after its 26-byte header, with one record: the make and model.
QByteArray heap(const QByteArray& signature)
{
    QByteArray b("II", 2);
    auto put16 = [&](unsigned v) { b += char(v & 255), b += char(v >> 8 & 255); };
    auto put32 = [&](quint32 v) { put16(v & 0xFFFF), put16(v >> 16); };
    put32(26);
    b += signature;
    b += QByteArray(26 - b.size(), '\0');
    const QByteArray names("Maker\0Model X\0", 14);
    b += names;
    put16(1);
    put16(0x080a);
    put32(quint32(names.size()));
    put32(0);
    put32(quint32(names.size()));
    return b;
}

} // namespace

TEST(CiffSignature, OnlyBytesSignedAsAHeapNameACamera)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* name;
        QByteArray signature;
        bool heap;
    } cases[] = {
        {"signed", "HEAPCCDR", true},
        {"first letter changed", "XEAPCCDR", false},
        {"last letter changed", "HEAPCCDX", false},
        {"lower case", "heapccdr", false},
        {"no signature", QByteArray(8, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray b = heap(c.signature);
        const QString path = dir.filePath(QStringLiteral("heap.crw"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(b), b.size());
        out.close();
        QString make, model, why;
        EXPECT_EQ(CiffHeap::makeAndModel(path, make, model), c.heap) << make.toStdString();
        // Bytes of another kind are no damaged heap: the check passes them on.
        EXPECT_TRUE(CiffHeap::directoryInside(reinterpret_cast<const unsigned char*>(b.constData()), uint64_t(b.size()), why))
            << why.toStdString();
        if (c.heap) {
            EXPECT_EQ(make, QStringLiteral("Maker"));
            EXPECT_EQ(model, QStringLiteral("Model X"));
        }
    }
}
