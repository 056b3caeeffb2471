#pragma once
// The "Display" page: preview background, clipping-warning levels, the multi-image limit, the
// EXIF viewer's metadata set, the date format and the display switches. After saving it refreshes
// the image view, the magnifier and the metadata-set listeners itself.

#include "ui_DisplayPreferencesWidget.h"

#include <QWidget>

class DisplayPreferencesWidget : public QWidget, public Ui_DisplayPreferencesWidget
{
    Q_OBJECT
public:
    DisplayPreferencesWidget(QWidget* parent = nullptr, const char* name = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());

    void loadSettings();
    void saveSettings();

    // The colour chooser; tests answer in its place (an invalid colour: cancelled).
    static QColor (*s_chooseColor)(const QColor& initial, QWidget* parent);

public Q_SLOTS:
    virtual void doImageColor();

private:
    void setSwatch(const QColor& colour);
};
