// The digest of every length across a few blocks, whole and cut into two pieces at every point,
// against an independent digest: each way the buffered bytes, the whole blocks of a piece and its
// rest can meet.
#include <gtest/gtest.h>

#include "MD5.h"

#include <QCryptographicHash>

#include <string>

namespace {

std::string reference(const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

std::string text(size_t length)
{
    std::string t;
    for (size_t i = 0; i < length; ++i)
        t += static_cast<char>((i * 167 + 11) & 0xff);
    return t;
}

}  // namespace

TEST(MD5EveryLength, EveryLengthWholeAndEverySplitInTwoGiveTheReferenceDigest)
{
    for (size_t length = 0; length <= 260; ++length) {
        const std::string t = text(length);
        ASSERT_EQ(md5(t), reference(t)) << "length " << length;
    }
    const std::string t = text(200);
    const std::string expected = reference(t);
    for (size_t cut = 0; cut <= t.size(); ++cut) {
        MD5 twice;
        twice.update(t.data(), MD5::size_type(cut));
        twice.update(t.data() + cut, MD5::size_type(t.size() - cut));
        ASSERT_EQ(twice.finalize().hexdigest(), expected) << "cut at " << cut;
    }
}
