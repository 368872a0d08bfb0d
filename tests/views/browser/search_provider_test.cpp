// Search providers: wildcard patterns, the folder walker on a real tree (links, folders it may
// not read), the file walk searcher and the multi-provider.
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/searchprovider.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace search_provider_test {

// Needed because some patterns and names hold letters beyond ASCII, such as "é" and "ß".
String utf8Text(const char* utf8) {
    return String::fromUTF8(utf8);
}

// Gives an empty string when toPosixPath answers false, so a failed conversion shows up as a wrong
// path in a comparison.
std::string posixPath(const IUrl& url) {
    char buffer[4096];
    return url.toPosixPath(buffer, int32(sizeof(buffer))) ? std::string(buffer) : std::string();
}

// Collects results on the calling thread, without a lock. paths and folders grow together, so the
// same index in both describes one result.
class CollectingSink : public Unknown, public ISearchResultSink {
public:
    std::vector<std::string> paths;
    std::vector<bool> folders;
    void addResult(IUnknown* result) override {
        // A result that offers no IUrl is dropped, which keeps the two vectors the same length.
        if (auto url = queryBorrowed<IUrl>(result)) {
            paths.push_back(posixPath(*url));
            folders.push_back(url->getType() == IUrl::kFolder);
        }
    }
    // Goes through addResult, so a searcher may report singly or in batches and the record looks
    // the same.
    void addResults(const std::vector<AutoPtr<IUnknown>>& results) override {
        for (const auto& result : results)
            addResult(result.get());
    }
    void setPaginationNeeded(bool) override {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
};

tresult CollectingSink::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISearchResultSink)
    return Unknown::queryInterface(iid, object);
}

class FlagProgress : public Unknown, public ISearchProgress {
public:
    bool canceled = false;
    int32 asked = 0;
    // A negative value turns the counting off. With 10, the first ten questions are answered false
    // and the eleventh true, since asked is raised before it is compared.
    int32 cancelAfter = -1;  // answers true from that many questions on
    bool isCanceled() override {
        asked++;
        return canceled || (cancelAfter >= 0 && asked > cancelAfter);
    }
    QUORIX_UNKNOWN_FORWARD(Unknown)
};

tresult FlagProgress::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISearchProgress)
    return Unknown::queryInterface(iid, object);
}

// The temporary stream is closed at the end of the statement, so the file is complete on disk when
// touch returns.
void touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

