// Which way the slideshow pages' labels read: a label in front of its slider or grid sits
// against that control, the layout page's background heading reads from the left like the
// switches above and below it.
#include "UI/Slideshow/SlideshowForms.h"
#include "SlideshowPages.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "../../../../testsupport/OffscreenTestMain.h"

namespace {

Qt::Alignment horizontal(QWidget* page, const char* name)
{
    auto* l = page->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? (l->alignment() & Qt::AlignHorizontal_Mask) : Qt::Alignment();
}

} // namespace

class SlideshowLabelAlignment : public slideshowtest::PagesTest
{
};

TEST_F(SlideshowLabelAlignment, LabelsBesideAControlSitAgainstItAndTheBackgroundHeadingReadsFromTheLeft)
{
    struct Case {
        QWidget* page;
        const char* name;
        bool right;
    };
    const Case cases[] = {
        {&playbackPage, "label", true},      {&playbackPage, "label_3", true},  {&playbackPage, "label_2", true},
        {&layoutPage, "label", true},        {&layoutPage, "label_2", true},    {&layoutPage, "label_Left", true},
        {&layoutPage, "label_4", true},      {&layoutPage, "label_6", true},    {&layoutPage, "label_5", true},
        {&layoutPage, "chkBackground", false}, {&titlePage, "label", true},     {&exifPage, "label", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.page->findChild<QLabel*>(QString::fromLatin1(c.name))) << c.name;
        const Qt::Alignment a = horizontal(c.page, c.name);
        if (c.right)
            EXPECT_TRUE(a & (Qt::AlignRight | Qt::AlignTrailing)) << c.page->objectName().toStdString() << " " << c.name;
        else
            EXPECT_FALSE(a & (Qt::AlignRight | Qt::AlignTrailing)) << c.page->objectName().toStdString() << " " << c.name;
    }
}

LMV_OFFSCREEN_TEST_MAIN(QApplication)
