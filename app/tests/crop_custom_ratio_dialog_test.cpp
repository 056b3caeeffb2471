/*
 * Types into the custom aspect ratio dialog as a user would, then checks the OK button and the
 * ratio it reports. The helpers look widgets up by object name, so a renamed widget gives them a
 * null pointer. Number reading depends on the process-wide default locale, which two tests set
 * before they build a dialog.
 */
#include "CropCustomRatioDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// A ratio of 0.0 marks a row whose aspectRatio() is not compared.
struct Entry {
    const char* width;
    const char* height;
    bool ok;
    double ratio;
};

QLineEdit* field(const CropCustomAspectRatioDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

// Clears both fields first because key clicks add to the text already there. Typing, unlike
// setText, puts each character through the validator.
void enter(CropCustomAspectRatioDialog& dialog, const QString& width, const QString& height)
{
    field(dialog, "aspectRatioWidthLineEdit")->clear();
    field(dialog, "aspectRatioHeightLineEdit")->clear();
    QTest::keyClicks(field(dialog, "aspectRatioWidthLineEdit"), width);
    QTest::keyClicks(field(dialog, "aspectRatioHeightLineEdit"), height);
}

bool okEnabled(const CropCustomAspectRatioDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->isEnabled();
}
}  // namespace

TEST(CropCustomAspectRatioDialog, FormStartsEmptyWithOkDisabled)
{
    CropCustomAspectRatioDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter Custom Aspect Ratio"));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("CropCustomAspectRatioDialog"));
    EXPECT_EQ(dialog.size(), QSize(335, 106));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_FALSE(okEnabled(dialog));
    EXPECT_DOUBLE_EQ(dialog.aspectRatio(), 1.0);
    EXPECT_EQ(field(dialog, "aspectRatioWidthLineEdit")->accessibleName(),
              QStringLiteral("cropCustomAspectRatioDialog/aspectRatioWidthLineEdit"));
}

TEST(CropCustomAspectRatioDialog, OkOnlyForRatiosFromAHundredthTo999Point9)
{
    QLocale::setDefault(QLocale::c());
    CropCustomAspectRatioDialog dialog;
    // 1 / 100 = 0.01 is still accepted; 1 / 101, about 0.0099, is refused, yet aspectRatio()
    // reports it. An empty height gives 1.0, and the sixth decimal of 1.123456 is not taken.
    const Entry entries[] = {
        {"3", "2", true, 1.5},        {"999.9", "1", true, 999.9}, {"1000", "1", false, 1000.0},
        {"1", "100", true, 0.01},     {"1", "101", false, 1.0 / 101}, {"3", "0", false, 0.0},
        {"3", "", false, 1.0},        {"1.123456", "1", true, 1.12345},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(testing::Message() << e.width << " x " << e.height);
        enter(dialog, QString::fromLatin1(e.width), QString::fromLatin1(e.height));
        EXPECT_EQ(okEnabled(dialog), e.ok);
        if (e.ratio != 0.0) {
            EXPECT_NEAR(dialog.aspectRatio(), e.ratio, 1e-12);
        }
    }
    // Starts from an accepted pair, so the clear alone must turn OK off.
    enter(dialog, QStringLiteral("3"), QStringLiteral("2"));
    ASSERT_TRUE(okEnabled(dialog));
    field(dialog, "aspectRatioHeightLineEdit")->clear();
    EXPECT_FALSE(okEnabled(dialog));
}

TEST(CropCustomAspectRatioDialog, ReadsTheNumbersInTheValidatorsLocale)
{
    // German is the default just while the dialog is built: 1,5 reads as 1.5 only if the dialog
    // keeps that locale after the switch back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CropCustomAspectRatioDialog dialog;
    QLocale::setDefault(QLocale::c());
    enter(dialog, QStringLiteral("1,5"), QStringLiteral("1"));
    EXPECT_TRUE(okEnabled(dialog));
    EXPECT_DOUBLE_EQ(dialog.aspectRatio(), 1.5);
    if (qEnvironmentVariableIsSet("LMV_CAPTURE_DIR"))
        dialog.grab().save(qEnvironmentVariable("LMV_CAPTURE_DIR") + QStringLiteral("/custom-ratio-dialog.png"));
}
