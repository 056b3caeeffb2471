/*
 * Loads images from the compiled-in resources on first call.
 */
#include "UI/Kit/IconUtilities.h"

const QIcon& IconUtilities::taskBarIcon()
{
    static const QIcon icon(QStringLiteral(":/images/KestravonPro.icns"));
    return icon;
}

const QIcon& IconUtilities::applicationIcon()
{
    static const QIcon icon(QStringLiteral(":/images/KestravonPro.ico"));
    return icon;
}

const QPixmap& IconUtilities::applicationPixmap()
{
    // QPixmap needs a running QGuiApplication, so it must not be made during static
    // initialisation.
    static const QPixmap pixmap(QStringLiteral(":/images/KestravonPro_48.png"));
    return pixmap;
}
