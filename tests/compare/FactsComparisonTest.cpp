// Results compared by the facts that do not depend on the locale, results written in other formats, and
// many results compared with one baseline.
#include "cli/CommandLine.h"
#include "cli/CompareCommand.h"
#include "compare/ResultComparison.h"
#include "compare/TextShape.h"
#include "compare/UtcMoment.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tambrix {
namespace {

// One module of a JSON result; the texts that depend on the locale and the facts apart.
struct JsonModule {
    // The defaults describe one unchanged module, so a case sets just the members it is about and
    // any other difference in the output is an error.
    std::string name = "libz.so.1";
    std::string path = "/usr/lib/libz.so.1";
    // jsonResult writes this text as both fileVersion and productVersion, so one change here is
    // reported twice.
    std::string version = "1:1.2.13.dfsg-1";
    // Written into the JSON as a bare number, without quotes.
    long size = 121280;
    std::string date = "4/27/26";
    std::string time = "8:14 PM";
    // The quotes belong to the value, because jsonResult inserts it as it stands. That lets a case
    // put a bare null here.
    std::string modified = "\"2026-04-27T20:14:32+00:00\"";
    // The check value may differ between two results of the same file written under different
    // locales, so it is kept with the date and time texts.
    std::string check = "6663";
    // Holds its own quotes for the same reason as modified: null means that the content could not
    // be read.
    std::string sha256 = "\"aa\"";
    // When false, the key differsFromPackage is left out of the JSON altogether rather than
    // written as false.
    bool differs = false;
};

// Joins the JSON by hand and escapes nothing, so a value with a quote or a backslash would break
// the document. An empty host leaves the key out, which gives a result that names no host.
std::string jsonResult(const std::vector<JsonModule>& modules, const std::string& host = "") {
    std::string text =
        "{" + (host.empty() ? std::string() : "\"host\": \"" + host + "\", ") + "\"modules\": [";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const JsonModule& m = modules[i];
        // The separator goes before each module but the first, so an empty list still gives a
        // valid empty array.
        text += std::string(i ? ", " : "") + R"({"name": ")" + m.name +
                R"(", "productName": "zlib1g", "path": ")" + m.path + R"(", "fileVersion": ")" + m.version +
                R"(", "productVersion": ")" + m.version + R"(", "fileSize": )" + std::to_string(m.size) +
                R"(, "fileDate": ")" + m.date + R"(", "fileTime": ")" + m.time + R"(", "modified": )" +
                m.modified + R"(, "check": ")" + m.check + R"(", "sha256": )" + m.sha256 +
                (m.differs ? R"(, "differsFromPackage": true)" : "") + "}";
    }
    return text + "]}";
}

// Goes straight to CompareResults, so these tests see the lines of the modules without the check
// for differing formats that CompareSavedResults adds.
std::string lines(const SavedResult& before, const SavedResult& after) {
    return ComparisonText(CompareResults(before, after));
}

