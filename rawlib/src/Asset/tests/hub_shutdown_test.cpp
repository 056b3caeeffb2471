// A notification sent while the application object goes (an event still queued at exit whose
// deletion drops the last reference of an asset that reports) must not hang the exit: the
// toolkit deletes the queued events under its own posting lock.
#include "Asset/AssetHub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

// Sends a notification when deleted, as an asset's last reference does.
class SendsWhenDeleted : public QEvent
{
public:
    SendsWhenDeleted() : QEvent(QEvent::User) {}
    ~SendsWhenDeleted() override { AssetHub::instance()->send(new NotifyHeapExhausted); }
};

int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    AssetHub::instance();
    // Never delivered: deleted with the application's queue.
    QCoreApplication::postEvent(&app, new SendsWhenDeleted);
    return 0;
}

} // namespace

TEST(HubShutdown, ANotificationSentWhileTheApplicationGoesLetsItExit)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LMV_HUB_SHUTDOWN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    ASSERT_TRUE(child.waitForStarted(-1));
    const bool ended = child.waitForFinished(-1);
    if (!ended) {
        child.kill();
        child.waitForFinished(-1);
    }
    EXPECT_TRUE(ended) << "the exit hung";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("LMV_HUB_SHUTDOWN_CHILD"))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
