#pragma once
// A short one-line message in a translucent rounded box over a widget (or the primary screen),
// kept for some seconds and then faded out. Requests may come from any thread.

#include <QFont>
#include <QTimeLine>
#include <QTimer>
#include <QWidget>

class CAlphaMessage : public QWidget
{
    Q_OBJECT
public:
    enum msgPosition : int {  // fixed type: stored positions outside the list stay defined and fall to the centre
        BottomCenter = 0,
        BottomLeft = 1,
        BottomRight = 2,
        TopCenter = 3,
        TopLeft = 4,
        TopRight = 5,
        Center = 6
    };

    CAlphaMessage(QWidget* parent, QFont font, msgPosition position);

    QString message() const { return m_message; }
    const QTimer& hideTimer() const { return m_timer; }
    const QTimeLine& fade() const { return m_fade; }

Q_SIGNALS:
    void signalShowMessage(const QString& sMsg, double dDuration = 1.0);

public Q_SLOTS:
    // For callers on any thread.
    virtual void showMessage(const QString& sMsg, double dDuration = 1.0);
    // Runs on the widget's thread.
    virtual void doShowMessage(const QString& sMsg, double dDuration = 1.0);
    virtual void beginHide();
    virtual void fadeOut(qreal value);

public:
    virtual QSize messageSize();
    virtual QSize viewSize();
    virtual QRegion createMask(QSize size);
    virtual void positionInParent();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_message;
    QFont m_font;
    msgPosition m_position;
    QTimer m_timer;
    QTimeLine m_fade;
};