TEST(CompareFacts, JsonResultsAreComparedByTheirFactsNotByTheLocalesTexts) {
    const JsonModule c;
    JsonModule german = c, japanese = c;
    german.date = "27.04.2026";
    german.time = "20:14";
    // The check value differs although the file does not. The modules must still count as the
    // same, because their content, moment, size and version agree.
    german.check = "A589";
    // The literal is split because a hex escape takes every hex digit that follows it: \xb4
    // directly before 04 would be read as one longer escape.
    japanese.date = "2026\xe5\xb9\xb4"
                    "04\xe6\x9c\x88"
                    "27\xe6\x97\xa5";
    japanese.time = "\xe5\x8d\x88\xe5\xbe\x8c"
                    "08\xe6\x99\x82"
                    "14\xe5\x88\x86";
    japanese.modified = "\"2026-04-28T05:14:32+09:00\""; // the same moment in another zone
    japanese.check = "0F0F";
    const SavedResult base = ParseSavedResult(jsonResult({c}), "c.json");
    for (const JsonModule& other : {german, japanese}) {
        SCOPED_TRACE(other.date);
        // The base has its date as 4/27/26 and the others write it in their own way, yet the one
        // line expected is the same for both.
        EXPECT_EQ(lines(base, ParseSavedResult(jsonResult({other}), "other.json")),
                  "same         libz.so.1 (/usr/lib/libz.so.1)\n");
    }

    // A change of a fact is a change; the texts that depend on the locale are shown beside it.
    const struct {
        // Each case changes a fresh default module and names the whole line expected against base,
        // so a detail too many fails as surely as a missing one.
        const char* what;
        JsonModule after;
        std::string line;
    } cases[] = {
        {"one byte changed, same size and time",
         [] {
             JsonModule m;
             // Size, moment and check value stay equal, so the hash alone must reveal the change.
             m.sha256 = "\"bb\"";
             return m;
         }(),
         "changed      libz.so.1 (/usr/lib/libz.so.1): content aa -> bb\n"},
        {"another moment",
         [] {
             JsonModule m;
             // The moment is two minutes later. Because this fact changed, the time and check
             // texts are printed beside it, while the equal date text is not.
             m.modified = "\"2026-04-27T20:16:32+00:00\"";
             m.time = "8:16 PM";
             m.check = "1234";
             return m;
         }(),
         "changed      libz.so.1 (/usr/lib/libz.so.1): modified 2026-04-27T20:14:32+00:00 -> "
         "2026-04-27T20:16:32+00:00, time 8:14 PM -> 8:16 PM, check 6663 -> 1234\n"},
        {"a whole version beyond the grid's 20 characters",
         [] {
             JsonModule m;
             // This version has 21 characters, one more than the grid keeps. It must appear uncut
             // in the line, once for each of the two version fields.
             m.version = "2.12.1+dfsg-5+deb12u4";
             return m;
         }(),
         "changed      libz.so.1 (/usr/lib/libz.so.1): version 1:1.2.13.dfsg-1 -> 2.12.1+dfsg-5+deb12u4, "
         "productVersion 1:1.2.13.dfsg-1 -> 2.12.1+dfsg-5+deb12u4\n"},
        {"differs from its package",
         [] {
             JsonModule m;
             // The base has no such key, and its absence is read as shipped.
             m.differs = true;
             return m;
         }(),
         "changed      libz.so.1 (/usr/lib/libz.so.1): package shipped -> modified\n"},
        {"a side that could not read the file compares no content",
         [] {
             JsonModule m;
             // A hash that is null on one side says nothing about the content, so it is skipped
             // instead of being reported as a change to empty.
             m.sha256 = "null";
             return m;
         }(),
         "same         libz.so.1 (/usr/lib/libz.so.1)\n"},
        {"a missing file",
         [] {
             JsonModule m;
             // Unlike a missing hash, a missing moment against a known one is a change. The other
             // side is printed as (empty), and the texts follow because a fact differs.
             m.modified = "null";
             m.date = "???";
             m.time = "???";
             return m;
         }(),
         "changed      libz.so.1 (/usr/lib/libz.so.1): modified 2026-04-27T20:14:32+00:00 -> (empty), "
         "date 4/27/26 -> ???, time 8:14 PM -> ???\n"},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.what);
        EXPECT_EQ(lines(base, ParseSavedResult(jsonResult({c2.after}), "new.json")), c2.line);
    }
}

