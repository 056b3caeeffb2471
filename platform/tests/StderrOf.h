// What a piece of code writes to the standard error, for tests of the lines a program tells.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// What the calls of `body` wrote to the standard error.
template <typename Body>
std::string stderrOf(Body body)
{
    char name[] = "/tmp/lmv-stderr-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fd, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, size_t(n));
    close(fd);
    unlink(name);
    return text;
}
