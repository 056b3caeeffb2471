// The raw library held by the standalone program: opened from the library folder with the support
// and cache folders handed over whole as wide texts, and closed with the holder.
#include "AutoDorrinHandle.h"
#include "Environment.h"
#include "FakeDorrin.h"
#include "LmvLibraryNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

TEST(AutoDorrinHandle, OpensTheLibraryWithTheSupportAndCacheFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QString::fromUtf8("bïn lib"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_DORRIN_PATH), bin + QStringLiteral("/" LMV_RAW_LIB_NAME)));
    const QString before = Environment::binDirectory();
    Environment::setBinDirectory(bin);

    // The fake writes a character beyond ASCII as '?'.
    const QString support = QString(bin).replace(QString::fromUtf8("ï"), "?") + QStringLiteral("/supportfiles");
    const QString cache = Environment::rawCacheLocation();
    auto holder = std::make_unique<AutoDorrinHandle>();
    ASSERT_NE(holder->handle(), nullptr);
    // A reference of the test's own, so the log can still be read once the holder closed it.
    void* self = dlopen(QFile::encodeName(bin + QStringLiteral("/" LMV_RAW_LIB_NAME)).constData(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto log = reinterpret_cast<FakeDorrinLogFn>(dlsym(self, FAKE_DORRIN_LOG));
    auto reset = reinterpret_cast<FakeDorrinResetFn>(dlsym(self, FAKE_DORRIN_RESET));
    ASSERT_TRUE(log && reset);
    EXPECT_EQ(QString::fromUtf8(log()).section('\n', 0, 0),
              QStringLiteral("dorrinInitLibraryExW %1 %2 %2 (null)").arg(support, cache));
    reset();
    holder.reset();
    EXPECT_STREQ(log(), "dorrinTerminateLibrary\n");
    dlclose(self);
    Environment::setBinDirectory(before);
}

// The lines the holder logs as it opens the library: where it looks, then whether it got a handle.
// Without the library it holds none, says so, and its end closes nothing.
TEST(AutoDorrinHandle, SaysWhereItLooksAndWhetherTheLibraryOpened)
{
    static QStringList said;
    const QString before = Environment::binDirectory();
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "library present" : "library missing");
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString bin = root.filePath("lib");
        ASSERT_TRUE(QDir().mkpath(bin));
        if (present) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_DORRIN_PATH), bin + QStringLiteral("/" LMV_RAW_LIB_NAME)));
        }
        Environment::setBinDirectory(bin);
        said.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg)
                said << text;
        });
        auto holder = std::make_unique<AutoDorrinHandle>();
        qInstallMessageHandler(previous);
        EXPECT_EQ(holder->handle() != nullptr, present);
        EXPECT_EQ(said, (QStringList{"!(defined(Q_OS_WIN) && defined(_DEBUG))",
                                     "dorrinLibPath= \"" + bin + "/" LMV_RAW_LIB_NAME "\"",
                                     "veltroSupportPath= \"" + bin + "/supportfiles\"",
                                     present ? "VELTRO handle OK" : "VELTRO handle NULL"}));
        holder.reset();
    }
    Environment::setBinDirectory(before);
}

}  // namespace
