// The form of the about box: version top left, the product icon, title and motto centred, and
// at the bottom the face layer's credit beside the two companion-program buttons. The small grey
// texts are grey 110, 5.1:1 on the white ground (the lighter greys read at 1.3:1 to 2.1:1).
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Builds the about box's contents in code. setupUi creates the widgets as children of the dialog,
// stacks them in one vertical layout, fills in the default texts through retranslateUi and
// connects the dialog's slots by name. The pointers hold nothing usable until setupUi has run, so
// it comes before any other use of the form. They own nothing: the dialog deletes the widgets and
// the layouts delete their items, so deleting the form object leaves the box intact.
class Ui_AboutDialog {
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* topRow;
    QLabel* labelVersion;
    QSpacerItem* verticalSpacerTop;
    QLabel* label_3;
    QLabel* labelTitle;
    QLabel* label_4;
    QSpacerItem* verticalSpacerBottom;
    QGridLayout* gridLayout;
    QLabel* label;
    QLabel* label_2;
    QPushButton* hwlButton1;
    QPushButton* hwlButton2;

    void setupUi(QDialog* dialog)
    {
        // A name the dialog already carries is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("AboutDialog"));
        dialog->resize(700, 500);
        dialog->setWindowIcon(QIcon(QStringLiteral(":/images/lmv-icon.png")));
        dialog->setStyleSheet(QStringLiteral("background:white;"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        // Created without a parent; addLayout below hands it to verticalLayout, and its trailing
        // stretch takes the free width so that the version stays at the left.
        topRow = new QHBoxLayout();
        labelVersion = make<QLabel>(dialog, "labelVersion");
        labelVersion->setStyleSheet(QStringLiteral("font-size: 14px;\ncolor:rgba(110,110,110,255);\n"));
        topRow->addWidget(labelVersion);
        topRow->addStretch();
        verticalLayout->addLayout(topRow);
        // This spacer and verticalSpacerBottom both expand, so they share the spare height and
        // keep the middle block centred. The layout owns the item: whoever takes it out with
        // removeItem must delete it, as the first AboutDialog constructor does.
        verticalSpacerTop = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacerTop);

        label_3 = make<QLabel>(dialog, "label_3");
        label_3->setPixmap(QPixmap(QStringLiteral(":/images/lmv-icon.png")));
        label_3->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(label_3);
        labelTitle = make<QLabel>(dialog, "labelTitle");
        labelTitle->setStyleSheet(QStringLiteral("font-size: 36px;\ncolor:rgba(34,89,143,255);"));
        labelTitle->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(labelTitle);
        label_4 = make<QLabel>(dialog, "label_4");
        label_4->setStyleSheet(QStringLiteral("font-size: 20px;\ncolor:rgba(34,89,143,255);"));
        label_4->setAlignment(Qt::AlignCenter);
        // Lets the long motto break into lines rather than force the box wider.
        label_4->setWordWrap(true);
        verticalLayout->addWidget(label_4);
        verticalSpacerBottom = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacerBottom);

        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(0);
        gridLayout->setVerticalSpacing(4);
        label = make<QLabel>(dialog, "label");
        label->setStyleSheet(QStringLiteral("font-size: 12px;\ncolor:rgba(110,110,110,255);"));
        gridLayout->addWidget(label, 0, 0);
        label_2 = make<QLabel>(dialog, "label_2");
        label_2->setPixmap(QPixmap(QStringLiteral(":/images/face-layer-credit.png")));
        gridLayout->addWidget(label_2, 1, 0);
        hwlButton1 = make<QPushButton>(dialog, "hwlButton1");
        hwlButton1->setFlat(true);
        hwlButton1->setStyleSheet(QStringLiteral("QPushButton{font-size: 12px;\ncolor:rgba(110,110,110,255);\n"
                                                 "text-align:right;\nborder:0px;\npadding: 2px;\nmargin-right: "
                                                 "6px;}\nQPushButton:hover {color: blue;}"));
        gridLayout->addWidget(hwlButton1, 1, 1);
        hwlButton2 = make<QPushButton>(dialog, "hwlButton2");
        hwlButton2->setFlat(true);
        hwlButton2->setIcon(QIcon(QStringLiteral(":/images/HWL.png")));
        hwlButton2->setMaximumSize(20, 24);
        hwlButton2->setStyleSheet(
            QStringLiteral("QPushButton {border: 1px solid white}\nQPushButton:hover {border: 1px solid blue}"));
        gridLayout->addWidget(hwlButton2, 1, 2);
        verticalLayout->addLayout(gridLayout);

        // The texts need the labels to exist, so this follows their creation. Texts set by a
        // caller after setupUi replace these defaults.
        retranslateUi(dialog);
        // Finds slots such as on_hwlButton1_clicked by the object names that make() gave, so it
        // must run after the widgets are made. Renaming a button's object without its slot breaks
        // the click silently at compile time.
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "About Lumivant Omnis"));
        labelVersion->setText(QStringLiteral("Version 1.1.1"));
        labelTitle->setText(QCoreApplication::translate("AboutDialog", "Lumivant Omnis"));
        label_4->setText(QCoreApplication::translate(
            "AboutDialog", "Lumivant: spend less time editing and more time doing what you love - taking amazing photos."));
        label->setText(QCoreApplication::translate("AboutDialog", "Beautify & Red-Eye powered by"));
        hwlButton1->setText(QCoreApplication::translate("AboutDialog", "Open Hubwell"));
    }

private:
    // Creates a child of the dialog and names it twice: the object name serves the slot lookup,
    // the accessible name is prefixed, as in "AboutDialog/hwlButton1". Names must be Latin-1.
    template <class W>
    static W* make(QDialog* dialog, const char* name)
    {
        auto* w = new W(dialog);
        w->setObjectName(QLatin1String(name));
        w->setAccessibleName(QStringLiteral("AboutDialog/") + QLatin1String(name));
        return w;
    }
};
