// The form of the film strip: a thin toggle bar above a row of previous button, thumbnail list
// and next button.
#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Holds plain pointers that are unset until setupUi has run, so nothing may be read from them
// before that. setupUi gives every widget a parent, directly or through the container, so Qt
// deletes them with the window and deleting this object frees none of them.
class Ui_FilmStripWidget {
public:
    QVBoxLayout* verticalLayout;
    QToolButton* filmStripToggle;
    QWidget* filmStripContainer;
    QHBoxLayout* horizontalLayout;
    QPushButton* previousButton;
    QListView* filmStrip;
    QPushButton* nextButton;

    void setupUi(QWidget* widget)
    {
        // A name the caller has already given is kept.
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("FilmStripWidget"));
        // Only a starting size; a surrounding layout overrides it.
        widget->resize(622, 136);
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        widget->setMinimumSize(0, 0);
        widget->setAccessibleName(QStringLiteral("filmStripWidget"));
        verticalLayout = new QVBoxLayout(widget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        filmStripToggle = new QToolButton(widget);
        filmStripToggle->setObjectName(QStringLiteral("filmStripToggle"));
        filmStripToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        filmStripToggle->setMinimumSize(0, 12);
        // 16777215 is Qt's own limit for widget sizes, so the width is unbounded while minimum and
        // maximum together fix the height at 12.
        filmStripToggle->setMaximumSize(16777215, 12);
        filmStripToggle->setAccessibleName(QStringLiteral("filmStripWidget/filmStripToggle"));
        // Without this a click would not change the checked state, and toggled, on which showing
        // and hiding rests, would not be emitted.
        filmStripToggle->setCheckable(true);
        filmStripToggle->setArrowType(Qt::DownArrow);
        verticalLayout->addWidget(filmStripToggle);

        // The buttons and the list share this container so that hiding it collapses the whole row
        // and leaves the toggle bar to bring it back.
        filmStripContainer = new QWidget(widget);
        filmStripContainer->setObjectName(QStringLiteral("filmStripContainer"));
        horizontalLayout = new QHBoxLayout(filmStripContainer);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);

        previousButton = new QPushButton(filmStripContainer);
        previousButton->setObjectName(QStringLiteral("previousButton"));
        previousButton->setFlat(true);
        previousButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        previousButton->setMaximumSize(26, 110);
        previousButton->setAccessibleName(QStringLiteral("filmStripWidget/previousButton"));
        horizontalLayout->addWidget(previousButton);

        filmStrip = new QListView(filmStripContainer);
        filmStrip->setObjectName(QStringLiteral("filmStrip"));
        filmStrip->setEnabled(true);
        filmStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        filmStrip->setMaximumHeight(110);
        // A click on a thumbnail leaves the keyboard focus where it was.
        filmStrip->setFocusPolicy(Qt::NoFocus);
        // The bar is present even when all images fit, so the room left for the tiles does not
        // change with their number.
        filmStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        filmStrip->setAutoScrollMargin(21);
        // Makes the bar's value count items instead of pixels. FilmStripWidget::centerScrollList
        // subtracts half a page from an image index and relies on this unit.
        filmStrip->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        filmStrip->setFlow(QListView::LeftToRight);
        filmStrip->setAccessibleName(QStringLiteral("filmStripWidget/filmStrip"));
        horizontalLayout->addWidget(filmStrip);

        nextButton = new QPushButton(filmStripContainer);
        nextButton->setObjectName(QStringLiteral("nextButton"));
        nextButton->setFlat(true);
        nextButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        // Equal minimum and maximum fix the width at 26, so the layout cannot squeeze the button.
        nextButton->setMinimumSize(26, 0);
        nextButton->setMaximumSize(26, 110);
        nextButton->setAccessibleName(QStringLiteral("filmStripWidget/nextButton"));
        horizontalLayout->addWidget(nextButton);

        verticalLayout->addWidget(filmStripContainer);
        widget->setWindowTitle(QCoreApplication::translate("FilmStripWidget", "Form"));
    }
};
