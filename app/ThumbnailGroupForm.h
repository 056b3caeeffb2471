// The form of one collapsible group of picture tiles: a two-column grid in a frame.
#pragma once

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

// Builds the inside of a checkable group box: an outer layout with one frame, and in that frame
// the grid that receives the tiles. ThumbnailGroup hides the frame and changes the outer margins
// to fold the group, so the tiles themselves need no handling.
class Ui_ThumbnailGroup {
public:
    QVBoxLayout* verticalLayout;
    QFrame* contentsFrame;
    QGridLayout* gridLayout;

    void setupUi(QGroupBox* group)
    {
        if (group->objectName().isEmpty())
            group->setObjectName(QStringLiteral("ThumbnailGroup"));
        group->resize(400, 300);
        // The Maximum policy stops the group from growing beyond its size hint, so spare height in
        // the view goes to the filler.
        group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
        group->setMinimumSize(0, 0);
        group->setAccessibleName(QStringLiteral("thumbnailGroup"));
        group->setFlat(true);
        // Being checkable gives the box its indicator, which serves as the expand control.
        group->setCheckable(true);
        group->setChecked(true);
        verticalLayout = new QVBoxLayout(group);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 1, 0, 0);
        contentsFrame = new QFrame(group);
        contentsFrame->setObjectName(QStringLiteral("contentsFrame"));
        contentsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
        contentsFrame->setFocusPolicy(Qt::NoFocus);
        contentsFrame->setAccessibleName(QStringLiteral("ThumbnailGroup/contentsFrame"));
        contentsFrame->setFrameShape(QFrame::NoFrame);
        contentsFrame->setFrameShadow(QFrame::Plain);
        contentsFrame->setLineWidth(0);
        gridLayout = new QGridLayout(contentsFrame);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setSpacing(3);
        gridLayout->setContentsMargins(0, 0, 0, 0);
        verticalLayout->addWidget(contentsFrame);
        group->setWindowTitle(QCoreApplication::translate("ThumbnailGroup", "GroupBox"));
        // A placeholder that shows until the owner sets the group's real name.
        group->setTitle(QCoreApplication::translate("ThumbnailGroup", "GroupBox"));
    }
};
