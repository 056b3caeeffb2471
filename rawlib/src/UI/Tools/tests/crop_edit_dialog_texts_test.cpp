// The crop size dialog names every control the user reads: a blank radio button or label leaves
// the user guessing whether the size is an aspect ratio or pixels.
#include "UI/Tools/CropEditDialog.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TEST(CropEditDialogTexts, EveryControlShowsItsName)
{
    CropEditDialog dialog(nullptr, "cropeditdlg", true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Crop Size"));
    const struct {
        QString shown, expected;
    } cases[] = {
        {dialog.m_labelLabel->text(), QStringLiteral("Name")},
        {dialog.m_widthLabel->text(), QStringLiteral("Width")},
        {dialog.m_heightLabel->text(), QStringLiteral("Height")},
        {dialog.m_aspectRadio->text(), QStringLiteral("aspect")},
        {dialog.m_pixelsRadio->text(), QStringLiteral("pixels")},
        {dialog.m_OKButton->text(), QStringLiteral("OK")},
        {dialog.m_cancelButton->text(), QStringLiteral("Cancel")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, c.expected);
    EXPECT_FALSE(dialog.m_aspectRadio->toolTip().isEmpty());
    EXPECT_FALSE(dialog.m_pixelsRadio->toolTip().isEmpty());
    EXPECT_FALSE(dialog.m_nameEdit->toolTip().isEmpty());
}

LMV_XDG_SANDBOX_MAIN
