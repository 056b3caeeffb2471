// Linked into every GoogleTest program. CTest takes a case as skipped when its output holds
// GoogleTest's "[  SKIPPED ]", whatever the exit status, and GoogleTest prints that beside every case
// of a suite whose set-up failed: such a broken suite passed as "not run". This printer says
// "[  FAILED  ]" for those cases and keeps the skip lines out of the summary of a failed run.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using ::testing::TestEventListener;
using ::testing::TestInfo;
using ::testing::TestSuite;
using ::testing::UnitTest;

class FailedSetUpPrinter : public TestEventListener {
public:
    explicit FailedSetUpPrinter(TestEventListener* inner) : m_inner(inner) {}

    void OnTestProgramStart(const UnitTest& u) override { m_inner->OnTestProgramStart(u); }
    void OnTestIterationStart(const UnitTest& u, int i) override { m_inner->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const UnitTest& u) override { m_inner->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const UnitTest& u) override { m_inner->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const TestSuite& s) override { m_inner->OnTestSuiteStart(s); }
    void OnTestStart(const TestInfo& t) override { m_inner->OnTestStart(t); }
    void OnTestPartResult(const ::testing::TestPartResult& r) override { m_inner->OnTestPartResult(r); }
    void OnTestSuiteEnd(const TestSuite& s) override { m_inner->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const UnitTest& u) override { m_inner->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const UnitTest& u) override { m_inner->OnEnvironmentsTearDownEnd(u); }
    void OnTestProgramEnd(const UnitTest& u) override { m_inner->OnTestProgramEnd(u); }

    void OnTestEnd(const TestInfo& t) override
    {
        const TestSuite* suite = UnitTest::GetInstance()->current_test_suite();
        if (t.result()->Skipped() && suite && suite->ad_hoc_test_result().Failed()) {
            std::printf("[  FAILED  ] %s.%s (its suite's set-up failed)\n", t.test_suite_name(), t.name());
            std::fflush(stdout);
            return;
        }
        m_inner->OnTestEnd(t);
    }

    void OnTestIterationEnd(const UnitTest& u, int iteration) override
    {
        if (!u.Failed()) {
            m_inner->OnTestIterationEnd(u, iteration);
            return;
        }
        std::printf("[==========] %d of %d cases ran.\n", u.test_to_run_count(), u.total_test_count());
        for (int i = 0; i < u.total_test_suite_count(); ++i) {
            const TestSuite* s = u.GetTestSuite(i);
            if (s->ad_hoc_test_result().Failed())
                std::printf("[  FAILED  ] %s: its set-up or tear-down failed\n", s->name());
            for (int j = 0; j < s->total_test_count(); ++j) {
                const TestInfo* t = s->GetTestInfo(j);
                if (t->should_run() && t->result()->Failed())
                    std::printf("[  FAILED  ] %s.%s\n", s->name(), t->name());
            }
        }
        std::fflush(stdout);
    }

private:
    std::unique_ptr<TestEventListener> m_inner;
};

const bool g_installed = [] {
    ::testing::TestEventListeners& listeners = UnitTest::GetInstance()->listeners();
    TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    if (printer)
        listeners.Append(new FailedSetUpPrinter(printer));
    return true;
}();

} // namespace
