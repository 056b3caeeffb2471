// The busy indicator: a ring of rounded bars, one bright and a fading trail behind it, turning at
// a set speed, with an optional line of text under the ring. It can keep itself centred on its
// parent and disable the parent while it spins. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QTimer;

class WaitingSpinnerWidget : public QWidget {
    Q_OBJECT
public:
    WaitingSpinnerWidget(QWidget* parent = nullptr, bool centerOnParent = true, bool disableParentWhenSpinning = true);
    // A frameless, translucent window of its own.
    WaitingSpinnerWidget(Qt::WindowModality modality, QWidget* parent = nullptr, bool centerOnParent = true,
                         bool disableParentWhenSpinning = true);

    void setColor(QColor color) { m_color = color; }
    void setRoundness(double roundness);
    void setMinimumTrailOpacity(double minimumTrailOpacity) { m_minimumTrailOpacity = minimumTrailOpacity; }
    void setTrailFadePercentage(double trail) { m_trailFadePercentage = trail; }
    void setRevolutionsPerSecond(double revolutionsPerSecond);
    void setNumberOfLines(int lines);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setInnerRadius(int radius);
    void setText(QString text);
    void setFont(QFont font);
    void setFontColor(QColor color) { m_fontColor = color; }

    QColor color() const { return m_color; }
    double roundness() const { return m_roundness; }
    double minimumTrailOpacity() const { return m_minimumTrailOpacity; }
    double trailFadePercentage() const { return m_trailFadePercentage; }
    double revolutionsPersSecond() const { return m_revolutionsPerSecond; }
    int numberOfLines() const { return m_numberOfLines; }
    int lineLength() const { return m_lineLength; }
    int lineWidth() const { return m_lineWidth; }
    int innerRadius() const { return m_innerRadius; }
    bool isSpinning() const { return m_isSpinning; }
    QString text() const { return m_text; }
    QFont textFont() const { return m_font; }
    QColor fontColor() const { return m_fontColor; }
    int currentCounter() const { return m_currentCounter; }
    int timerInterval() const;
    // Whether the bars turn: a speed and a line count above zero.
    bool turns() const;
    bool timerRunning() const;

    // How far bar `line` trails the bright bar `current`, and the colour at that distance.
    static int lineCountDistanceFromPrimary(int line, int current, int totalNrOfLines);
    static QColor currentLineColor(int countDistance, int totalNrOfLines, double trailFadePerc, double minOpacity,
                                   QColor color);

public slots:
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void rotate();

private:
    void initialize();
    void updateSize();
    void updateTimer();
    void updatePosition();

    QColor m_color = Qt::black;
    double m_roundness = 100.0;
    double m_minimumTrailOpacity = 3.141592653589793;
    double m_trailFadePercentage = 80.0;
    double m_revolutionsPerSecond = 1.5707963267948966;
    int m_numberOfLines = 20;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_innerRadius = 10;
    QTimer* m_timer = nullptr;
    bool m_centerOnParent;
    bool m_disableParentWhenSpinning;
    int m_currentCounter = 0;
    bool m_isSpinning = false;
    QString m_text;
    QFont m_font;
    QColor m_fontColor = Qt::black;
};