// root/
//   bank0 .. bank9/ each with 1000 files "kick_N.wav" (N%10==0) or "snare_N.wav"; bank3/deep/a/b
//   locked/   unreadable, holding "kick_secret.wav"
//   loop -> .          (a link to a folder: never followed)
//   kick_link.wav -> bank0/kick_0.wav   (a link is an entry of its own)
class WalkerTree : public ::testing::Test {
protected:
    // Built once for the whole suite because it writes over 10,000 files. The tests share the tree
    // and must leave it unchanged.
    static void SetUpTestSuite() {
        folder = new TemporaryFolder("quorix-search");
        root = folder->path;
        for (int bank = 0; bank < 10; bank++) {
            const auto dir = std::filesystem::path(root) / ("bank" + std::to_string(bank));
            std::filesystem::create_directories(dir);
            // Numbers run on across the banks: bank3 holds 3000 to 3999. Every tenth is a kick,
            // which gives 100 per bank and 1000 in total.
            for (int i = 0; i < 1000; i++)
                touch(dir / ((i % 10 == 0 ? "kick_" : "snare_") + std::to_string(bank * 1000 + i) + ".wav"));
        }
        std::filesystem::create_directories(std::filesystem::path(root) / "bank3/deep/a/b");
        // The capital K matters: the walker test compares "kick" by exact bytes and does not count
        // this file, while the search for "deep" ignores case and finds it.
        touch(std::filesystem::path(root) / "bank3/deep/a/b/Kick-Deep.wav");
        std::filesystem::create_directories(std::filesystem::path(root) / "locked");
        touch(std::filesystem::path(root) / "locked/kick_secret.wav");
        // The link leads back to the root, so a walker that followed it would meet the same tree
        // again and count its files more than once.
        std::filesystem::create_directory_symlink(".", std::filesystem::path(root) / "loop");
        std::filesystem::create_symlink("bank0/kick_0.wav", std::filesystem::path(root) / "kick_link.wav");
        // Readable for anyone but "locked".
        for (auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (!entry.is_symlink())
                std::filesystem::permissions(entry.path(), entry.is_directory() ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
        // The iterator visits what lies below the root but not the root itself, so it gets its
        // mode here. Explicit modes make the tree independent of the umask, which matters to the
        // child that runs as another user.
        std::filesystem::permissions(root, std::filesystem::perms(0755));
        // Done last, since the loop above has to enter "locked" to set the mode of the file inside
        // it.
        std::filesystem::permissions(std::filesystem::path(root) / "locked", std::filesystem::perms::none);
    }
    static void TearDownTestSuite() {
        // An ordinary user cannot list a folder without permission bits, so they are restored
        // before the temporary folder is deleted.
        std::filesystem::permissions(std::filesystem::path(root) / "locked", std::filesystem::perms(0755));
        delete folder;
        folder = nullptr;
    }

    // A pointer, so that the folder is made in SetUpTestSuite and not during static
    // initialisation.
    static TemporaryFolder* folder;
    static std::string root;
};

TemporaryFolder* WalkerTree::folder = nullptr;
std::string WalkerTree::root;

}  // namespace search_provider_test

using namespace search_provider_test;

TEST(WildcardPattern, MatchesNamesAsWildcardsOnly) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"kic", "Kick.wav", true},         // plain: held anywhere, case ignored
        {"KICK", "big kick.wav", true},
        {"kick", "snare.wav", false},
        {"*.wav", "kick.wav", true},       // wildcard: anchored at the end
        {"*.wav", "kick.wav.bak", false},
        {"kick*", "my kick 2.wav", true},  // begins anywhere
        {"k*k", "kick", true},
        {"k*k", "kicks", false},
        {"a.c", "abc", false},             // no regular expression: "." is a dot
        {"a.c", "a.c", true},
        {"(a|b)", "a", false},
        {"(a|b)", "x(a|b)y", true},
        {"[ab]", "a", false},
        {"a{2}", "aa", false},
        {"a{2}", "a{2}", true},
        {"x**y", "xy", true},
        {"drum-kit", "drumkit.wav", true},  // hyphens left out of both
        {"drumkit", "drum-kit.wav", true},
        {"é", "CAFÉ.wav", true},             // case beyond ASCII
        {"*ß", "Straß", true},
    };
    for (const Case& c : cases) {
        // Only hyphens are set to be ignored; case is ignored as well because kCaseSensitive is
        // not given, as the check after the loop shows from the other side.
        WildcardPattern pattern(utf8Text(c.pattern), WildcardPattern::kIgnoreHyphens);
        EXPECT_EQ(pattern.matches(utf8Text(c.name)), c.matches) << c.pattern << " / " << c.name;
        // The overload for raw UTF-8 bytes has to agree with the one for String in every case of
        // the table.
        EXPECT_EQ(pattern.matches(c.name, std::strlen(c.name)), c.matches) << c.pattern << " / " << c.name << " (UTF-8)";
    }
    EXPECT_FALSE(WildcardPattern(utf8Text("Kick"), WildcardPattern::kCaseSensitive).matches(utf8Text("kick")));
}

TEST(WildcardPattern, ManyStarsTakeLinearTime) {
    // A backtracking matcher would take exponential time here.
    std::string name(20000, 'a');
    // The name holds no "b", so the match must fail, and a backtracking matcher would first try
    // the ways of spreading the letters over the stars.
    WildcardPattern pattern(utf8Text("*a*a*a*a*a*a*a*a*a*a*a*a*b"), 0);
    EXPECT_FALSE(pattern.matches(name.data(), name.size()));
}

