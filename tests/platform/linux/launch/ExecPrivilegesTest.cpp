/*
 * Writes small files with chosen modes into a temporary folder and compares the answer of
 * ExecGrants for a given user and group with the privilege expected. Nothing is executed: the
 * cases rest on mode bits, owner and content alone.
 */
#include "platform/linux/launch/ExecPrivileges.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tambrix::platform::linuxos {
namespace {

TEST(ExecPrivileges, WhatAnExecWouldGrantFollowsTheKernelsRules) {
    // Judged for a user who owns none of the files (uid and gid 4242); the files belong to whoever runs the
    // test, so that a set-user-ID bit names another user.
    constexpr unsigned user = 4242;
    const testing::TempDirectory directory;
    // Split in two because E is a hex digit: in one literal the escape would run on as \x7fE.
    const std::string program = "\x7f"
                                "ELF and more";
    const struct {
        std::string name;
        std::string content;
        // Octal, with the set-ID bits in front: in 02745 the group digit 4 lacks the execute bit
        // that the 5 in 02755 has.
        mode_t mode;
        unsigned asUser;
        ExecPrivilege expected;
    } cases[] = {
        {"plain", program, 0755, user, ExecPrivilege::None},
        {"set-user-ID", program, 04755, user, ExecPrivilege::SetUserId},
        {"set-user-ID, run by its owner", program, 04755, ::geteuid(), ExecPrivilege::None},
        {"set-group-ID", program, 02755, user, ExecPrivilege::SetGroupId},
        {"set-group-ID without group execute (a locking mark)", program, 02745, user, ExecPrivilege::None},
        {"set-user-ID script", "#!/bin/sh\nid\n", 04755, user, ExecPrivilege::None},
        {"set-user-ID, execute only", program, 04711, user, ExecPrivilege::SetUserId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory.write("file", c.content);
        // Set after the content is written, since chmod ignores the umask and a write can clear
        // set-ID bits.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(ExecGrants(path, c.asUser, c.asUser == user ? user : ::getegid()), c.expected);
        ::unlink(path.c_str());
    }
    EXPECT_EQ(ExecGrants((directory.path() / "missing").string(), user, user), ExecPrivilege::None);
    EXPECT_EQ(ExecGrants(directory.path().string(), user, user), ExecPrivilege::None) << "a folder";
}

} // namespace
} // namespace tambrix::platform::linuxos
