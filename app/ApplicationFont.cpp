#include "ApplicationFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

bool useWindowFont()
{
    // The font is compiled in where the build has it; otherwise the system's Open Sans (Debian's
    // fonts-open-sans) is the same face.
    // Added once per font database: a host that makes an application for each call asks again.
    const QString family = QStringLiteral("Open Sans");
    if (!QFontDatabase().families().contains(family) &&
        QFontDatabase::addApplicationFont(QStringLiteral(":/Fonts/OpenSans-Regular.ttf")) < 0)
        return false;
    // Size 12 as the panels' forms were laid out for it: 12 pixels. Taken as 12 points, a
    // 96-dpi screen draws it a third larger and the captions of the tool panels are cut off.
    QFont font = QFontDatabase().font(family, QStringLiteral("normal"), 12);
    font.setPixelSize(12);
    QApplication::setFont(font);
    return true;
}
