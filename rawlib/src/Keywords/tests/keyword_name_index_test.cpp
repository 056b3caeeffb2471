// Lookups by name among siblings that share a name: the most recently filed comes first, so the
// order in which a list of keywords is added decides which one a lookup finds.
#include "Keywords/CKeyword.h"
#include "KeywordTestSupport.h"

using namespace kwtest;

TEST(KeywordNameIndex, AListAddedAtTheEndIsFiledInOrderAndAListInsertedIsFiledLastToFirst)
{
    const struct {
        int index;
        const char* names;
        bool firstFoundFirst; // the list's first "Dup" is the one a lookup returns first
    } cases[] = {{2, "X,Y,Dup,Dup", false}, {-1, "X,Y,Dup,Dup", false}, {5, "X,Y,Dup,Dup", false},
                 {0, "Dup,Dup,X,Y", true},  {1, "X,Dup,Dup,Y", true}};
    for (const auto& c : cases) {
        CKeyword root(QString(), nullptr, true);
        grow(&root, {"X", "Y"});
        auto* first = new CKeyword("Dup", nullptr, false);
        auto* second = new CKeyword("Dup", nullptr, false);
        root.addChildren(QList<CKeyword*>{first, second}, c.index);
        EXPECT_EQ(childNames(&root), c.names) << c.index;
        const int firstRow = c.index == 0 ? 0 : c.index == 1 ? 1 : 2;
        EXPECT_EQ(root.childKeyword(firstRow), first) << c.index;
        EXPECT_EQ(root.childKeyword(firstRow + 1), second) << c.index;
        const QList<CKeyword*> expected =
            c.firstFoundFirst ? QList<CKeyword*>{first, second} : QList<CKeyword*>{second, first};
        EXPECT_EQ(root.findChild("Dup"), expected) << c.index;
    }
}
