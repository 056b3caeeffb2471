// The dark grey the library's lists draw their alternate rows in: the palette's alternate base
// (grey 128) leaves their light text unreadable.
#pragma once

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QPalette>

inline void darkenAlternateRows(QAbstractItemView* view)
{
    QPalette palette = view->palette();
    palette.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(QColor(QStringLiteral("#424242"))));
    view->setPalette(palette);
}
