// The form of one picture tile: the picture area over the name and the favourite star.
#pragma once

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// Creates the tile's child widgets and layouts and keeps plain pointers to them. The pointers have
// no value until setupUi has run. The widgets belong to the tile through Qt's parent chain, so
// deleting this object leaves them alive until the tile itself goes.
class Ui_ThumbnailWidget {
public:
    QVBoxLayout* verticalLayout_2;
    QLabel* thumbnailPlaceholder;
    QHBoxLayout* horizontalLayout;
    QLabel* label;
    QPushButton* starButton;

    void setupUi(QWidget* tile)
    {
        // A name given to the tile beforehand is kept, so selectors or lookups that use it still
        // match.
        if (tile->objectName().isEmpty())
            tile->setObjectName(QStringLiteral("ThumbnailWidget"));
        tile->resize(129, 132);
        tile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        tile->setAccessibleName(QStringLiteral("thumbnailWidget"));
        tile->setAutoFillBackground(false);
        verticalLayout_2 = new QVBoxLayout(tile);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(2);
        verticalLayout_2->setContentsMargins(2, 2, 2, 2);
        thumbnailPlaceholder = new QLabel(tile);
        thumbnailPlaceholder->setObjectName(QStringLiteral("thumbnailPlaceholder"));
        thumbnailPlaceholder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Equal minimum and maximum pin the area to 120 x 110. ThumbnailWidget::setThumbnail later
        // replaces the height to suit the picture and relies on the width staying 120.
        thumbnailPlaceholder->setMinimumSize(120, 110);
        thumbnailPlaceholder->setMaximumSize(120, 110);
        thumbnailPlaceholder->setAccessibleName(QStringLiteral("ThumbnailWidget/thumbnailPlaceholder"));
        thumbnailPlaceholder->setAlignment(Qt::AlignCenter);
        verticalLayout_2->addWidget(thumbnailPlaceholder);
        // Built without a parent; addLayout below hands it to the outer layout, which then owns
        // it.
        horizontalLayout = new QHBoxLayout;
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(2);
        // A margin of -1 counts as unset, so Qt supplies its default for these three sides.
        horizontalLayout->setContentsMargins(0, -1, -1, -1);
        label = new QLabel(tile);
        label->setObjectName(QStringLiteral("label"));
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        label->setMinimumSize(82, 16);
        // 16777215 is Qt's largest widget size, meaning no limit: the name takes the width the
        // star leaves, at a fixed height of 16.
        label->setMaximumSize(16777215, 16);
        QFont font = label->font();
        font.setPointSize(10);
        label->setFont(font);
        label->setAccessibleName(QStringLiteral("ThumbnailWidget/label"));
        horizontalLayout->addWidget(label);
        starButton = new QPushButton(tile);
        starButton->setObjectName(QStringLiteral("starButton"));
        starButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        starButton->setMinimumSize(16, 16);
        starButton->setMaximumSize(16, 16);
        starButton->setAccessibleName(QStringLiteral("ThumbnailWidget/starButton"));
        QIcon star;
        // One icon holds both pictures by checked state, so the star changes with the button and
        // no code has to swap it.
        star.addFile(QStringLiteral(":/Style/Images/star-off.svg"), QSize(), QIcon::Normal, QIcon::Off);
        star.addFile(QStringLiteral(":/Style/Images/star-on.svg"), QSize(), QIcon::Normal, QIcon::On);
        starButton->setIcon(star);
        starButton->setIconSize(QSize(12, 12));
        // setStarred and isStarred keep the favourite state in this check state, which a button
        // that is not checkable would refuse.
        starButton->setCheckable(true);
        starButton->setFlat(true);
        horizontalLayout->addWidget(starButton);
        verticalLayout_2->addLayout(horizontalLayout);
        tile->setWindowTitle(QCoreApplication::translate("ThumbnailWidget", "Form"));
    }
};
