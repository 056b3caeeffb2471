// Draws one film-strip cell: a dark square (light when selected) with the image's thumbnail from
// the process-wide pixmap cache centred in it, or the loading picture while it is made.
#pragma once

#include <QAbstractItemDelegate>
#include <QPixmap>
#include <QSharedPointer>

class FilmStripThumbsCache;

class FilmStripItemDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    static constexpr int CELL = 100;

    FilmStripItemDelegate(QSharedPointer<FilmStripThumbsCache> cache, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSharedPointer<FilmStripThumbsCache> m_cache;
    QPixmap m_placeholder;
};
