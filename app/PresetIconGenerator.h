// Small two-state icons for presets: the initials of a name, or an SVG pictogram. The "off"
// pixmap is the plain white drawing, the "on" pixmap the drawing in a highlight colour. Each
// generator draws once and keeps its icon, so it is configured first and asked last.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

class PresetIconGenerator {
public:
    PresetIconGenerator(const QString& name, const QSize& size);

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QSize size() const { return m_size; }
    void setSize(const QSize& size) { m_size = size; }
    void setHighlightColor(const QString& colourName) { m_highlight = QColor(colourName); }
    QIcon icon() const;

    // The first letters of the first three words, in upper case.
    static QString initials(const QString& name);

private:
    QString m_name;
    QSize m_size;
    QColor m_highlight;
    mutable QIcon m_icon;
};

class PresetSvgIconGenerator {
public:
    PresetSvgIconGenerator(const QString& filePath, const QSize& size);
    PresetSvgIconGenerator(const QByteArray& svg, const QSize& size);

    QByteArray file() const { return m_svg; }
    void setFile(const QByteArray& svg) { m_svg = svg; }
    QSize size() const { return m_size; }
    void setSize(const QSize& size) { m_size = size; }
    void setHighlightColor(const QString& colour) { m_highlight = colour; }
    QIcon icon() const;

private:
    QByteArray m_svg;
    QSize m_size;
    QString m_highlight;
    mutable QIcon m_icon;
};
