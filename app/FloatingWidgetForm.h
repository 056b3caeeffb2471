// The form of the floating strength panel: the overall strength over the look strength.
#pragma once

#include "StrengthWidget.h"

#include <QCoreApplication>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// Lays out two strength controls without margins or gaps, with a stretching spacer under them that
// takes whatever height is left. When the look strength is hidden it takes no room in the layout,
// and the overall strength stays at the top. The pointers are valid only after setupUi, and the
// widget passed to it owns everything created.
class Ui_FloatingWidget {
public:
    QVBoxLayout* verticalLayout;
    StrengthWidget* uberStrength;
    StrengthWidget* looksStrength;
    QSpacerItem* verticalSpacer;

    void setupUi(QWidget* widget)
    {
        if (widget->objectName().isEmpty())
            widget->setObjectName(QStringLiteral("FloatingWidget"));
        widget->resize(312, 88);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        widget->setSizePolicy(policy);
        // Equals the height with both controls showing, so the panel cannot grow beyond them.
        widget->setMaximumHeight(88);
        widget->setAccessibleName(QStringLiteral("floatingWidget"));
        verticalLayout = new QVBoxLayout(widget);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        uberStrength = new StrengthWidget(widget);
        uberStrength->setObjectName(QStringLiteral("uberStrength"));
        uberStrength->setAccessibleName(QStringLiteral("floatingWidget/uberStrength"));
        verticalLayout->addWidget(uberStrength);
        looksStrength = new StrengthWidget(widget);
        looksStrength->setObjectName(QStringLiteral("looksStrength"));
        looksStrength->setAccessibleName(QStringLiteral("floatingWidget/looksStrength"));
        verticalLayout->addWidget(looksStrength);
        // The 65 is a preferred height only: an Expanding spacer may shrink to nothing, so it does
        // not push the controls out of the 88 pixels.
        verticalSpacer = new QSpacerItem(0, 65, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer);
        widget->setWindowTitle(QCoreApplication::translate("FloatingWidget", "Form"));
    }
};