TEST_F(WalkerTree, WalksEveryEntryFollowsNoLinksAndSkipsUnreadableFolders) {
    // As a user who may not read "locked" (root reads everything: a child drops to nobody).
    int pipeEnds[2];
    // The child sends its counts back as text through this pipe, because a failed expectation in a
    // forked process would not be seen by the parent's test run.
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        // Groups go first and the user last: once the user id is dropped, the process may no
        // longer change its groups. Exit code 3 makes the parent's status check fail instead of
        // letting the walk run as root.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(3);
        long entries = 0, kicks = 0, skipped = 0, lockedErrors = 0;
        FolderWalkHooks hooks;
        hooks.visit = [&](const WalkEntry& entry) {
            entries++;
            // A case-sensitive comparison of the first four bytes, so "Kick-Deep.wav" counts as an
            // entry but not as a kick.
            if (std::strncmp(entry.name, "kick", 4) == 0)
                kicks++;
            return true;
        };
        hooks.skipped = [&](const std::string& path, int error) {
            skipped++;
            // "/locked" is 7 characters long; the length test keeps size() - 7 from wrapping
            // around on a shorter path.
            if (path.size() > 7 && path.compare(path.size() - 7, 7, "/locked") == 0 && error == EACCES)
                lockedErrors++;
        };
        const bool walked = walkFolderTree(root, hooks);
        char report[128];
        const int length = std::snprintf(report, sizeof(report), "%d %ld %ld %ld %ld", walked ? 1 : 0, entries,
                                         kicks, skipped, lockedErrors);
        (void)!::write(pipeEnds[1], report, size_t(length));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char report[128] = {};
    size_t got = 0;
    // Reads until the pipe reports its end, which comes only because the parent has closed its own
    // write end too. One byte is held back, so the zeroed buffer stays terminated for sscanf.
    for (ssize_t n; (n = ::read(pipeEnds[0], report + got, sizeof(report) - 1 - got)) > 0;)
        got += size_t(n);
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before parsing: a child that could not drop its rights has written no report.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    int walked = 0;
    long entries = 0, kicks = 0, skipped = 0, lockedErrors = 0;
    ASSERT_EQ(std::sscanf(report, "%d %ld %ld %ld %ld", &walked, &entries, &kicks, &skipped, &lockedErrors), 5);
    // The sum below comes to 10,017. "locked" and "loop" are counted as entries themselves, though
    // nothing behind them is.
    EXPECT_EQ(walked, 1);
    // 10 banks, 10,000 files, deep/a/b and its file, locked, loop, kick_link.wav
    EXPECT_EQ(entries, 10 + 10000 + 3 + 1 + 1 + 1 + 1);
    EXPECT_EQ(kicks, 1000 + 1);  // kick_link.wav; not the secret, not through the loop
    // Only "locked" is reported as skipped; leaving a link unfollowed does not count as skipping.
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(lockedErrors, 1);
}

