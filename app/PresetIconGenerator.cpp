/*
 * Draws preset icons on transparent pixmaps, one for the Off state and one for On. Both generators
 * follow the same path: the constructor settles the size, and the first icon() call renders both
 * pixmaps into a mutable cache that later calls return. They differ in how the highlight gets in:
 * as the pen colour for initials, as a text replacement in the SVG source for pictograms.
 */
#include "PresetIconGenerator.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QSvgRenderer>

namespace {

const QColor kTransparent(42, 42, 42, 0);

QSize orDefault(const QSize& size, int side)
{
    // A default QSize is -1 by -1 and so takes the fallback; 0 by 0 counts as given and passes
    // through.
    return size.width() < 0 || size.height() < 0 ? QSize(side, side) : size;
}

QPixmap initialsPixmap(const QSize& size, const QString& text, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(kTransparent);
    QPainter painter(&pixmap);
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(colour.isValid() ? colour : QColor(Qt::black));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

QPixmap svgPixmap(const QSize& size, const QByteArray& svg)
{
    QPixmap pixmap(size);
    pixmap.fill(kTransparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

PresetIconGenerator::PresetIconGenerator(const QString& name, const QSize& size)
    : m_name(name), m_size(orDefault(size, 32))
{
}

QString PresetIconGenerator::initials(const QString& name)
{
    QString text;
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "My  warm film look" gives "MWF": the double space adds no empty word, and the fourth word
    // is ignored.
    for (int i = 0; i < words.size() && i < 3; ++i)
        text += words[i].left(1).toUpper();
    return text;
}

QIcon PresetIconGenerator::icon() const
{
    if (m_icon.isNull()) {
        const QString text = initials(m_name);
        m_icon.addPixmap(initialsPixmap(m_size, text, Qt::white), QIcon::Normal, QIcon::Off);
        m_icon.addPixmap(initialsPixmap(m_size, text, m_highlight), QIcon::Normal, QIcon::On);
    }
    return m_icon;
}

PresetSvgIconGenerator::PresetSvgIconGenerator(const QString& filePath, const QSize& size)
    : m_size(orDefault(size, 64))
{
    QFile file(filePath);
    // A file that cannot be opened leaves the data empty, and icon() then answers with a null
    // icon.
    if (file.open(QIODevice::ReadOnly))
        m_svg = file.readAll();
}

PresetSvgIconGenerator::PresetSvgIconGenerator(const QByteArray& svg, const QSize& size)
    : m_svg(svg), m_size(orDefault(size, 64))
{
}

QIcon PresetSvgIconGenerator::icon() const
{
    if (m_svg.isEmpty())
        return QIcon();
    if (m_icon.isNull()) {
        m_icon.addPixmap(svgPixmap(m_size, m_svg), QIcon::Normal, QIcon::Off);
        QByteArray highlighted = m_svg;
        // The match is exact and case-sensitive, so only colours written as #FFFFFF are
        // recoloured; "#ffffff" or "white" would stay.
        highlighted.replace("#FFFFFF", m_highlight.toUtf8());
        m_icon.addPixmap(svgPixmap(m_size, highlighted), QIcon::Normal, QIcon::On);
    }
    return m_icon;
}
