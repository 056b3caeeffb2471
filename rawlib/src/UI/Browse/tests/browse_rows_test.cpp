// The metadata browser's rows painted into images: star strips, colour squares and flag icons
// with their counts, keywords verbatim, the in-play pen over a selection, and numbers without an
// image drawn as text.
#include "UI/Browse/BrowseDisplayDelegate.h"
#include "BrowseFixture.h"

#include <QPainter>

namespace {

class Rows : public BrowseTest
{
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        showCatalogue();
        delegate.reset(new BrowseDisplayDelegate);
        font.setPixelSize(11);
        font.setStyleStrategy(QFont::NoAntialias);
        option.rect = QRect(0, 0, 160, 14);
        option.font = font;
        option.fontMetrics = QFontMetrics(font);
        option.palette.setColor(QPalette::Highlight, QColor(40, 60, 200));
        option.palette.setColor(QPalette::Text, Qt::black);
        option.state = QStyle::State_Enabled;
    }

    QImage paint(const QString& path)
    {
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        delegate->paint(&p, option, model->index(path));
        return image;
    }
    // What a row of an image and a text beside it must look like.
    QImage expected(const QImage* picture, int textLeft, const QString& text, const QColor& pen = Qt::black)
    {
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(pen);
        if (picture)
            p.drawImage(0, 0, *picture);
        p.drawText(QRect(textLeft, 0, option.rect.width() - textLeft, option.rect.height()), Qt::AlignLeft, text);
        return image;
    }
    QString text(const QString& path) { return delegate->displayText(option, model->index(path)); }
    int width(const QString& s) const { return option.fontMetrics.boundingRect(s).width(); }
    int hint(const QString& path) { return delegate->sizeHint(option, model->index(path)).width(); }

    std::unique_ptr<BrowseDisplayDelegate> delegate;
    QFont font;
    QStyleOptionViewItem option;
};

TEST_F(Rows, TheImagesAreFourteenPixelsAndTheStripsHoldOneToFiveStars)
{
    for (int k = 1; k <= 5; ++k) {
        ASSERT_FALSE(delegate->starStrip(k)->isNull()) << k;
        EXPECT_EQ(delegate->starStrip(k)->size(), QSize(14 * k, 14));
    }
    for (QImage* icon : delegate->labelIcons)
        EXPECT_EQ(icon->size(), QSize(14, 14));
    EXPECT_EQ(delegate->starStrip(0), nullptr);
    EXPECT_EQ(delegate->starStrip(6), nullptr);
    EXPECT_EQ(delegate->flagIcon(3), nullptr);
}

TEST_F(Rows, ARatingOfThreeDrawsThreeStarsAndTheCount)
{
    EXPECT_EQ(text(";Rating;3"), QStringLiteral(" (7)"));
    EXPECT_EQ(hint(";Rating;3"), width(" (7)") + 42);
    const QImage strip = *delegate->starStrip(3);
    EXPECT_EQ(strip.size(), QSize(42, 14));
    EXPECT_EQ(paint(";Rating;3"), expected(&strip, 41, " (7)"));
}

TEST_F(Rows, ZeroAndOutOfRangeRatingsAreText)
{
    EXPECT_EQ(text(";Rating;0"), QStringLiteral("Zero Stars (2)"));
    EXPECT_EQ(paint(";Rating;0"), expected(nullptr, 0, "Zero Stars (2)"));
    // No strip exists for 9: the number is drawn instead of indexing past the five strips.
    EXPECT_EQ(text(";Rating;9"), QStringLiteral("9 (1)"));
    EXPECT_EQ(hint(";Rating;9"), width("9 (1)"));
    EXPECT_EQ(paint(";Rating;9"), expected(nullptr, 0, "9 (1)"));
}

TEST_F(Rows, AColourLabelDrawsItsSquareAndHintsTwiceTheText)
{
    EXPECT_EQ(text(";Color Label;2"), QStringLiteral(" (5)"));
    EXPECT_EQ(hint(";Color Label;2"), 2 * width(" (5)") + 14);
    const QImage yellow = *delegate->labelIcon(2);
    const QImage painted = paint(";Color Label;2");
    EXPECT_EQ(painted, expected(&yellow, 13, " (5)"));
    const QColor centre = painted.pixelColor(7, 7);
    EXPECT_GT(centre.red(), 200);
    EXPECT_GT(centre.green(), 160);
    EXPECT_LT(centre.blue(), 120) << "the square of label 2 is yellow";
    EXPECT_EQ(text(";Color Label;0"), QStringLiteral("None (3)"));
}

