#pragma once
// The small bar with the thumbnail size slider that the thumbnail view shows in its corner; the
// slider's value is the thumbnail size in pixels. The large icon sits at the slider's big end.

#include <QToolBar>

class QLabel;
class QSlider;

class ThumbZoomBar : public QToolBar
{
    Q_OBJECT
public:
    // The argument is not the parent: the thumbnail view that takes the bar reparents it.
    explicit ThumbZoomBar(QWidget* unused = nullptr);

    void setOrientation(Qt::Orientation orientation);

    QSlider* slider() const { return m_slider; }
    QLabel* firstIcon() const { return m_first; }
    QLabel* secondIcon() const { return m_second; }

private:
    void showIcons(const char* first, const char* second);

    QSlider* m_slider = nullptr;
    QLabel* m_first = nullptr;
    QLabel* m_second = nullptr;
};
