#pragma once
// One widget application per test program, and helpers for the kit's tests.
#include "Globals/Globals.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline QApplication* kitApp()
{
    static int argc = 1;
    static char name[] = "rawlib_kit_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Runs the event loop until `done` holds. There is no time limit: a state that never comes holds
// the test until its own limit ends it, with the case named, and a busy machine only waits longer.
inline bool spinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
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
