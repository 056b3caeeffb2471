// The one layout that both name-collision dialogs share: a message, a name field and three flat
// buttons (skip, overwrite or combine, change name). The texts are each dialog's own.
#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Holds plain pointers that have no value until setupForm has run. The widgets are children of the
// dialog, which deletes them, so the form has no destructor and its pointers must not be used
// after the dialog is gone.
class Ui_NameCollisionForm {
public:
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QLineEdit* newNameLineEdit;
    QHBoxLayout* horizontalLayout;
    QPushButton* skipButton;
    QPushButton* overwriteButton;  // "combineButton" in the group dialog
    QPushButton* saveAsButton;

    // Run once, before the dialog touches a member. Label, field and button row stack in the order
    // they are added here.
    void setupForm(QDialog* dialog, const char* dialogName, const char* secondButtonName)
    {
        // A name the dialog already carries wins over dialogName.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QLatin1String(dialogName));
        dialog->setAccessibleName(QStringLiteral("dropNameCollisionDialog"));
        dialog->resize(431, 179);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        label->setAccessibleName(QStringLiteral("dropNameCollisionDialog/label"));
        label->setStyleSheet(QStringLiteral("font-size: 13px"));
        label->setWordWrap(true);
        verticalLayout->addWidget(label);
        newNameLineEdit = new QLineEdit(dialog);
        newNameLineEdit->setObjectName(QStringLiteral("newNameLineEdit"));
        newNameLineEdit->setAccessibleName(QStringLiteral("dropNameCollisionDialog/newNameLineEdit"));
        verticalLayout->addWidget(newNameLineEdit);
        // The row must exist before the first button() call, which adds to it. It has no parent
        // until addLayout below hands it to verticalLayout.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        skipButton = button(dialog, "skipButton", "dropNameCollisionDialog/cancelButton");
        overwriteButton = button(dialog, secondButtonName, "dropNameCollisionDialog/overwriteButton");
        saveAsButton = button(dialog, "saveAsButton", "dropNameCollisionDialog/saveAsButton");
        // button() switches autoDefault off, so keyboard focus on another button does not take the
        // default role away and Return still presses this one.
        saveAsButton->setDefault(true);
        verticalLayout->addLayout(horizontalLayout);
    }

private:
    QPushButton* button(QDialog* dialog, const char* name, const char* accessibleName)
    {
        auto* b = new QPushButton(dialog);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(QLatin1String(accessibleName));
        b->setFlat(true);
        b->setAutoDefault(false);
        horizontalLayout->addWidget(b);
        return b;
    }
};
