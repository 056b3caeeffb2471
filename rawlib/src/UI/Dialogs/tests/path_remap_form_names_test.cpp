// The movable paths dialog's form names each of its parts after its member, as a designer form
// does: style rules and the widget tree dump find them by those names.
#include "UI/Dialogs/CatalogPathRemapDialog.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(PathRemapForm, EveryPartIsFoundByItsMembersName)
{
    QDialog dialog;
    Ui_CatalogPathRemapDialog ui;
    ui.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "CatalogPathRemapDialog");
    const struct {
        QObject* part;
        const char* name;
    } parts[] = {
        {ui.verticalLayout_2, "verticalLayout_2"}, {ui.frame, "frame"},
        {ui.verticalLayout, "verticalLayout"},     {ui.m_gridLayout, "m_gridLayout"},
        {ui.m_emptyNote, "m_emptyNote"},           {ui.horizontalLayout, "horizontalLayout"},
        {ui.m_addButton, "m_addButton"},           {ui.m_OKButton, "m_OKButton"},
        {ui.m_cancelButton, "m_cancelButton"},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.part);
        EXPECT_EQ(p.part->objectName(), QString::fromLatin1(p.name));
        EXPECT_EQ(dialog.findChild<QObject*>(QString::fromLatin1(p.name)), p.part);
    }
    // No two widgets of the form share a name, and none is left without one.
    QSet<QString> names;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(names.contains(w->objectName())) << "twice: " << w->objectName().toStdString();
        names.insert(w->objectName());
    }
}

// A dialog given a name keeps it: the form names only a dialog that has none.
TEST(PathRemapForm, ADialogsOwnNameIsKept)
{
    QDialog dialog;
    dialog.setObjectName("movablePaths");
    Ui_CatalogPathRemapDialog ui;
    ui.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "movablePaths");
}

} // namespace

LMV_XDG_SANDBOX_MAIN
