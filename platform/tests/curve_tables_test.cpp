// The bytes of every curve table the corrections draw: each type, both signs, the full amount and
// a share of it, at shapes across their range, pinned by their digests. A change to one control
// point, to the rasterising or to the share moves some of them.
#include "Curves.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string digestOf(LutType type, int amount, int shape)
{
    std::unique_ptr<unsigned char, decltype(&std::free)> t(alloc1DLut8(type, amount, shape), &std::free);
    if (!t)
        return "none";
    return QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(t.get()), 256), QCryptographicHash::Md5)
        .toHex()
        .left(16)
        .toStdString();
}

}  // namespace

TEST(CurveTables, EveryTypeSignAndShapeGivesItsPinnedBytes)
{
    const struct {
        LutType type;
        int amount, shape;
        const char* digest;
    } cases[] = {
#include "curve_tables.inc"
    };
    std::string table;
    int wrong = 0;
    for (const auto& c : cases) {
        const std::string d = digestOf(c.type, c.amount, c.shape);
        table += "        {LutType(" + std::to_string(int(c.type)) + "), " + std::to_string(c.amount) + ", " +
                 std::to_string(c.shape) + ", \"" + d + "\"},\n";
        if (d != c.digest) {
            ++wrong;
            ADD_FAILURE() << "type " << int(c.type) << ", amount " << c.amount << ", shape " << c.shape << ": " << d;
        }
    }
    if (wrong)
        std::fprintf(stderr, "the table as it is now:\n%s", table.c_str());
}
