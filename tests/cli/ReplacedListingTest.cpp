// The forms in which --replaced lists the processes on replaced files.
#include "cli/ReplacedListing.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>

namespace tambrix::cli {
namespace {

TEST(ReplacedText, AlignedTabSeparatedAndJson) {
    // The zone is fixed to UTC because the expected texts carry the offset +00:00. The C library
    // keeps the zone it last read, so tzset must run before a time is formatted.
    testing::ScopedEnvironment zone{"TZ", "UTC0"};
    ::tzset();
    // The second use holds an escape character, a two-byte UTF-8 letter and no time, so one row
    // covers all three.
    const std::vector<platform::ReplacedFileUse> uses{
        {812, "/usr/sbin/sshd", "/usr/lib/x86_64-linux-gnu/libssl.so.3", 1777320000},
        {4031, "/usr/bin/pyth\x1b[2Jon3", "/opt/lib\xc3\xa9.so", std::nullopt}};
    // The table shows the escape byte as the four characters \x1b. This makes the second program
    // 23 characters long, and that length sets the column's width.
    EXPECT_EQ(
        ReplacedText(uses, OutputFormat::Table),
        "PID   Program                  File                                   Gone since\n"
        "812   /usr/sbin/sshd           /usr/lib/x86_64-linux-gnu/libssl.so.3  2026-04-27T20:00:00+00:00\n"
        "4031  /usr/bin/pyth\\x1b[2Jon3  /opt/lib\xc3\xa9.so                           ?\n");
    // Here the escape byte stays raw, unlike in the table, while an unknown time is still a
    // question mark.
    EXPECT_EQ(ReplacedText(uses, OutputFormat::Tsv),
              "PID\tProgram\tFile\tGone since\n"
              "812\t/usr/sbin/sshd\t/usr/lib/x86_64-linux-gnu/libssl.so.3\t2026-04-27T20:00:00+00:00\n"
              "4031\t/usr/bin/pyth\x1b[2Jon3\t/opt/lib\xc3\xa9.so\t?\n");
    const nlohmann::json list = nlohmann::json::parse(ReplacedText(uses, OutputFormat::Json));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["pid"], 812);
    EXPECT_EQ(list[0]["goneSince"], "2026-04-27T20:00:00+00:00");
    // JSON writes an unknown time as null, not as the question mark of the text forms.
    EXPECT_TRUE(list[1]["goneSince"].is_null());
    // Without rows the heading remains, and each column shrinks to its own title.
    EXPECT_EQ(ReplacedText({}, OutputFormat::Table), "PID  Program  File  Gone since\n");
    EXPECT_EQ(ReplacedText({}, OutputFormat::Json), "[]\n");
    ::tzset();
}

TEST(ReplacedText, TheOptionTakesOnlyAFormat) {
    CommandLine line = ParseCommandLine({"--replaced"});
    EXPECT_EQ(line.action, CommandLine::Action::Replaced);
    EXPECT_EQ(line.format, OutputFormat::Table);
    EXPECT_EQ(ParseCommandLine({"--replaced", "--format", "json"}).format, OutputFormat::Json);
    // Each list joins --replaced with another option or a bare word, and the parser must throw
    // rather than ignore it.
    for (const std::vector<std::string>& refused :
         std::vector<std::vector<std::string>>{{"--replaced", "--check", "a"},
                                               {"--replaced", "--pid", "1"},
                                               {"--replaced", "--compare", "a", "b"},
                                               {"--replaced", "--world", "w.json"},
                                               {"--replaced", "word"}})
        EXPECT_THROW(ParseCommandLine(refused), CommandLineError) << ::testing::PrintToString(refused);
}

} // namespace
} // namespace tambrix::cli
