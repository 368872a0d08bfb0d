// Round trips over real documents: JSON -> events -> JSON and JSON -> UBJSON -> JSON keep
// every value (compared as event streams, with doubles compared exactly).
#include "json_test_support.h"

#include <gtest/gtest.h>

using namespace JsonTest;

namespace {

class JsonRoundTrip : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        document = readDataFile(GetParam());
        ASSERT_FALSE(document.empty()) << GetParam();
        ASSERT_EQ(parseJson(document, original), kResultOk);
        ASSERT_GT(original.events.size(), 1000u);
    }

    // Streams the document through a writer made by make and answers the bytes written.
    template <class Make>
    std::string convert(const std::string& input, tresult (*parse)(IStream*, IJsonHandler*), Make make) {
        TestStream in(input);
        TestStream out;
        // The stream grows in small steps; room for the largest output avoids copying it over and over.
        out.allocate(32u << 20);
        IJsonHandler* writer = make(&out);
        EXPECT_NE(writer, nullptr);
        if (!writer)
            return std::string();
        EXPECT_EQ(parse(&in, writer), kResultOk);
        auto* control = queryInterfaceOf<IJsonWriter>(writer);
        EXPECT_NE(control, nullptr);
        if (control) {
            EXPECT_EQ(control->flush(), kResultOk);
            control->release();
        }
        writer->release();
        return out.content();
    }

    std::string document;
    Recorder original;
};

TEST_P(JsonRoundTrip, JsonToJson) {
    for (int flags : {0, int(JsonFlags::kCompact)}) {
        std::string text = convert(document, JsonParse, [&](IStream* s) { return JsonStringify(s, flags); });
        Recorder again;
        ASSERT_EQ(parseJson(text, again), kResultOk) << "flags " << flags;
        EXPECT_TRUE(again.events == original.events) << "flags " << flags;
    }
}

TEST_P(JsonRoundTrip, JsonToUBJsonToJson) {
    std::string binary = convert(document, JsonParse,
                                 [](IStream* s) { return UBJsonWrite(s, UBJsonFlags::kDoublePrecision); });
    Recorder fromBinary;
    ASSERT_EQ(parseUBJson(binary, fromBinary), kResultOk);
    EXPECT_TRUE(fromBinary.events == original.events);

    std::string text = convert(binary, UBJsonParse, [](IStream* s) { return JsonStringify(s, 0); });
    Recorder fromText;
    ASSERT_EQ(parseJson(text, fromText), kResultOk);
    EXPECT_TRUE(fromText.events == original.events);
}

INSTANTIATE_TEST_SUITE_P(Documents, JsonRoundTrip,
                         ::testing::Values("twitter.json", "canada.json", "citm_catalog.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
