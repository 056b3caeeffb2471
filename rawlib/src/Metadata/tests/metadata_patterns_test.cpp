// The patterns the metadata code matches from any thread: language tags of alternatives, dates and
// the characters file and folder names may not hold, the same from many threads at once as from
// one (this program also runs under the thread sanitizer).
#include "Metadata/BModulator.h"
#include "Metadata/MetadataServices.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

TEST(MetadataPatterns, AnAlternativeLosesOnlyALanguageTag)
{
    const struct {
        const char* value;
        bool bareTagIsEmpty;
        const char* kept;
    } cases[] = {
        {"x-default|Harbour at dusk", false, "Harbour at dusk"},
        {"de-DE|Hafen", false, "Hafen"},
        {"zh-Hant|x", false, "x"},
        {"en|Notes", false, "en|Notes"},                 // no tag: one part only
        {"Notes|more", false, "Notes|more"},
        {"toolongtag-US|x", false, "toolongtag-US|x"}, // nine letters or more are no tag
        {"en-toolongtag|x", false, "en-toolongtag|x"},
        {"en-US-x|x", false, "en-US-x|x"},             // the whole first part must be the tag
        {" en-US|x", false, " en-US|x"},
        {"en-US", false, "en-US"},                      // no bar: kept unless a bare tag is empty
        {"en-US", true, ""},
        {"en-USA1", true, ""},
        {"Harbour", true, "Harbour"},
        {"", true, ""},
        {"x-default|", true, ""},
        {"x-default|a|b", true, "a|b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(withoutLanguageTag(QString::fromUtf8(c.value), c.bareTagIsEmpty), QString::fromUtf8(c.kept));
    }
}

// Every thread takes the answers one thread gives, for each pattern's user.
TEST(MetadataPatterns, ManyThreadsAtOnceGiveTheAnswersOfOne)
{
    const char* dates[] = {"2019-07-04T09:05:01.25+02:00", "Taken 2019-07-04 09:05:01", "2001-01-02 03:04:05Z",
                           "1999-12-31 23:59:59.999"};
    const char* texts[] = {"x-default|Harbour", "en|Notes", "  Trip: 2019/20  ", "a//./b/", "*?<>|\""};
    BModulator one;
    std::vector<QDateTime> wantDates;
    for (const char* d : dates)
        wantDates.push_back(one.toQDateTime(BString(d)));
    std::vector<QString> wantTags, wantFiles, wantFolders;
    for (const char* t : texts) {
        wantTags.push_back(withoutLanguageTag(QString::fromUtf8(t), true));
        wantFiles.push_back(one.quoteForFileName(BString(t)));
        wantFolders.push_back(one.quoteForDirectoryName(BString(t)));
    }
    for (const QDateTime& d : wantDates)
        ASSERT_TRUE(d.isValid());

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&] {
            BModulator m;
            for (int round = 0; round < 300; ++round) {
                for (size_t i = 0; i < sizeof(dates) / sizeof(dates[0]); ++i)
                    if (m.toQDateTime(BString(dates[i])) != wantDates[i])
                        ++wrong;
                for (size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
                    if (withoutLanguageTag(QString::fromUtf8(texts[i]), true) != wantTags[i])
                        ++wrong;
                    if (QString(m.quoteForFileName(BString(texts[i]))) != wantFiles[i])
                        ++wrong;
                    if (QString(m.quoteForDirectoryName(BString(texts[i]))) != wantFolders[i])
                        ++wrong;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
