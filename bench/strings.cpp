// String values next to std::u16string, the same work on both sides: appending one unit at
// a time, eight units at a time, another value, ASCII and UTF-8 text to a new text, copies
// that are only read and copies that are then changed, and comparison.
// Both sides are called as a caller calls them: String's members are inline in the caller
// and reach the library's string object through its virtual functions (the object lives in
// the shared library, so nothing of it is inlined across), except that a value that alone
// holds its object appends units into the block's room itself, as String's own inline code
// does for every caller; std::u16string is a header template that the compiler
// inlines. Each round starts from a new, empty text on both sides and ends by dropping it,
// so allocation and growth are counted on both.
// Figures are read as the ratio of medians of the two sides from one run, pinned to one core,
// the rows alternating: taskset -c 5 bench_strings --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// Both sides are built by the README's build (g++, Release, -O2 as CMake's Release gives it):
// String's inline members and std::u16string in this program, the string object in the shared
// library libquorixtext.so of the same build.
// Appending 8-unit pieces (StringAppendGrowth / U16StringAppendGrowth, ratio of medians, g++
// Release, pinned to one core, seven other builds and benchmarks running beside it):
//   before (load 19):  64 units 140 / 48.0 ns = 2.9x,  1,024 units 506 / 212 ns = 2.4x
//   after  (load 10):  64 units 93.2 / 45.8 ns = 2.0x, 1,024 units 347 / 216 ns = 1.6x
// The fast path (units stored by the value itself) costs what std::u16string's append costs;
// the difference is in the texts' few growths: the first append makes the object through one
// call (a value holding the shared empty string counts no reference to it), small blocks move
// by malloc and free rather than realloc, a block leaving the object's own units takes four
// times their room and larger blocks double. What is left per growth is the path through the
// object (virtual append, room, block, and the value taking up its append position again):
// about 25 ns against std::u16string's inline reallocation. Within 1.2x would need the value
// to grow the block itself, as it appends into it, through one call that hands back the new
// block, and to keep a short text in the value without an object.
#include "quorix/quorixtext.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace Quorix;

namespace {

constexpr char16_t kPiece[] = u"abcdefgh";
constexpr int32 kPieceLength = 8;

String textOfLength(int64 length) {
    String s;
    for (int64 i = 0; i < length; i += kPieceLength)
        s.append(kPiece, kPieceLength);
    return s;
}

// Appending one unit at a time, each through the append of units with a count of 1, until
// the text has state.range(0) units.
void StringAppendUnit(benchmark::State& state) {
    for (auto _ : state) {
        String s;
        for (int64 i = 0; i < state.range(0); ++i) {
            const uchar unit = kPiece[i & 7];
            s.append(&unit, 1);
        }
        benchmark::DoNotOptimize(s.text());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StringAppendUnit)->Arg(1024)->Arg(16384);

void U16StringAppendUnit(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s;
        for (int64 i = 0; i < state.range(0); ++i) {
            const char16_t unit = kPiece[i & 7];
            s.append(&unit, 1);
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(U16StringAppendUnit)->Arg(1024)->Arg(16384);

// Appending 8 units at a time until the text has state.range(0) units.
void StringAppendGrowth(benchmark::State& state) {
    for (auto _ : state) {
        String s;
        for (int64 i = 0; i < state.range(0); i += kPieceLength)
            s.append(kPiece, kPieceLength);
        benchmark::DoNotOptimize(s.text());
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) / kPieceLength));
}
BENCHMARK(StringAppendGrowth)->Arg(64)->Arg(1024)->Arg(16384);

void U16StringAppendGrowth(benchmark::State& state) {
    for (auto _ : state) {
        std::u16string s;
        for (int64 i = 0; i < state.range(0); i += kPieceLength)
            s.append(kPiece, kPieceLength);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) / kPieceLength));
}
BENCHMARK(U16StringAppendGrowth)->Arg(64)->Arg(1024)->Arg(16384);

const void* dataOf(const String& s) {
    return s.text();
}
const void* dataOf(const std::u16string& s) {
    return s.data();
}

// Builds a new text by 16 calls of append per round and drops it.
template <class Text, class Append>
void sixteenAppends(benchmark::State& state, Append append) {
    for (auto _ : state) {
        Text s;
        for (int i = 0; i < 16; ++i)
            append(s);
        benchmark::DoNotOptimize(dataOf(s));
    }
    state.SetItemsProcessed(state.iterations() * 16);
}

