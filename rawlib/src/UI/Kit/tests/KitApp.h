#pragma once
// One widget application per test program, and helpers for the kit's tests.
#include "Globals/Globals.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "../../../../testsupport/TestWaitLimit.h"
#include <memory>

inline QApplication* kitApp()
{
    static int argc = 1;
    static char name[] = "rawlib_kit_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs the event loop until `done` holds, or fails at the caller's line once the tests' wait
// limit has passed (lmvtest::kWaitLimitMs): a state that never comes is named where it was
// waited for, and a busy machine only waits longer.
inline bool spinUntil(const std::function<bool()>& done, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE())
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    const lmvtest::WaitLimit limit;
    bool gaveUp = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        } else if (limit.over()) {
            gaveUp = true;
            loop.quit();
        }
    });
    poll.start(1);
    loop.exec();
    const bool reached = done();
    if (!reached && gaveUp)
        lmvtest::waitGaveUp(file, line, "the state of this wait");
    return reached;
}

// Gives the process a globals object for one test.
struct ScopedGlobals {
    ScopedGlobals()
    {
        kitApp();
        owned.reset(new Globals);
        globals = owned.get();
    }
    ~ScopedGlobals()
    {
        globals = nullptr;
        owned.reset();
    }
    std::unique_ptr<Globals> owned;
};

// A fresh globals object per test, with the stage's support files.
struct StageSupportGlobalsTest : ::testing::Test {
    void SetUp() override
    {
        owned.reset(new Globals);
        globals = owned.get();
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    }
    void TearDown() override
    {
        globals = nullptr;
        owned.reset();
    }
    std::unique_ptr<Globals> owned;
};

// The same with no stored settings.
struct StageGlobalsTest : StageSupportGlobalsTest {
    void SetUp() override
    {
        StageSupportGlobalsTest::SetUp();
        globals->settings.clear();
    }
};