TEST_F(Rows, APickFlagDrawsItsIconAndTheTextThreePixelsRight)
{
    EXPECT_EQ(text(";Tag;1"), QStringLiteral("Flag as Pick (6)"));
    EXPECT_EQ(hint(";Tag;1"), width("Flag as Pick (6)") + 14 + 4);
    const QImage pick = *delegate->flagIcon(1);
    EXPECT_EQ(paint(";Tag;1"), expected(&pick, 17, "Flag as Pick (6)"));
    EXPECT_EQ(text(";Tag;2"), QStringLiteral("Flag as Reject (1)"));
    EXPECT_EQ(text(";Tag;0"), QStringLiteral("No Flag (2)"));
}

// The width a row asks for: its text, the strip beside a rating, the label text counted twice
// beside its square, a flag's icon and four pixels; the rows without a picture hint their text.
TEST_F(Rows, EachKindOfRowHintsTheWidthOfWhatItDraws)
{
    const struct {
        const char* path;
        int width;
    } rows[] = {
        {";Rating;3", width(" (7)") + 42},
        {";Rating;5", width(" (4)") + 70},
        {";Rating;0", width("Zero Stars (2)")},
        {";Color Label;2", 2 * width(" (5)") + 14},
        {";Color Label;0", width("None (3)")},
        {";Tag;0", width("No Flag (2)") + 14 + 4},
        {";Tag;2", width("Flag as Reject (1)") + 14 + 4},
        {";Keywords;Animals;Dogs", width("Dogs (4)")},
        {";EXIF;Camera Make;Orvalis", width(text(";EXIF;Camera Make;Orvalis"))},
    };
    for (const auto& row : rows) {
        ASSERT_GT(row.width, 0) << row.path;
        EXPECT_EQ(hint(row.path), row.width) << row.path;
    }
    // The height is the base delegate's, whatever the width.
    const QItemDelegate base;
    for (const auto& row : rows)
        EXPECT_EQ(delegate->sizeHint(option, model->index(row.path)).height(),
                  base.sizeHint(option, model->index(row.path)).height())
            << row.path;
}

TEST_F(Rows, ARowWhoseTextHasNoWidthKeepsTheBaseWidth)
{
    // A group whose name is a blank draws nothing wide; the base delegate still measures the
    // model's own text, its name with the count.
    MetaCountingTestAccess::publish(model->counter(), {{"; ", 3}}, {}, {});
    model->updateTree();
    const QModelIndex blank = model->index(QStringLiteral("; "));
    ASSERT_TRUE(blank.isValid());
    ASSERT_EQ(width(text("; ")), 0) << qPrintable(text("; "));
    const int base = QItemDelegate().sizeHint(option, blank).width();
    ASSERT_GT(base, 0);
    EXPECT_EQ(delegate->sizeHint(option, blank).width(), base);
}

TEST_F(Rows, KeywordsAreShownVerbatimAndGroupsWithoutCount)
{
    // "Rating" is one of the converter's fixed names; as a keyword it stays as typed.
    EXPECT_EQ(text(";Keywords;Rating"), QStringLiteral("Rating (1)"));
    EXPECT_EQ(text(";Keywords;Mike's"), QStringLiteral("Mike's (2)"));
    EXPECT_EQ(text(";Keywords;Animals;Dogs"), QStringLiteral("Dogs (4)"));
    EXPECT_EQ(text(";EXIF"), QString(globals->modulator->displayString(BString("EXIF"))));
    EXPECT_FALSE(text(";EXIF").contains(QLatin1Char('(')));
}

TEST_F(Rows, InPlayRowsAreLightRedAlsoWhenSelected)
{
    option.state |= QStyle::State_Selected;
    const QColor light = QColor(Qt::red).darker(75);
    EXPECT_GT(light.green(), 60);
    EXPECT_LT(light.green(), 100);
    QImage selected(option.rect.size(), QImage::Format_ARGB32);
    selected.fill(option.palette.color(QPalette::Highlight));
    {
        QPainter p(&selected);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(option.rect, Qt::AlignLeft, "Mike's (2)");
    }
    EXPECT_EQ(paint(";Keywords;Mike's").convertToFormat(QImage::Format_RGB32),
              selected.convertToFormat(QImage::Format_RGB32))
        << "selected: black on the highlight";

    delegate->pathsInPlay.insert(QStringLiteral(";Keywords;Mike's"), false);
    const QImage inPlay = paint(";Keywords;Mike's");
    int red = 0, black = 0;
    for (int y = 0; y < inPlay.height(); ++y)
        for (int x = 0; x < inPlay.width(); ++x) {
            const QColor c = inPlay.pixelColor(x, y);
            red += c.rgb() == light.rgb();
            black += c.rgb() == qRgb(0, 0, 0);
        }
    EXPECT_GT(red, 10) << qPrintable(light.name()) << " " << qPrintable(inPlay.pixelColor(2, 7).name());
    EXPECT_EQ(black, 0) << "the in-play pen wins over the black one";
}

} // namespace
