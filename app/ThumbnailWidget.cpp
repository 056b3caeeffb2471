/*
 * Paints one tile by hand: the picture is kept as an image and drawn over the area of an empty
 * placeholder label, while child widgets from the form supply name and star. setThumbnail and
 * setLoadingIndicator change that state and request a repaint, which paintEvent answers. Star
 * clicks and mouse presses leave as favorite and selected; select and deselect switch a dynamic
 * property that style sheets can match.
 */
#include "ThumbnailWidget.h"

#include "ThumbnailWidgetForm.h"

#include <QIcon>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

ThumbnailWidget::ThumbnailWidget(QString labelText, QWidget* parent) : QWidget(parent), ui(new Ui_ThumbnailWidget)
{
    ui->setupUi(this);
    setLabelText(labelText);
    m_loadingLabel = new QLabel(this);
    m_movie = new QMovie(QStringLiteral(":/Style/Images/loading.svg"), QByteArray(), m_loadingLabel);
    // Without an animating reader for the picture the label shows it still.
    if (m_movie->isValid())
        m_loadingLabel->setMovie(m_movie);
    else
        m_loadingLabel->setPixmap(QIcon(QStringLiteral(":/Style/Images/loading.svg")).pixmap(32, 32));
    m_loadingLabel->hide();
    connect(ui->starButton, &QPushButton::clicked, this, &ThumbnailWidget::favorite);
}

ThumbnailWidget::~ThumbnailWidget() { delete ui; }

void ThumbnailWidget::setLabelText(const QString& text)
{
    // The label holds just the shortened text, so the full one is kept here to be elided afresh
    // when the look changes.
    m_labelText = text;
    const QFontMetrics metrics(ui->label->font());
    ui->label->setText(metrics.elidedText(text, Qt::ElideRight, ui->label->width() - 5));
}

QString ThumbnailWidget::labelText() const { return ui->label->text(); }

void ThumbnailWidget::setStarred(bool starred)
{
    // The earlier blocking state is put back rather than cleared, so a caller that had already
    // blocked the button keeps its block.
    const bool was = ui->starButton->blockSignals(true);
    ui->starButton->setChecked(starred);
    ui->starButton->blockSignals(was);
}

bool ThumbnailWidget::isStarred() const { return ui->starButton->isChecked(); }

void ThumbnailWidget::setThumbnail(const QImage& image)
{
    // Shared copies of one image have equal keys and cost nothing here; equal pixels in separate
    // buffers still count as a new picture.
    if (image.cacheKey() == m_thumbnail.cacheKey())
        return;
    m_thumbnail = image;
    if (image.width() > 0 && image.height() > 0) {
        // Keeps the aspect ratio at the fixed width: 300 x 200 on 120 gives 200 * 120 / 300 = 80.
        // Multiplying first matters, as 200 / 300 is 0 in integers.
        ui->thumbnailPlaceholder->setFixedHeight(image.height() * ui->thumbnailPlaceholder->width() / image.width());
        m_loadingLabel->setGeometry(ui->thumbnailPlaceholder->geometry());
        m_loadingLabel->setAlignment(Qt::AlignCenter);
    }
    update();
}

void ThumbnailWidget::setLoadingIndicator(bool on)
{
    if (on == m_loading)
        return;
    if (on) {
        m_loadingLabel->setGeometry(ui->thumbnailPlaceholder->geometry());
        m_loadingLabel->setAlignment(Qt::AlignCenter);
        m_loadingLabel->show();
        m_movie->start();
    } else {
        m_movie->stop();
        m_loadingLabel->hide();
    }
    m_loading = on;
    update();
}

void ThumbnailWidget::select() { setSelectedLook(true); }

void ThumbnailWidget::deselect() { setSelectedLook(false); }

void ThumbnailWidget::setSelectedLook(bool on)
{
    setProperty("itemSelected", on);
    // Property selectors of a style sheet are evaluated when a widget is polished, so the new
    // value shows after this round trip.
    style()->unpolish(this);
    style()->polish(this);
    style()->unpolish(ui->label);
    style()->polish(ui->label);
    // Polishing can change the label's font, and with it the width of the text.
    setLabelText(m_labelText);
}

void ThumbnailWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass with its own paintEvent gets its style sheet background and border from
    // this call.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_thumbnail.width() > 0 && m_thumbnail.height() > 0)
        painter.drawImage(QRectF(ui->thumbnailPlaceholder->geometry()), m_thumbnail,
                          QRectF(0, 0, m_thumbnail.width(), m_thumbnail.height()));
}

void ThumbnailWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit selected();
}
