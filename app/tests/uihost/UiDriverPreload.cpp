// Plays the user in a program that does not know of it (the photo-editor host): preloaded, it
// registers the driver when loaded; LMV_UI_DRIVER says what the user does in the correction
// window (apply, cancel, escape or close) and LMV_UI_DRIVER_CAPTURE where its picture goes.
#include "UiDriver.h"

#include <QKeyEvent>
#include <QTest>

namespace {

bool ready(QWidget* w)
{
    auto* apply = w->findChild<QPushButton*>(QStringLiteral("applyButton"));
    return apply && apply->isEnabled();
}

__attribute__((constructor)) void registerDriver()
{
    const QByteArray action = qgetenv("LMV_UI_DRIVER");
    if (action.isEmpty())
        return;
    uidriver::Script& s = uidriver::script();
    s.window = QStringLiteral("MainWindow");
    s.ready = ready;
    s.capture = qEnvironmentVariable("LMV_UI_DRIVER_CAPTURE");
    s.act = [action](QWidget* w) {
        if (action == "apply")
            uidriver::click(w, "applyButton");
        else if (action == "cancel")
            uidriver::click(w, "cancelButton");
        else if (action == "escape")
            QTest::keyClick(w, Qt::Key_Escape);
        else
            w->close();
    };
    uidriver::install();
}

}  // namespace
