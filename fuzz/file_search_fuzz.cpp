// Search terms typed by a user, into the name matcher, the folder walker and the result list.
// The first line is the terms, every other line a name ("/" at its end: a folder). Then:
// matching a name as a String and as UTF-8 agree; for ASCII, the matcher agrees with a plain
// dynamic-programming reference; every name the walker reports over a fixed tree (made once,
// with a link to its own top) matches, and the walker reports each matching name once; the
// names fed to a result list come out sorted under their headers, each location once, each
// header counting the rows below it.
#include "fuzz_support.h"

#include "quorix/browser/searchresults.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Quorix;

namespace {

// "*" any sequence; without "*" a name holding the pattern; with one, a suffix matching it.
bool referenceMatch(const std::string& pattern, const std::string& name) {
    if (pattern.find('*') == std::string::npos)
        return name.find(pattern) != std::string::npos;
    for (size_t start = 0; start <= name.size(); start++) {
        const std::string text = name.substr(start);
        std::vector<std::vector<bool>> table(pattern.size() + 1, std::vector<bool>(text.size() + 1, false));
        table[0][0] = true;
        for (size_t p = 1; p <= pattern.size(); p++) {
            table[p][0] = table[p - 1][0] && pattern[p - 1] == '*';
            for (size_t n = 1; n <= text.size(); n++)
                table[p][n] = pattern[p - 1] == '*' ? (table[p - 1][n] || table[p][n - 1])
                                                    : (table[p - 1][n - 1] && pattern[p - 1] == text[n - 1]);
        }
        if (table[pattern.size()][text.size()])
            return true;
    }
    return false;
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return text;
}

bool isAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isValidUtf8(const std::string& text) {
    String decoded = String::fromUTF8(text.data(), int32(text.size()));
    return MutableCString(decoded, Encoding::kUTF8).text() == text;
}

// Made on first use, removed when the program ends.
struct FixedSearchTree {
    std::string root;
    FixedSearchTree() {
        char pattern[] = "/tmp/quorix-fuzz-search-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        root = pattern;
        const char* files[] = {"kick.wav", "Kick 2.wav", "snare.aif", "drum-kit/kick.wav", "drum-kit/hat.wav",
                               "a/b/c/deep kick.txt", "a/A.wav", "a/a.wav", "caf\xc3\xa9.wav"};
        for (const char* file : files) {
            const auto full = std::filesystem::path(root) / file;
            std::filesystem::create_directories(full.parent_path());
            std::ofstream(full) << "x";
        }
        std::filesystem::create_directory_symlink(".", std::filesystem::path(root) / "loop");
    }
    ~FixedSearchTree() {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
};

const std::string& fixedTree() {
    static const FixedSearchTree tree;
    return tree.root;
}

class ListSink : public Unknown, public ISearchResultSink {
public:
    std::vector<AutoPtr<IUnknown>> results;
    void addResult(IUnknown* result) override { results.push_back(share(result)); }
    void addResults(const std::vector<AutoPtr<IUnknown>>& more) override {
        results.insert(results.end(), more.begin(), more.end());
    }
    void setPaginationNeeded(bool) override {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISearchResultSink)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = input.find('\n', start);
        lines.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string& terms = lines[0];
    if (!isValidUtf8(terms))
        return 0;
    const String termText = String::fromUTF8(terms.data(), int32(terms.size()));

    for (int32 options : {0, int32(WildcardPattern::kCaseSensitive)}) {
        WildcardPattern pattern(termText, options);
        for (size_t i = 1; i < lines.size(); i++) {
            const std::string& name = lines[i];
            if (!isValidUtf8(name))
                continue;
            const bool asText = pattern.matches(String::fromUTF8(name.data(), int32(name.size())));
            FUZZ_CHECK(asText == pattern.matches(name.data(), name.size()), name);
            if (isAscii(terms) && isAscii(name)) {
                const bool expected = options ? referenceMatch(terms, name)
                                              : referenceMatch(lowerAscii(terms), lowerAscii(name));
                FUZZ_CHECK(asText == expected, terms + " / " + name);
            }
        }
    }

    // The walker over the fixed tree.
    const std::string& root = fixedTree();
    Url start;
    start.fromPosixPath(root.c_str(), IUrl::kFolder);
    auto description = SearchDescription::create(start, termText, WildcardPattern::kIgnoreHyphens);
    auto sink = adopt(new ListSink);
    FileWalkSearcher searcher(*description);
    FUZZ_CHECK(searcher.find(*sink, nullptr) == kResultOk, terms);
    size_t expected = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (description->matchesName(name.data(), name.size()))
            expected++;
    }
    FUZZ_CHECK(sink->results.size() == expected, terms);
    for (const AutoPtr<IUnknown>& result : sink->results) {
        String name;
        queryBorrowed<IUrl>(result.get())->getName(name, true);
        FUZZ_CHECK(description->matchesName(name), terms);
    }

    // The result list over what was found and the input's names (each twice).
    std::vector<AutoPtr<IUnknown>> results = sink->results;
    for (size_t i = 1; i < lines.size(); i++) {
        std::string path = "/in/" + lines[i];
        if (!isValidUtf8(path) || path.find('\0') != std::string::npos)
            continue;
        const bool folder = path.size() > 4 && path.back() == '/';
        auto url = adopt(new Url);
        url->fromPosixPath(path.c_str(), folder ? IUrl::kFolder : IUrl::kFile);
        results.push_back(share<IUnknown>(url->asUrl()));
        results.push_back(share<IUnknown>(url->asUrl()));
    }
    auto list = adopt(new SearchResultList);
    list->beginSearch(*description, nullptr);
    list->addResults(results);
    const ObjectArray& items = list->getItems();
    ResultCategoryNode* header = nullptr;
    int32 rows = 0;
    for (int32 i = 0; i < items.count(); i++) {
        if (i > 0)
            FUZZ_CHECK(items.at(i - 1)->compare(*items.at(i)) < 0, terms);
        if (auto* next = dynamic_cast<ResultCategoryNode*>(items.at(i))) {
            if (header)
                FUZZ_CHECK(header->count == rows, terms);
            header = next;
            rows = 0;
        } else {
            FUZZ_CHECK(header != nullptr, terms);
            rows++;
        }
    }
    if (header)
        FUZZ_CHECK(header->count == rows, terms);
    return 0;
}
