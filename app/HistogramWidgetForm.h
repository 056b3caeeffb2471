// The form of the histogram panel: a header with the title and the show button above the view,
// with the two clipping boxes at fixed places in the view's top corners.
#pragma once

#include "Histogram.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

// Builds the panel as nested boxes: an outer group, an inner group, and in that the header row
// above the histogram view. setupUi creates the widgets, names them, sets the texts and connects
// the folding. It makes no connection for the clipping boxes and stores no state; HistogramWidget
// does both after setupUi returns. The widgets belong to their Qt parents, so the form deletes
// nothing.
class Ui_HistogramWidget {
public:
    QVBoxLayout* verticalLayout_3;
    QGroupBox* groupBox;
    QVBoxLayout* verticalLayout;
    QGroupBox* histoGroupBox;
    QVBoxLayout* verticalLayout_2;
    QFrame* frame;
    QHBoxLayout* horizontalLayout_2;
    QLabel* label;
    QPushButton* pushButton;
    QToolButton* showButton;
    Histogram* content;
    QCheckBox* checkBoxBlacks;
    QCheckBox* checkBoxWhites;

    void setupUi(QWidget* widget)
    {
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("HistogramWidget"));
        widget->resize(334, 152);
        widget->setMaximumHeight(185);
        widget->setAccessibleName(QStringLiteral("histogramWidget"));
        verticalLayout_3 = new QVBoxLayout(widget);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);

        groupBox = new QGroupBox(widget);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        // The limit fits the parts inside: margins of 6 and 6, then 8 and 8, a header of 20, a gap
        // of 4 and the view's least height of 100 make 152.
        groupBox->setMaximumHeight(152);
        verticalLayout = new QVBoxLayout(groupBox);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(6, 6, 12, 6);

        histoGroupBox = new QGroupBox(groupBox);
        histoGroupBox->setObjectName(QStringLiteral("histoGroupBox"));
        verticalLayout_2 = new QVBoxLayout(histoGroupBox);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(4);
        verticalLayout_2->setContentsMargins(8, 8, 8, 8);

        frame = new QFrame(histoGroupBox);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setFrameShape(QFrame::NoFrame);
        frame->setLineWidth(0);
        horizontalLayout_2 = new QHBoxLayout(frame);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setContentsMargins(0, 0, 8, 0);
        label = new QLabel(frame);
        label->setObjectName(QStringLiteral("label"));
        label->setStyleSheet(QStringLiteral("font-size: 12px;"));
        label->setProperty("isGroup", QVariant(false));
        horizontalLayout_2->addWidget(label);
        pushButton = new QPushButton(frame);
        pushButton->setObjectName(QStringLiteral("pushButton"));
        pushButton->setStyleSheet(QStringLiteral("background:transparent;border:0;"));
        // Takes all the width between the title and the show button, so a click anywhere in that
        // stretch of the header folds the panel.
        pushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        horizontalLayout_2->addWidget(pushButton);
        showButton = new QToolButton(frame);
        showButton->setObjectName(QStringLiteral("showButton"));
        showButton->setCheckable(true);
        // Checked before toggled is connected, so no signal runs; it agrees with the view, which
        // starts visible.
        showButton->setChecked(true);
        showButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
        showButton->setArrowType(Qt::DownArrow);
        showButton->setIconSize(QSize(10, 10));
        showButton->setMaximumHeight(20);
        showButton->setLayoutDirection(Qt::LeftToRight);
        showButton->setStyleSheet(QStringLiteral("text-align: left; border: none;"));
        horizontalLayout_2->addWidget(showButton);
        verticalLayout_2->addWidget(frame);

        content = new Histogram(histoGroupBox);
        content->setObjectName(QStringLiteral("content"));
        // The width must not fall below 256, under which Histogram::paintEvent draws a message
        // instead of the curves; 278 keeps clear of that.
        content->setMinimumSize(278, 100);
        content->setFrameShape(QFrame::NoFrame);
        verticalLayout_2->addWidget(content);

        // The two boxes are children of the view and in no layout. They lie over the curves,
        // disappear with the view when it is folded, and keep these places, given in the view's
        // own coordinates, when it is resized.
        checkBoxBlacks = new QCheckBox(content);
        checkBoxBlacks->setObjectName(QStringLiteral("checkBoxBlacks"));
        checkBoxBlacks->setGeometry(QRect(2, 0, 20, 20));
        checkBoxWhites = new QCheckBox(content);
        checkBoxWhites->setObjectName(QStringLiteral("checkBoxWhites"));
        checkBoxWhites->setGeometry(QRect(263, 0, 20, 20));

        verticalLayout->addWidget(histoGroupBox);
        verticalLayout_3->addWidget(groupBox);

        // Built from the object names, so it has to come after they are set: showButton becomes
        // histogramWidget/showButton.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(pushButton),
                           static_cast<QWidget*>(showButton), static_cast<QWidget*>(content),
                           static_cast<QWidget*>(checkBoxBlacks), static_cast<QWidget*>(checkBoxWhites)})
            w->setAccessibleName(QStringLiteral("histogramWidget/") + w->objectName());

        retranslateUi(widget);
        // The show button alone holds the fold state. A click on the header's push button is
        // passed on as a click on it, so both ways run through the same toggled signal, as does
        // the stored state that HistogramWidget restores.
        QObject::connect(showButton, &QToolButton::toggled, content, &QWidget::setVisible);
        QObject::connect(pushButton, &QPushButton::clicked, showButton, &QToolButton::click);
    }

    // Sets only the title and the two tool tips, so it can run again for another language without
    // touching the boxes or the fold.
    void retranslateUi(QWidget*)
    {
        label->setText(QCoreApplication::translate("HistogramWidget", "HISTOGRAM"));
        checkBoxBlacks->setToolTip(QCoreApplication::translate(
            "HistogramWidget", "<html><head/><body><p>Highlight pure black content in the preview image</p></body></html>"));
        checkBoxWhites->setToolTip(QCoreApplication::translate(
            "HistogramWidget", "<html><head/><body><p>Highlight pure white content in the preview image</p></body></html>"));
    }
};
