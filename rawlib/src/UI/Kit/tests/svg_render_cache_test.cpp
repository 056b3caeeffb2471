// The SVG icon cache: one renderer per file name, made once, also for a file that did not load.
#include "UI/Kit/SvgRenderCache.h"
#include "KitApp.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SvgRenderCache, OneRendererPerNameMadeOnceFromTheSupportImages)
{
    ScopedGlobals scope;
    // A "%1" in the support folder's path is part of the path.
    QTemporaryDir support(QDir::tempPath() + QStringLiteral("/lmv-%1-svgXXXXXX"));
    globals->systemHome = support.path();
    ASSERT_TRUE(QDir(support.path()).mkdir(QStringLiteral("images")));
    {
        QFile f(support.path() + QStringLiteral("/images/dot.svg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\" "
                "fill=\"#ff0000\"/></svg>");
    }
    QSvgRenderer* dot = SvgRenderCache::rendererFile(QStringLiteral("dot.svg"));
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->isValid());
    EXPECT_EQ(SvgRenderCache::rendererFile(QStringLiteral("dot.svg")), dot);

    QSvgRenderer* missing = SvgRenderCache::rendererFile(QStringLiteral("missing.svg"));
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->isValid());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        missing->render(&painter);
    }
    EXPECT_EQ(image.pixel(4, 4), 0u);
    // The file appearing later is not loaded: the invalid renderer is kept.
    QFile::copy(support.path() + QStringLiteral("/images/dot.svg"), support.path() + QStringLiteral("/images/missing.svg"));
    EXPECT_EQ(SvgRenderCache::rendererFile(QStringLiteral("missing.svg")), missing);
    EXPECT_FALSE(missing->isValid());
}

} // namespace