TEST_F(WalkerTree, SearcherReportsMatchesAndSkipsFoldersItCannotOpen) {
    auto description = SearchDescription::create(nativeUrl(root, IUrl::kFolder), utf8Text("deep"), WildcardPattern::kIgnoreHyphens);
    FileWalkSearcher searcher(*description);
    // An error the walker is handed: bank3 cannot be opened, as a folder without permission.
    searcher.setFolderOpener([](int parent, const char* name) {
        if (std::strcmp(name, "bank3") == 0) {
            errno = EACCES;
            return -1;
        }
        return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    auto sink = adopt(new CollectingSink);
    EXPECT_EQ(searcher.find(*sink, nullptr), kResultOk);
    // Both names that contain "deep" lie under bank3, so nothing is left to find, yet an unopened
    // folder does not make the search fail.
    EXPECT_TRUE(sink->paths.empty());
    EXPECT_EQ(searcher.countSkipped(), ::geteuid() == 0 ? 1 : 2);  // bank3, and locked unless root

    FileWalkSearcher plain(*description);
    auto found = adopt(new CollectingSink);
    EXPECT_EQ(plain.find(*found, nullptr), kResultOk);
    // The pattern is held against the entry's own name, not its path: "a" and "b" lie below "deep"
    // but are not reported.
    ASSERT_EQ(found->paths.size(), 2u);
    // Compared as a set, so the test does not depend on the order of the walk.
    std::set<std::string> paths(found->paths.begin(), found->paths.end());
    EXPECT_TRUE(paths.count(root + "/bank3/deep"));
    EXPECT_TRUE(paths.count(root + "/bank3/deep/a/b/Kick-Deep.wav"));
    // Only "deep" itself may be marked as a folder; the file below it may not.
    for (size_t i = 0; i < found->paths.size(); i++)
        EXPECT_EQ(found->folders[i], found->paths[i] == root + "/bank3/deep");
}

TEST_F(WalkerTree, SearcherStopsWhenCanceled) {
    auto description = SearchDescription::create(nativeUrl(root, IUrl::kFolder), utf8Text("kick"), 0);
    FileWalkSearcher searcher(*description);
    auto sink = adopt(new CollectingSink);
    auto progress = adopt(new FlagProgress);
    progress->cancelAfter = 10;
    EXPECT_EQ(searcher.find(*sink, progress.get()), kAborted);
    // Over a thousand names match, so fewer than 100 shows an early stop. The bound is loose
    // because it does not fix how often the searcher asks.
    EXPECT_LT(sink->paths.size(), 100u);
}

TEST(SearchProviders, MultiProviderAndItsSearcher) {
    // Empty: a searcher that finds nothing and answers 1.
    auto empty = adopt(new MultiSearchProvider);
    // The description names no location, so the path found further down has to come from the child
    // provider's own start point.
    auto description = SearchDescription::create(Url(), utf8Text("kick"), 0);
    auto searcher = adopt(empty->createSearcher(*description));
    ASSERT_TRUE(searcher);
    auto sink = adopt(new CollectingSink);
    // kResultFalse sets "nobody to ask" apart from a search that ran, which answers kResultOk even
    // when it finds nothing.
    EXPECT_EQ(searcher->find(*sink, nullptr), kResultFalse);

    // Canceled before the first child: E_ABORT, the child is not asked.
    TemporaryFolder folder;
    touch(std::filesystem::path(folder.path) / "kick.wav");
    auto child = adopt(new FolderSearchProvider);
    child->setStartPoint(nativeUrl(folder.path, IUrl::kFolder));
    auto multi = adopt(new MultiSearchProvider);
    multi->addProvider(child.get());
    auto both = adopt(multi->createSearcher(*description));
    auto progress = adopt(new FlagProgress);
    progress->canceled = true;
    EXPECT_EQ(both->find(*sink, progress.get()), kAborted);
    EXPECT_TRUE(sink->paths.empty());
    // The same searcher is used again after the aborted run, so an abort must leave no lasting
    // state in it.
    progress->canceled = false;
    EXPECT_EQ(both->find(*sink, progress.get()), kResultOk);
    EXPECT_EQ(sink->paths, std::vector<std::string>{folder.path + "/kick.wav"});

    // A plain provider makes no searcher; a folder provider none for a location that is no file.
    auto plain = adopt(new SearchProvider);
    EXPECT_EQ(plain->createSearcher(*description), nullptr);
    // The same child did search as part of the multi-provider. Asked directly, it takes the
    // description's location, which is empty here, and gives no searcher.
    EXPECT_EQ(child->createSearcher(*description), nullptr);
}
