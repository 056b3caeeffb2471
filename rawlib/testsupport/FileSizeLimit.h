// A disk that fills up, for tests of savers: the save runs in a child process whose files cannot
// grow past a limit (a write beyond it fails with EFBIG, as on a full disk).
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testsupport {

enum class LimitedSave { Succeeded, Failed, Crashed };

inline LimitedSave saveUnderFileSizeLimit(rlim_t limit, const std::function<bool()>& save)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit l{limit, limit};
        setrlimit(RLIMIT_FSIZE, &l);
        _exit(save() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return LimitedSave::Crashed;
    return WEXITSTATUS(status) == 0 ? LimitedSave::Succeeded : LimitedSave::Failed;
}

}  // namespace testsupport
