// The per-song states of the show's performance page in the settings: keys made of outside
// data (a host's id, a song's title) bounded and kept apart, written as values of one section
// that survive the settings file, and a cap on how many songs are kept (least recent first).
#include <gtest/gtest.h>

#include <string>

#include "native_url.h"
#include "temporary_folder.h"
#include "tessaly/show/showperformance.h"
#include "test_text.h"

using namespace Tessaly;
using Quorix::Test::toUTF8;

namespace {

String storeText(const std::string& text) {
    return String::fromUTF8(text.c_str());
}

Attributes stateOf(int64 page) {
    Attributes state;
    state.setInt("page", page);
    return state;
}

int64 pageOf(ShowStateStore& store, const String& key) {
    Attributes state;
    return store.read(key, state) ? state.getInt("page") : -1;
}

}  // namespace

TEST(ShowStateKey, HostAndSongBoundedAndKeptApart) {
    struct Case {
        const char* what;
        std::string host;
        std::string song;
        std::string key;  // "" when the key is empty; "*" when bounded
    };
    const std::string longTitle(5000, 'x');
    const Case cases[] = {
        {"plain", "host-1", "Song", "host-1/Song"},
        {"no host id", "", "Song", ""},
        {"no title", "host-1", "", ""},
        {"markup and a path in the title stay data", "h", "<a b=\"c\">/../&amp;", "h/<a b=\"c\">/../&amp;"},
        {"a long title", "host-1", longTitle, "*"},
    };
    for (const Case& c : cases) {
        const String key = ShowStateStore::makeKey(storeText(c.host), storeText(c.song));
        if (c.key == "*") {
            EXPECT_EQ(key.length(), ShowStateStore::kMaxKeyLength) << c.what;
            EXPECT_EQ(toUTF8(key).substr(0, 8), "host-1/x") << c.what;
        } else {
            EXPECT_EQ(toUTF8(key), c.key) << c.what;
        }
    }
    // Titles that differ only past the bound get different keys.
    const String a = ShowStateStore::makeKey(storeText("h"), storeText(longTitle + "a"));
    const String b = ShowStateStore::makeKey(storeText("h"), storeText(longTitle + "b"));
    EXPECT_FALSE(a.isIdentical(b));
    EXPECT_EQ(a.length(), ShowStateStore::kMaxKeyLength);
}

TEST(ShowStateStore, KeysAreValuesOfOneSectionAndSurviveTheFile) {
    Quorix::Test::TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const String keys[] = {storeText("h/<Section path=\"x\"/>"), storeText("h/../../etc/passwd"),
                           storeText("h/Caf\xC3\xA9 \xE2\x99\xAD & \"quotes\""), storeText("h/plain")};
    Settings settings;
    ShowStateStore store(settings);
    for (int32 i = 0; i < 4; i++)
        store.write(keys[i], stateOf(i + 1));
    EXPECT_EQ(settings.getSections().count(), 1);
    const Url url = Quorix::Test::nativeUrl(folder.path + "/user.settings");
    ASSERT_TRUE(settings.saveTo(url));

    Settings loaded;
    ASSERT_TRUE(loaded.loadFrom(url));
    EXPECT_EQ(loaded.getSections().count(), 1);
    ShowStateStore again(loaded);
    EXPECT_EQ(again.countStates(), 4);
    for (int32 i = 0; i < 4; i++)
        EXPECT_EQ(pageOf(again, keys[i]), i + 1) << toUTF8(keys[i]);
    EXPECT_EQ(pageOf(again, storeText("h/other")), -1);
    EXPECT_EQ(pageOf(again, String()), -1);
}

TEST(ShowStateStore, AtMostTheCapTheLeastRecentlyUsedGoFirst) {
    Settings settings;
    ShowStateStore store(settings);
    const auto key = [](int32 i) { return String::fromASCII(("host/Song " + std::to_string(i)).c_str()); };
    for (int32 i = 0; i < ShowStateStore::kMaxStates; i++)
        store.write(key(i), stateOf(i));
    store.write(key(0), stateOf(100));  // song 0 used again: now the most recent
    for (int32 i = ShowStateStore::kMaxStates; i < ShowStateStore::kMaxStates + 5; i++)
        store.write(key(i), stateOf(i));
    EXPECT_EQ(store.countStates(), ShowStateStore::kMaxStates);
    EXPECT_EQ(pageOf(store, key(0)), 100);
    for (int32 i = 1; i <= 5; i++)
        EXPECT_EQ(pageOf(store, key(i)), -1) << "song " << i << " was least recent";
    EXPECT_EQ(pageOf(store, key(6)), 6);
    EXPECT_EQ(pageOf(store, key(ShowStateStore::kMaxStates + 4)), ShowStateStore::kMaxStates + 4);
}