TEST(CompareFacts, TextsInAnotherFormatAreLeftOutAndSaidOnce) {
    // Tab-separated results hold neither a hash nor a moment, so here the comparison has just the
    // eight texts of these columns to go by.
    const std::string header =
        "Name\tProductname\tFilename\tFileversion\tFilesize\tFiledate\tFiletime\tCheck\r\n";
    const SavedResult english =
        ParseSavedResult(header + "libc.so.6\tlibc6\t/lib/libc.so.6\t2.36\t100\t4/27/26\t8:14 PM\t6663\r\n"
                                  "libz.so.1\tzlib1g\t/lib/libz.so.1\t1.2\t50\t9/20/22\t3:27 PM\tD303\r\n",
                         "c.tsv");
    // Dates, times and check values differ from the English result in both rows, but the one real
    // change is the size of libz, 51 instead of 50.
    const SavedResult german =
        ParseSavedResult(header + "libc.so.6\tlibc6\t/lib/libc.so.6\t2.36\t100\t27.04.2026\t20:14\tA589\r\n"
                                  "libz.so.1\tzlib1g\t/lib/libz.so.1\t1.2\t51\t20.09.2022\t15:27\t0D30\r\n",
                         "de.tsv");
    // CompareSavedResults looks at the two results as a whole and sets the flags that say which
    // columns cannot be compared.
    const Comparison comparison = CompareSavedResults(english, german);
    EXPECT_TRUE(comparison.datesInOtherFormats);
    EXPECT_TRUE(comparison.timesInOtherFormats);
    EXPECT_EQ(ComparisonText(comparison.modules), "same         libc.so.6 (/lib/libc.so.6)\n"
                                                  "changed      libz.so.1 (/lib/libz.so.1): size 50 -> 51\n");
    // The sentence quotes one date from each result as an example. It mentions times as well
    // because both flags are set.
    EXPECT_EQ(
        LeftOutText(comparison, english, german, "c.tsv", "de.tsv"),
        "c.tsv and de.tsv write their dates and times in different formats (4/27/26, 27.04.2026): names, "
        "paths, versions and sizes are compared, not dates, times or check values");

    // The same shape in another order of its fields (04/27/2026 against 27/04/2026) is another format too;
    // a date that really changed in the same format is a change.
    const SavedResult american = ParseSavedResult(
        header + "libc.so.6\tlibc6\t/lib/libc.so.6\t2.36\t100\t04/27/2026\t20:14\t1111\r\n", "us.tsv");
    const SavedResult british = ParseSavedResult(
        header + "libc.so.6\tlibc6\t/lib/libc.so.6\t2.36\t100\t27/04/2026\t20:14\t2222\r\n", "gb.tsv");
    const SavedResult later = ParseSavedResult(
        header + "libc.so.6\tlibc6\t/lib/libc.so.6\t2.36\t100\t04/28/2026\t20:14\t3333\r\n", "later.tsv");
    // Both dates have the shape n/n/N, so the shape alone cannot tell them apart. It is the order
    // of the numbers 4, 27 and 2026 that shows the other format.
    const Comparison reordered = CompareSavedResults(american, british);
    EXPECT_TRUE(reordered.datesInOtherFormats);
    EXPECT_FALSE(reordered.timesInOtherFormats);
    // The check values 1111 and 2222 are left out too, although the times are compared: one
    // differing format is enough to make them incomparable.
    EXPECT_TRUE(ResultsAreSame(reordered.modules));
    EXPECT_EQ(
        LeftOutText(reordered, american, british, "us.tsv", "gb.tsv"),
        "us.tsv and gb.tsv write their dates in different formats (04/27/2026, 27/04/2026): names, paths, "
        "versions and sizes are compared, not dates or check values");
    // From 04/27 to 04/28 the numbers themselves differ, so this is no reordering. The date is
    // compared, and the check value with it.
    const Comparison changed = CompareSavedResults(american, later);
    EXPECT_FALSE(changed.datesInOtherFormats);
    EXPECT_EQ(ComparisonText(changed.modules),
              "changed      libc.so.6 (/lib/libc.so.6): date 04/27/2026 -> 04/28/2026, check 1111 -> 3333\n");
    // Nothing was left out, so there is nothing to say and the text is empty.
    EXPECT_EQ(LeftOutText(changed, american, later, "us.tsv", "later.tsv"), "");
}

TEST(CompareFacts, ShapesAndMomentsOfTexts) {
    // A run of one or two digits becomes n and a run of four becomes N, so a short year and a long
    // one give different shapes, while 4 and 04 give the same.
    EXPECT_EQ(TextShape("4/27/26"), "n/n/n");
    // Spaces at the ends are dropped, and the double space of the next text folds into one.
    EXPECT_EQ(TextShape(" 27.04.2026 "), "n.n.N");
    EXPECT_EQ(TextShape("10:20  PM"), "n:n a");
    // The three bytes of each sign together give one letter a, so the shape does not depend on how
    // many bytes a character takes.
    EXPECT_EQ(TextShape("2026\xe5\xb9\xb4"
                        "04\xe6\x9c\x88"),
              "Nana");
    EXPECT_TRUE(NumbersReordered("27/04/2026", "04/27/2026"));
    EXPECT_FALSE(NumbersReordered("04/27/2026", "4/27/2026")) << "the same numbers in the same order";
    // 28 does not occur in the first date, so this is another day and not another order.
    EXPECT_FALSE(NumbersReordered("04/27/2026", "04/28/2026"));

    // The three texts name the same second. The offset is subtracted from the local time: 01:00
    // less one hour is 0, and 19:00 on the day before plus five hours is 0 too.
    EXPECT_EQ(UtcMoment("1970-01-01T00:00:00+00:00"), 0);
    EXPECT_EQ(UtcMoment("1970-01-01T01:00:00+01:00"), 0);
    EXPECT_EQ(UtcMoment("1969-12-31T19:00:00-05:00"), 0);
    // The day after 29 February 2000 shows that the leap day is counted: 10957 days up to 2000 and
    // 60 more make 11017 days of 86400 seconds.
    EXPECT_EQ(UtcMoment("2000-03-01T00:00:00Z"), 951868800);
    // In turn: empty, no time of day, a thirteenth month, an offset without its colon, and a space
    // in place of the T. Each gives no value rather than a guess.
    for (const char* bad : {"", "2026-04-27", "2026-13-01T00:00:00+00:00", "2026-04-27T20:14:32+0000",
                            "2026-04-27 20:14:32+00:00"})
        EXPECT_EQ(UtcMoment(bad), std::nullopt) << bad;
}

