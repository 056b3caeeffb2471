// The picture checks' own rules: a text is measured as it is drawn, "&&" as one ampersand and a
// mnemonic's '&' not at all.
#include "KitApp.h"
#include "ShotCheck.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ShotCheck, MnemonicsAndDoubledAmpersandsAreMeasuredAsDrawn)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"&Save", "Save"},
        {"Save && Close", "Save & Close"},
        {"&Black && White", "Black & White"},
        {"R&&&D", "R&D"},
        {"&&&&", "&&"},
        {"Tail&", "Tail"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shotcheck::shownText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

// Widgets sized to the text without its drawn ampersand, or to the drawn text alone: the first
// are cut, the second fit.
TEST(ShotCheck, ALabelOrButtonIsCutOnlyWhereItsDrawnTextDoesNotFit)
{
    kitApp();
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    const QFontMetrics metrics(root.font());
    auto add = [&](QWidget* w, const QString& fitsText) {
        w->setFixedWidth(metrics.horizontalAdvance(fitsText) + 2);
        w->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(w);
        return w;
    };
    // A button showing "Save & Close" in the room of "Save  Close".
    auto* tooNarrow = new QPushButton(QStringLiteral("Save && Close"));
    tooNarrow->setObjectName(QStringLiteral("tooNarrow"));
    tooNarrow->setStyleSheet(QStringLiteral("padding: 0; border: none;"));
    add(tooNarrow, QStringLiteral("Save  Close"));
    // A button showing "Open" (O underlined) in the room of "Open".
    auto* mnemonic = new QPushButton(QStringLiteral("&Open"));
    mnemonic->setStyleSheet(QStringLiteral("padding: 0; border: none;"));
    add(mnemonic, QStringLiteral("Open"));
    // A label with a buddy draws "Name"; without one it draws "&Size" as written.
    auto* edit = new QLineEdit;
    layout->addWidget(edit);
    auto* buddied = new QLabel(QStringLiteral("&Name"));
    buddied->setBuddy(edit);
    add(buddied, QStringLiteral("Name"));
    auto* literal = new QLabel(QStringLiteral("&Size"));
    add(literal, QStringLiteral("Size"));
    root.show();
    QCoreApplication::processEvents();

    const std::string cut = shotcheck::cutLabels(&root);
    EXPECT_NE(cut.find("'Save & Close'"), std::string::npos) << cut;
    EXPECT_NE(cut.find("'&Size'"), std::string::npos) << cut;
    EXPECT_EQ(cut.find("Open"), std::string::npos) << cut;
    EXPECT_EQ(cut.find("Name"), std::string::npos) << cut;
}

}  // namespace
