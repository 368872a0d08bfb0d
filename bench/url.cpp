// Url parse and print of 10,000 typical file locations, next to std::filesystem::path.
//
// UrlTextParsePrint: setUrl of the text form ("file:///home/...", UTF-16 Strings made
//   before the loop), then getUrl with parameters: protocol, host, path, type rule and
//   the escapes of the path.
// UrlPosixParsePrint: fromPosixPath of the UTF-8 path, then toPosixPath into a buffer:
//   the same location as the peer's input and output, through Url's UTF-16 value.
// FilesystemPathConstructString: std::filesystem::path built from the UTF-8 path, then
//   string(): a copy in and a copy out, no parsing until a part is asked for.
// FilesystemPathWithParts: the same, then the parts that Url keeps apart (parent path,
//   file name, extension), so that the path is parsed as well.
#include "quorix/object/url.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr int kPathCount = 10000;

// Paths as the browsers and the preset code see them: a few roots, folders two to six deep,
// files with and without extensions, some folders, some names with blanks or accents.
const std::vector<std::string>& posixPaths() {
    static const std::vector<std::string> paths = [] {
        static const char* const roots[] = {"/home/user/Music/Tessaly",
                                            "/home/user/.local/share/Tessaly Remote", "/media/usb/Sessions",
                                            "/opt/tessaly/resources"};
        static const char* const folders[] = {"Presets", "Bank 12", "Drums", "Vocals", "Caf\xC3\xA9 Mix",
                                              "2024",    "Live",    "Sets",  "Export"};
        static const char* const extensions[] = {".preset", ".multipreset", ".xml", ".wav", "", ".quantize"};
        std::vector<std::string> out;
        out.reserve(kPathCount);
        unsigned state = 12345;
        auto next = [&state](unsigned n) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % n;
        };
        for (int i = 0; i < kPathCount; i++) {
            std::string path = roots[next(4)];
            const unsigned depth = 2 + next(5);
            for (unsigned d = 0; d < depth; d++)
                path += std::string("/") + folders[next(9)];
            if (next(8) == 0)
                path += "/";  // a folder
            else
                path += "/Item ";
            path += std::to_string(i);
            path += extensions[next(6)];
            out.push_back(path);
        }
        return out;
    }();
    return paths;
}

void UrlTextParsePrint(benchmark::State& state) {
    std::vector<String> texts;
    for (const std::string& path : posixPaths())
        texts.push_back(String::fromUTF8((std::string("file://") + path).c_str()));
    Url url;
    String printed;
    for (auto _ : state) {
        for (const String& text : texts) {
            url.setUrl(text, IUrl::kDetect);
            url.getUrl(printed, true);
            benchmark::DoNotOptimize(printed.text());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPathCount);
}

void UrlPosixParsePrint(benchmark::State& state) {
    const std::vector<std::string>& paths = posixPaths();
    Url url;
    char buffer[1024];
    for (auto _ : state) {
        for (const std::string& path : paths) {
            url.fromPosixPath(path.c_str(), IUrl::kDetect);
            url.toPosixPath(buffer, sizeof buffer);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPathCount);
}

void FilesystemPathConstructString(benchmark::State& state) {
    const std::vector<std::string>& paths = posixPaths();
    for (auto _ : state) {
        for (const std::string& text : paths) {
            std::filesystem::path path(text);
            std::string printed = path.string();
            benchmark::DoNotOptimize(printed.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPathCount);
}

void FilesystemPathWithParts(benchmark::State& state) {
    const std::vector<std::string>& paths = posixPaths();
    for (auto _ : state) {
        for (const std::string& text : paths) {
            std::filesystem::path path(text);
            std::filesystem::path parent = path.parent_path();
            std::filesystem::path name = path.filename();
            std::filesystem::path extension = path.extension();
            std::string printed = path.string();
            benchmark::DoNotOptimize(parent.native().data());
            benchmark::DoNotOptimize(name.native().data());
            benchmark::DoNotOptimize(extension.native().data());
            benchmark::DoNotOptimize(printed.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPathCount);
}

}  // namespace

BENCHMARK(UrlTextParsePrint)->Unit(benchmark::kMillisecond);
BENCHMARK(UrlPosixParsePrint)->Unit(benchmark::kMillisecond);
BENCHMARK(FilesystemPathConstructString)->Unit(benchmark::kMillisecond);
BENCHMARK(FilesystemPathWithParts)->Unit(benchmark::kMillisecond);
