#pragma once
// A tool button with the click-white icon; every click reaches buttonClickWhite(), which does
// nothing here.

#include <QToolButton>

class ButtonWidget : public QToolButton
{
    Q_OBJECT
public:
    // The window flags are not used.
    ButtonWidget(QWidget* parent, const char* name, Qt::WindowFlags flags = Qt::WindowFlags());

public Q_SLOTS:
    virtual void buttonClickWhite();
};
