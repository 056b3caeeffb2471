// The form of the histogram view: an empty styled frame.
#pragma once

#include <QCoreApplication>
#include <QFrame>

// Gives the frame its look, accessible name and starting size of 400 by 300; it creates no child
// widgets, and an object name already set is kept.
class Ui_Histogram {
public:
    void setupUi(QFrame* frame)
    {
        if (frame->objectName().isEmpty())
            frame->setObjectName(QStringLiteral("Histogram"));
        frame->resize(400, 300);
        frame->setAccessibleName(QStringLiteral("histogram"));
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        frame->setWindowTitle(QCoreApplication::translate("Histogram", "Frame"));
    }
};
