// The page models' texts: host texts read as UTF-8, and channel paths compared without being made.
#include <gtest/gtest.h>

#include <string>

#include "tessaly/pages/pagemodels.h"

namespace page_text_test {

using namespace Quorix;

// The cases cover one, two, three and four byte sequences, a text past the short-string size, a
// tab, and a text whose last character takes two bytes, where a conversion that counts characters
// instead of bytes would cut the end.
TEST(PageTextTest, HostTextsReadAsUtf8) {
    const struct {
        const char* utf8;
    } cases[] = {{""}, {"Ch 1"}, {"a longer text than a short string holds"}, {"Grüße"},
                 {"Ch 1 \xe2\x99\xaa"}, {"\xf0\x9f\x8e\xb9 keys"}, {"tab\there"}, {"ends in \xc3\xa9"}};
    for (const auto& text : cases) {
        SCOPED_TRACE(text.utf8);
        EXPECT_EQ(utf8Text(String::fromUTF8(text.utf8)), text.utf8);
    }
    EXPECT_EQ(utf8Text(String()), "");
}

TEST(PageTextTest, AChannelHasTheOnePathItsGroupAndNameMake) {
    ChannelStrip strip;
    strip.group = "channel";
    strip.name = "ch1";
    ASSERT_EQ(strip.path(), "mixer/channel/ch1");
    // Each path that must fail differs from the true one in one respect: ch10 and ch share a
    // beginning with ch1, and channel_ch1 has the right length but no slash. A comparison by
    // prefix or by length alone would let one of them through.
    const struct {
        const char* path;
        bool has;
    } cases[] = {{"mixer/channel/ch1", true},  {"mixer/channel/ch10", false}, {"mixer/channel/ch", false},
                 {"mixer/input/ch1", false},   {"mixer/channelx/ch1", false}, {"mixes/channel/ch1", false},
                 {"mixer/channel_ch1", false}, {"mixer/channel/", false},     {"", false},
                 {"channel/ch1", false}};
    for (const auto& test : cases)
        EXPECT_EQ(strip.hasPath(test.path), test.has) << test.path;

    ChannelStrip other = strip;
    EXPECT_TRUE(strip.samePath(other));
    other.name = "ch2";
    EXPECT_FALSE(strip.samePath(other));
    other.name = "ch1";
    other.group = "main";
    EXPECT_FALSE(strip.samePath(other));
}

}  // namespace page_text_test
