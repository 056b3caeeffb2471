/*
 * Checks how operations stacked in GlobalOperationsManager take turns and how AppStateManager
 * announces its flags. The logged operations append to one shared QStringList, so comparing it
 * with an expected list shows both which callbacks ran and in what order. The manager is handed
 * pointers and finds an operation again by its address, so an operation has to stay alive while it
 * is on the stack. AppStateManager is one shared instance, and what is set on it here stays set
 * afterwards.
 */
#include "AppStateManager.h"
#include "GlobalOperationsManager.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace {
// An operation that writes "<name>.<action>" to a shared log for every callback.
struct Logged {
    // The lambdas copy the name but only the pointer to the log, so the log has to outlive the
    // operation.
    Logged(const QString& name, QStringList* log)
    {
        op.accept = [=] { *log << name + ".accept"; };
        op.cancel = [=] { *log << name + ".cancel"; };
        op.suspend = [=] { *log << name + ".suspend"; };
        op.resume = [=] { *log << name + ".resume"; };
    }
    GlobalOperationsManager::GlobalOperation op;
};
}  // namespace

TEST(GlobalOperationsManager, TopOperationTakesTheKeysAndTheOthersWait)
{
    QStringList log;
    Logged a("A", &log), b("B", &log);
    GlobalOperationsManager manager;
    // With nothing on the stack, all three calls have to return without running a callback.
    manager.accept();
    manager.cancel();
    manager.removeOperation(&a.op);
    EXPECT_TRUE(log.isEmpty());

    manager.addOperation(&a.op);
    EXPECT_TRUE(log.isEmpty());
    manager.addOperation(&b.op);
    manager.accept();
    manager.cancel();
    manager.removeOperation(&b.op);
    manager.accept();
    EXPECT_EQ(log, QStringList({"A.suspend", "B.accept", "B.cancel", "A.resume", "A.accept"}));

    log.clear();
    manager.addOperation(&b.op);
    manager.removeOperation(&a.op);  // under B: nothing is called
    EXPECT_EQ(log, QStringList({"A.suspend"}));
    manager.cancel();
    manager.removeOperation(&b.op);  // the last one: nobody to resume
    manager.accept();
    EXPECT_EQ(log, QStringList({"A.suspend", "B.cancel"}));
    EXPECT_TRUE(manager.operations().isEmpty());
}

TEST(GlobalOperationsManager, CallbacksMayChangeTheStackAndEmptyActionsAreSkipped)
{
    GlobalOperationsManager manager;
    QStringList log;
    Logged inner("inner", &log);
    GlobalOperationsManager::GlobalOperation outer;
    outer.accept = [&] { manager.removeOperation(&outer); };  // accepting ends it
    outer.cancel = [] {};
    // suspend and resume left empty
    manager.addOperation(&outer);
    // Adding inner would suspend outer, and removing it would resume outer; outer has neither
    // callback, so the manager must step over both.
    manager.addOperation(&inner.op);
    manager.removeOperation(&inner.op);
    manager.accept();
    EXPECT_TRUE(manager.operations().isEmpty());
    EXPECT_TRUE(log.isEmpty());
}

TEST(AppStateManager, SettersSignalOnEveryCall)
{
    AppStateManager* state = AppStateManager::instance();
    ASSERT_EQ(state, AppStateManager::instance());
    EXPECT_EQ(state->parent(), nullptr);
    QSignalSpy faces(state, &AppStateManager::faceStateChanged);
    QSignalSpy crop(state, &AppStateManager::cropStateChanged);
    state->setFaceDetectionOn(true);
    state->setFaceDetectionOn(true);
    EXPECT_EQ(faces.count(), 2);
    // Three flags are set in one call but only one signal follows, so the count goes from 2 to 3.
    state->setFaceState(true, false, false);
    EXPECT_TRUE(state->faceSelectionOn());
    EXPECT_FALSE(state->controlPointsOn());
    EXPECT_FALSE(state->faceDetectionOn());
    EXPECT_EQ(faces.count(), 3);
    state->setCropOn(true);
    state->setCropOn(true);
    EXPECT_TRUE(state->cropOn());
    EXPECT_EQ(crop.count(), 2);
    EXPECT_EQ(faces.count(), 3);
}
