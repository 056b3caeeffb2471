// Linked into every test program of the library. A blocking wait gives up after the scheduler's
// 5 s, a span chosen for a user's machine; on a loaded test machine a render, an import or a paint
// can take longer to answer, and a wait that gave up would fail the case on speed alone. Under
// test a wait gives up only after the tests' own wait limit (TestWaitLimit.h), well inside the
// time the test command gives a case: a true hang there ends the wait with its timeout error,
// which the case then meets, instead of the case being killed. A test of the timeout itself sets
// its own span and puts this one back.
#include "Tasks/TMMangler.h"
#include "TestWaitLimit.h"

#include <gtest/gtest.h>

namespace {
constexpr int kTestBlockTimeoutMs = int(lmvtest::kWaitLimitMs);

class TestBlockWait : public ::testing::Environment
{
public:
    void SetUp() override { TMMangler::s_blockTimeoutMs.store(kTestBlockTimeoutMs); }
};

const auto* const s_testBlockWait = ::testing::AddGlobalTestEnvironment(new TestBlockWait);
} // namespace
