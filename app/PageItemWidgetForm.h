// The form of a page grid cell: the image area above a row of five small quick-correction buttons.
#pragma once

#include "ImageArea.h"
#include "ModifierButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

// Holds plain pointers that are unset until setupUi has run, so nothing may use them earlier. The
// cell owns the widgets and layouts through Qt's parent chain; deleting this object destroys none
// of them.
class Ui_PageItemWidget {
public:
    QVBoxLayout* verticalLayout;
    ImageArea* imageArea;
    QWidget* quickCorrectButtons;
    QHBoxLayout* horizontalLayout;
    ModifierButton* strengthButton;
    ModifierButton* exposureButton;
    ModifierButton* redChannelButton;
    ModifierButton* greenChannelButton;
    ModifierButton* blueChannelButton;

    void setupUi(QWidget* cell)
    {
        // A name given to the cell beforehand is kept.
        if (cell->objectName().isEmpty())
            cell->setObjectName(QStringLiteral("PageItemWidget"));
        cell->resize(528, 62);
        cell->setAccessibleName(QStringLiteral("pageItemWidget"));
        verticalLayout = new QVBoxLayout(cell);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(1, 1, 1, 1);
        imageArea = new ImageArea(cell);
        imageArea->setObjectName(QStringLiteral("imageArea"));
        // The image area takes the spare room in both directions, which leaves the button row at
        // its own height.
        imageArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        verticalLayout->addWidget(imageArea);
        // The buttons sit in a widget of their own so that the whole row can be hidden, or keep
        // its space, in one call.
        quickCorrectButtons = new QWidget(cell);
        quickCorrectButtons->setObjectName(QStringLiteral("quickCorrectButtons"));
        quickCorrectButtons->setAutoFillBackground(false);
        horizontalLayout = new QHBoxLayout(quickCorrectButtons);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(1);
        horizontalLayout->setSizeConstraint(QLayout::SetMinimumSize);
        // Two pixels above and four below the buttons: with their minimum height of 20 the row
        // needs at least 26.
        horizontalLayout->setContentsMargins(0, 2, 0, 4);
        // This stretch and the one after the last button keep the buttons centred when the cell is
        // wider than they need.
        horizontalLayout->addStretch();
        strengthButton = button("strengthButton", cell);
        strengthButton->setMinimumSize(46, 20);
        exposureButton = button("exposureButton", cell);
        exposureButton->setMinimumSize(46, 20);
        redChannelButton = button("redChannelButton", cell);
        greenChannelButton = button("greenChannelButton", cell);
        blueChannelButton = button("blueChannelButton", cell);
        for (ModifierButton* b : {redChannelButton, greenChannelButton, blueChannelButton}) {
            // The channel buttons stay at 36 pixels whatever their number, while the strength and
            // exposure buttons start at 46 and may grow with their text.
            b->setFixedWidth(36);
            b->setMinimumHeight(20);
        }
        for (ModifierButton* b : {strengthButton, exposureButton, redChannelButton, greenChannelButton,
                                  blueChannelButton})
            horizontalLayout->addWidget(b);
        horizontalLayout->addStretch();
        verticalLayout->addWidget(quickCorrectButtons);
        // Builds each accessible name from the object name, as in "pageItemWidget/strengthButton",
        // so it must run after the names are set. The list type is spelled out because the
        // pointers have different classes and could not be deduced as one.
        for (QWidget* w : std::initializer_list<QWidget*>{imageArea, quickCorrectButtons, strengthButton,
                                                         exposureButton, redChannelButton, greenChannelButton,
                                                         blueChannelButton})
            w->setAccessibleName(QStringLiteral("pageItemWidget/") + w->objectName());
        retranslateUi(cell);
        // Looks up children by object name, so it comes after every child has been created and
        // named.
        QMetaObject::connectSlotsByName(cell);
    }

    void retranslateUi(QWidget*)
    {
        // The translation context is the fixed text "PageItemWidget", so entries in the
        // translation files must be filed under that name.
        auto tr = [](const char* text) { return QCoreApplication::translate("PageItemWidget", text); };
        strengthButton->setText(tr("S: 0"));
        exposureButton->setText(tr("E: 0"));
        redChannelButton->setText(QStringLiteral("0"));
        greenChannelButton->setText(QStringLiteral("0"));
        blueChannelButton->setText(QStringLiteral("0"));
    }

private:
    ModifierButton* button(const char* name, QWidget* cell)
    {
        // The parent is the button row, which therefore has to exist before the first call; the
        // cell only supplies the font to start from.
        auto* b = new ModifierButton(quickCorrectButtons);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        QFont font = cell->font();
        font.setPointSize(12);
        b->setFont(font);
        return b;
    }
};
