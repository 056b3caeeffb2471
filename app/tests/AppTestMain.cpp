// The app tests' entry: a GUI application (icons are pixmaps) and configuration, data and
// cache folders of the test's own, so nothing touches the user's presets or settings.
#include "Environment.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    for (const char* name : {"config", "data", "cache"})
        QDir(root.path()).mkpath(name);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath("cache")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");  // test discovery runs without the test environment
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvalis");
    QCoreApplication::setApplicationName("Lumivant Omnis");
    Environment::setLocale(QStringLiteral("en"));  // the interface language of every test
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