struct CompareRun {
    int status;
    std::string out;
    std::string err;
};

// The first file is the baseline, the second is compared with it, and the rest go to compareMore.
// At least two are needed: at() throws for a shorter list before the range from begin() + 2 is
// formed.
CompareRun compareFiles(const std::vector<std::string>& files, bool changesOnly = false) {
    cli::CommandLine line;
    line.action = cli::CommandLine::Action::Compare;
    line.compareOld = files.at(0);
    line.compareNew = files.at(1);
    line.compareMore.assign(files.begin() + 2, files.end());
    line.changesOnly = changesOnly;
    std::ostringstream out, err;
    const int status = cli::RunCompare(line, out, err);
    return {status, out.str(), err.str()};
}

TEST(CompareMany, EachResultAgainstTheBaselineOnlyTheDifferencesNamed) {
    testing::TempDirectory directory;
    JsonModule zlib, other;
    other.name = "libm.so.6";
    other.path = "/usr/lib/libm.so.6";
    JsonModule changed = zlib;
    changed.sha256 = "\"bb\"";
    const std::string base = directory.write("base.json", jsonResult({other, zlib}, "web1"));
    const std::string same = directory.write("same.json", jsonResult({other, zlib}, "web2"));
    // The results differ from the baseline in one way each, a hash here and a missing module in
    // the next, so a line can be traced to its file.
    const std::string copy = directory.write("copy.json", jsonResult({other, changed}, "web3"));
    const std::string fewer = directory.write("fewer.json", jsonResult({zlib}, "web4"));

    CompareRun run = compareFiles({base, same, copy, fewer});
    EXPECT_EQ(run.status, 1);
    // Each line starts with its file, since several results share the output. The host follows
    // because it is not the baseline's web1. The equal result adds no line, and neither does the
    // equal module libm of the second file.
    EXPECT_EQ(run.out, copy + " (web3): changed      libz.so.1 (/usr/lib/libz.so.1): content aa -> bb\n" +
                           fewer + " (web4): only in OLD  libm.so.6 (/usr/lib/libm.so.6)\n");
    EXPECT_EQ(run.err, "");
    // The same file may be given twice. When no result differs, the output is empty and the status
    // is 0.
    run = compareFiles({base, same, same});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    // Two results with --changes-only: the same lines; hosts that are the same are not named.
    const std::string alike = directory.write("alike.json", jsonResult({other, changed}, "web1"));
    // Both results come from web1, so the file stands without a host, and the equal module libm is
    // not listed.
    run = compareFiles({base, alike}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, alike + ": changed      libz.so.1 (/usr/lib/libz.so.1): content aa -> bb\n");
    run = compareFiles({base, alike});
    EXPECT_EQ(run.out, "same         libm.so.6 (/usr/lib/libm.so.6)\n"
                       "changed      libz.so.1 (/usr/lib/libz.so.1): content aa -> bb\n")
        << "two results without --changes-only print as before";

    // One result that cannot be read: nothing is compared.
    run = compareFiles({base, same, directory.write("bad.json", "{")});
    // One unreadable file makes the whole run end with 2, and the results that could be read print
    // nothing, so no partial output can be taken for a full comparison.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("bad.json: not a saved result"), std::string::npos) << run.err;
}

} // namespace
} // namespace tambrix
