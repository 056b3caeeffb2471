// The app tests' entry: a GUI application (icons are pixmaps) and configuration, data and
// cache folders of the test's own, so nothing touches the user's presets or settings.
#include "Environment.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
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
    const int result = RUN_ALL_TESTS();
    // Work a test left running ends before the libraries' statics go, as it would in the running
    // application: the pool's tasks finish, their watchers hear it and let go of what they hold
    // (a thumbnail run's platform, whose queue thread may still be inside OpenCV, which aborts at
    // exit once its thread-local storage is gone), and what was left to deleteLater() goes.
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return result;
}