// Appending another value of state.range(0) units 16 times: the length is known on both
// sides, no scan for a terminator.
void StringAppendString(benchmark::State& state) {
    const String piece = textOfLength(state.range(0));
    sixteenAppends<String>(state, [&](String& s) { s.append(piece); });
}
BENCHMARK(StringAppendString)->Arg(8)->Arg(64);

void U16StringAppendString(benchmark::State& state) {
    std::u16string piece;
    while (int64(piece.size()) < state.range(0))
        piece += kPiece;
    sixteenAppends<std::u16string>(state, [&](std::u16string& s) { s.append(piece); });
}
BENCHMARK(U16StringAppendString)->Arg(8)->Arg(64);

// Appending a zero-terminated 8-bit text of 12 characters 16 times, widened one unit per
// byte: appendASCII against std::u16string's append of a char range after strlen (each
// side finds the end of the text itself). The UTF-8 row appends the same ASCII text as
// UTF-8, which reads one unit per byte as well.
constexpr char kASCIIPiece[] = "volume/ch12/";

void StringAppendASCII(benchmark::State& state) {
    sixteenAppends<String>(state, [](String& s) { s.appendASCII(kASCIIPiece); });
}
BENCHMARK(StringAppendASCII);

void StringAppendUTF8(benchmark::State& state) {
    // the callers' way to append 8-bit text in an encoding
    sixteenAppends<String>(state, [](String& s) {
        if (s.makeUnique())
            s.getObject()->appendCString(Encoding::kUTF8, kASCIIPiece, -1);
    });
}
BENCHMARK(StringAppendUTF8);

void U16StringAppendASCII(benchmark::State& state) {
    const char* volatile piece = kASCIIPiece;  // the length is not known to the compiler
    sixteenAppends<std::u16string>(state, [&](std::u16string& s) {
        const char* text = piece;
        s.append(text, text + std::strlen(text));
    });
}
BENCHMARK(U16StringAppendASCII);

// A copy that is only read: one retain for String, a full copy for std::u16string.
void StringCopy(benchmark::State& state) {
    String source = textOfLength(state.range(0));
    for (auto _ : state) {
        String copy = source;
        benchmark::DoNotOptimize(copy.text());
    }
}
BENCHMARK(StringCopy)->Arg(16)->Arg(1024)->Arg(16384);

void U16StringCopy(benchmark::State& state) {
    std::u16string source(static_cast<size_t>(state.range(0)), u'x');
    for (auto _ : state) {
        std::u16string copy = source;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(U16StringCopy)->Arg(16)->Arg(1024)->Arg(16384);

// A copy that is then changed: the String clones on the first append.
void StringCopyThenAppend(benchmark::State& state) {
    String source = textOfLength(state.range(0));
    for (auto _ : state) {
        String copy = source;
        copy.append(kPiece, kPieceLength);
        benchmark::DoNotOptimize(copy.text());
    }
}
BENCHMARK(StringCopyThenAppend)->Arg(16)->Arg(1024)->Arg(16384);

void U16StringCopyThenAppend(benchmark::State& state) {
    std::u16string source(static_cast<size_t>(state.range(0)), u'x');
    for (auto _ : state) {
        std::u16string copy = source;
        copy.append(kPiece, kPieceLength);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(U16StringCopyThenAppend)->Arg(16)->Arg(1024)->Arg(16384);

// compare with flags range(0) on two objects holding texts of 64 units; range(1) = 1 for
// equal texts, 0 for texts that differ in the last unit.
void StringCompare(benchmark::State& state) {
    int32 flags = static_cast<int32>(state.range(0));
    String left = textOfLength(64);
    String right = textOfLength(56);
    right.append(state.range(1) ? u"abcdefgh" : u"abcdefgX", kPieceLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(left.compare(right, flags));
    state.SetLabel(state.range(1) ? "equal" : "unequal");
}
BENCHMARK(StringCompare)->ArgsProduct({{0, 1, 4}, {1, 0}});

void U16StringCompare(benchmark::State& state) {
    std::u16string left;
    for (int i = 0; i < 8; i++)
        left += kPiece;
    std::u16string right = left;
    if (!state.range(0))
        right.back() = u'X';
    for (auto _ : state)
        benchmark::DoNotOptimize(left.compare(right));
    state.SetLabel(state.range(0) ? "equal" : "unequal");
}
BENCHMARK(U16StringCompare)->Arg(1)->Arg(0);

}  // namespace
