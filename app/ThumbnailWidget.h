// One picture tile of the thumbnail views: a preview of a preset or a look, its elided name,
// a favourite star and a loading animation. It shows what it is given and reports presses.
#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QMovie;
class Ui_ThumbnailWidget;

class ThumbnailWidget : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailWidget(QString labelText, QWidget* parent = nullptr);
    ~ThumbnailWidget() override;

    void setLabelText(const QString& text);
    // The text as shown, that is elided.
    QString labelText() const;
    // Emits nothing.
    void setStarred(bool starred);
    bool isStarred() const;
    void setThumbnail(const QImage& image);
    QImage thumbnail() const { return m_thumbnail; }
    void setLoadingIndicator(bool on);
    bool loadingIndicator() const { return m_loading; }

    void select();
    void deselect();

    Ui_ThumbnailWidget* form() const { return ui; }
    QMovie* movie() const { return m_movie; }

signals:
    void favorite(bool checked);
    void selected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setSelectedLook(bool on);

    Ui_ThumbnailWidget* ui;
    QString m_labelText;
    QImage m_thumbnail;
    bool m_loading = false;
    QLabel* m_loadingLabel;
    QMovie* m_movie;
};
