// IJsonUtf8Writer of the JSON and UBJSON writers: names given as UTF-8 with a length (and no
// NUL behind them) give the same document as the IJsonHandler events with the same names.
#include "json_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JsonTest;

namespace {

struct WriterKind {
    const char* name;
    Write make;
    int flags;
};

const WriterKind kWriterKinds[] = {
    {"JSON", JsonStringify, 0},
    {"compact JSON", JsonStringify, JsonFlags::kCompact},
    {"UBJSON", UBJsonWrite, 0},
    {"UBJSON with doubles", UBJsonWrite, UBJsonFlags::kDoublePrecision},
};

// Names around the 16 bytes that the writers read at once, escapes and UTF-8.
const std::vector<std::string> kNames = {
    "",
    "a",
    "fifteen bytes..",
    "sixteen bytes...",
    "seventeen bytes..",
    "a name far longer than any block the writer copies at once",
    "quote \" and backslash \\",
    "tab\tand\x01",
    "\xC3\xA9t\xC3\xA9 \xE2\x99\xAB",
};

// The document: an object, inside it a value, an object with a value and an array of one
// text, all under the name.
void writeHandlerEvents(IJsonHandler& w, const std::string& name) {
    const String text = String::fromUTF8(name.c_str());
    w.beginObject(String());
    w.setValue(name.c_str(), Variant(int64(1)));
    w.beginObject(text);
    w.setValue(name.c_str(), Variant(0.25));
    w.endObject(text);
    w.beginArray(text);
    w.setValue("", Variant(String::fromASCII("x")));
    w.endArray(text);
    w.endObject(String());
}

// The same through IJsonUtf8Writer, the name followed by other bytes that must not be read.
void writeUtf8Events(IJsonHandler& handler, const std::string& name) {
    auto w = adopt(queryInterfaceOf<IJsonUtf8Writer>(&handler));
    ASSERT_TRUE(w);
    const std::string followed = name + "TAIL";
    const char* n = followed.data();
    const size_t length = name.size();
    EXPECT_TRUE(w->beginObject("", 0));
    EXPECT_TRUE(w->setValue(n, length, Variant(int64(1))));
    EXPECT_TRUE(w->beginObject(n, length));
    EXPECT_TRUE(w->setValue(n, length, Variant(0.25)));
    EXPECT_TRUE(w->endObject());
    EXPECT_TRUE(w->beginArray(n, length));
    EXPECT_TRUE(w->setValue("", 0, Variant(String::fromASCII("x"))));
    EXPECT_TRUE(w->endArray());
    EXPECT_TRUE(w->endObject());
}

TEST(JsonUtf8Writer, NamesWithALengthWriteWhatTheHandlersEventsWrite) {
    for (const WriterKind& kind : kWriterKinds) {
        SCOPED_TRACE(kind.name);
        for (const std::string& name : kNames) {
            SCOPED_TRACE(::testing::PrintToString(name));
            const std::string expected =
                written(kind.make, kind.flags, [&](IJsonHandler& w) { writeHandlerEvents(w, name); });
            const std::string actual =
                written(kind.make, kind.flags, [&](IJsonHandler& w) { writeUtf8Events(w, name); });
            EXPECT_EQ(actual, expected);
            EXPECT_EQ(actual.find("TAIL"), std::string::npos);
        }
    }
}

}  // namespace
