#pragma once
// The organize window. Only what the container selection controller uses is declared so far;
// the window comes with the organize window's issue.

#include <QString>
#include <QWidget>

class ThumbView;

class UberWindow : public QWidget
{
public:
    using QWidget::QWidget;

    // Browses a file-system folder through the temporary catalogue.
    void setBrowseDir(const QString& folder, bool flag);
    // Shows, raises and activates the window's slideshow.
    void showSlideshow();

    // The thumbnail grid; null while the window has none.
    ThumbView* m_thumbView = nullptr;
};
