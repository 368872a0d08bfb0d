// UBJsonParse and UBJsonWrite: markers, lengths, hostile input and refused output.
#include "json_test_support.h"

#include <gtest/gtest.h>

using namespace JsonTest;

namespace {

// Runs the events of send through a fresh UBJsonWrite writer and returns the bytes that came out;
// flags go to the writer unchanged.
std::string writeUBJson(int flags, const Events& send) {
    return written(UBJsonWrite, flags, send);
}

// Gives the bytes of one value alone, without brackets around them, so a caller that wants to
// parse them back has to add "[" and "]".
std::string element(const Variant& value, int flags = 0) {
    return writtenElement(UBJsonWrite, flags, value);
}

TEST(UBJsonWrite, ObjectWithOneMember) {
    std::string out = writeUBJson(0, [](IJsonHandler& w) {
        w.beginObject(String());
        w.setValue(String::fromUTF8("a"), Variant(int64(1)));
        w.endObject(String());
    });
    // In order: "{", the name as a length (i, 1) and its byte, the value (i, 1), "}". A name
    // carries no S marker, because only a text can stand in that place.
    EXPECT_EQ(out, bytes({0x7B, 0x69, 0x01, 0x61, 0x69, 0x01, 0x7D}));
    Recorder recorder;
    EXPECT_EQ(parseUBJson(out, recorder), kResultOk);
    EXPECT_EQ(recorder.joined(), "{ a=i:1 }");
}

// Inside an object every member has its key, the empty one as length 0; the reader takes it back.
TEST(UBJsonWrite, EmptyMemberNamesAreWrittenAsEmptyKeys) {
    std::string out = written(UBJsonWrite, 0, [](IJsonHandler& w) {
        w.beginObject(String());
        w.setValue("", Variant(int64(0)));
        w.beginArray(String());
        w.setValue("", Variant(int64(1)));
        w.endArray(String());
        w.endObject(String());
    });
    // The first i 0 is the empty key and the second is the value 0; the third is the key of the
    // array. The element inside the array has no key, although setValue got the same empty name
    // there.
    EXPECT_EQ(out, bytes({'{', 'i', 0, 'i', 0, 'i', 0, '[', 'i', 1, ']', '}'}));
    Recorder recorder;
    EXPECT_EQ(parseUBJson(out, recorder), kResultOk);
    EXPECT_EQ(recorder.joined(), "{ =i:0 [ =i:1 ] }");
}

TEST(UBJsonWrite, Integers) {
    // The value picks the marker: i holds -128 to 127, U goes on to 255, then come I, l and L with
    // 2, 4 and 8 bytes, high byte first. So 200 takes U while -200 needs I: 65536 - 200 is 0xFF38.
    // The rows also pin -2147483648 to the 8-byte L, although -2147483647 still takes l. The
    // lowest 64-bit value is spelled as a subtraction because its digits without the sign do not
    // fit the type.
    struct {
        int64 value;
        std::string encoded;
    } cases[] = {
        {0, bytes({0x69, 0x00})},
        {-128, bytes({0x69, 0x80})},
        {127, bytes({0x69, 0x7F})},
        {200, bytes({0x55, 0xC8})},
        {300, bytes({0x49, 0x01, 0x2C})},
        {-200, bytes({0x49, 0xFF, 0x38})},
        {70000, bytes({0x6C, 0x00, 0x01, 0x11, 0x70})},
        {2147483647, bytes({0x6C, 0x7F, 0xFF, 0xFF, 0xFF})},
        {-2147483647, bytes({0x6C, 0x80, 0x00, 0x00, 0x01})},
        {-2147483647 - 1, bytes({0x4C, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00})},
        {2147483648, bytes({0x4C, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00})},
        {-9223372036854775807 - 1, bytes({0x4C, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(element(Variant(c.value)), c.encoded) << c.value;
        Recorder recorder;
        // The brackets are needed because the reader accepts only an array or object as root; a
        // bare value fails.
        EXPECT_EQ(parseUBJson("[" + c.encoded + "]", recorder), kResultOk);
        EXPECT_EQ(recorder.joined(), "[ =i:" + std::to_string(c.value) + " ]");
    }
}

TEST(UBJsonWrite, OtherValues) {
    Variant yes;
    yes.setBool(true);
    Variant no;
    no.setBool(false);
    Variant object;
    // A Variant that holds a null object pointer must come out as Z, the same as an empty Variant.
    object = static_cast<IUnknown*>(nullptr);
    // Two characters but three UTF-8 bytes: the written length counts bytes, so 3 is expected
    // below.
    const String text = String::fromUTF8("h\xC3\xA9");
    const String empty;
    const String long300 = String::fromUTF8(std::string(300, 'x').c_str());
    // Without the flag a double is narrowed to 4 bytes under d, which loses digits; with
    // kDoublePrecision all 8 bytes follow D.
    EXPECT_EQ(element(Variant(0.1)), bytes({0x64, 0x3D, 0xCC, 0xCC, 0xCD}));
    EXPECT_EQ(element(Variant(0.1), UBJsonFlags::kDoublePrecision),
              bytes({0x44, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}));
    EXPECT_EQ(element(yes), "T");
    EXPECT_EQ(element(no), "F");
    EXPECT_EQ(element(Variant()), "Z");
    EXPECT_EQ(element(object), "Z");
    EXPECT_EQ(element(Variant(text)), bytes({0x53, 0x69, 0x03, 0x68, 0xC3, 0xA9}));
    EXPECT_EQ(element(Variant(empty)), bytes({0x53, 0x69, 0x00}));
    EXPECT_EQ(element(Variant(long300)), bytes({0x53, 0x49, 0x01, 0x2C}) + std::string(300, 'x'));

    Recorder recorder;
    // The same number once in each width. The narrowed one reads back as 0.10000000149011612, the
    // one written with flag 2 as exactly 0.1.
    EXPECT_EQ(parseUBJson("[" + element(Variant(0.1)) + element(Variant(0.1), 2) + "]", recorder), kResultOk);
    EXPECT_EQ(recorder.joined(), "[ =f:0.10000000149011612 =f:0.1 ]");
}

TEST(UBJsonWrite, NameLengths) {
    // 200 is above 127, so the length of the name moves from i to U. The name appears once, before
    // "[": the one passed to endArray adds no bytes.
    std::string name200(200, 'n');
    std::string out = writeUBJson(0, [&](IJsonHandler& w) {
        w.beginObject(String());
        w.beginArray(String::fromUTF8(name200.c_str()));
        w.endArray(String::fromUTF8(name200.c_str()));
        w.endObject(String());
    });
    EXPECT_EQ(out, "{" + bytes({0x55, 200}) + name200 + "[]}");
}

// A row holds the input, whether parsing must succeed, and the events the handler must have seen,
// which are compared for failing documents too.
void runCases(const std::vector<ReadCase>& cases) {
    runReadCases(UBJsonParse, cases);
}

TEST(UBJsonParse, Documents) {
    // Covers N being skipped before the root, between elements and between S and its length, and
    // bytes behind the root being ignored. A text or name with a NUL is cut there for the handler,
    // yet its full length is consumed. Such inputs need an explicit size, or the literal would end
    // at the NUL. Literals are split after \x01 because a following "a" or "b" would be read as
    // another hex digit.
    runCases({
        {"[]", true, "[ ]"},
        {"{}", true, "{ }"},
        {"NN[N]", true, "[ ]"},
        {"[NZNTF]", true, "[ =null =b:1 =b:0 ]"},
        {"{Si\x01"
         "aZ}",
         true, "{ a=null }"},
        {"{i\x01"
         "a[i\x05]i\x01"
         "b{}}",
         true, "{ [a =i:5 ]a {b }b }"},
        {"[CA]", true, "[ =s:A ]"},
        {"[SU\x03"
         "abc]",
         true, "[ =s:abc ]"},
        {"[SNi\x02"
         "xy]",
         true, "[ =s:xy ]"},
        {std::string("[Si\x03"
                     "a\0b]",
                     8),
         true, "[ =s:a ]"},
        {std::string("{i\x03"
                     "k\0x",
                     6) +
             "T}",
         true, "{ k=b:1 }"},
        {"[I\xFF\x38U\xC8]", true, "[ =i:-200 =i:200 ]"},
        {bytes({'[', 'd', 0x3F, 0xC0, 0, 0, ']'}), true, "[ =f:1.5 ]"},
        {bytes({'[', 'D', 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, ']'}), true, "[ =f:1.5 ]"},
        {"[]trailing", true, "[ ]"},
    });
}

TEST(UBJsonParse, RejectsMalformedDocuments) {
    // Events arrive while the input is read, so a failed document has already delivered some. An
    // end event proves nothing: "[i\x01" reports "[ =i:1 ]" and still fails, so callers must check
    // the result. Nor is an end event guaranteed: a key cut off before its value leaves just "{".
    // The $ and # headers for typed and counted containers are refused, and so is a space between
    // members.
    runCases({
        {"", false, ""},
        {"Z", false, ""},
        {"[$i#i\x01\x05]", false, "[ ]"},
        {"[#i\x01]", false, "[ ]"},
        {"[H]", false, "[ ]"},
        {"[Si\x05"
         "abc",
         false, "[ ]"},
        {"[I\xFF", false, "[ ]"},
        {"[i\x01", false, "[ =i:1 ]"},
        {"[Si\xFF"
         "abc]",
         false, "[ ]"},  // negative length
        {"{i\xFF"
         "aZ}",
         false, "{ }"},
        {"{i\x01"
         "aZ Z}",
         false, "{ a=null }"},
        {"{i\x01"
         "a",
         false, "{"},
        {"[[}]", false, "[ [ ] ]"},
    });
}

// A value that broke off after taking bytes used to leave an empty or shorter container when
// the next marker happened to close it; only a marker that takes nothing ends a list.
TEST(UBJsonParse, FailedElementThatTookBytesFailsTheDocument) {
    runCases({
        {"[{]", false, "[ { } ]"},
        {"[S]", false, "[ ]"},
        {"[i\x01S]", false, "[ =i:1 ]"},
        {"{[]", false, "{ }"},  // a failed root object is not read again as an array
    });
}

// A hostile length is never allocated up front, and a length beyond what a text can hold fails.
TEST(UBJsonParse, HostileLengths) {
    // The L length in the third row is 4294967296, whose low 32 bits are 0: cut to 32 bits it
    // would pass as an empty name. The l length in the last row is 268435456, positive and within
    // 32 bits, but must fail as well.
    runCases({
        {"[SL\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
         "abc]",
         false, "[ ]"},
        {"[Sl\x7F\xFF\xFF\xFF"
         "abc]",
         false, "[ ]"},
        {bytes({'{', 'L', 0, 0, 0, 1, 0, 0, 0, 0}) + "abc}", false, "{ }"},
        {bytes({'[', 'S', 'l', 0x10, 0, 0, 0}) + "abc]", false, "[ ]"},
    });
    // The counterpart to the rows above: a large length (0x000186A0 is 100000) that the input
    // really backs must be read in full.
    std::string big(100000, 'b');
    Recorder recorder;
    EXPECT_EQ(parseUBJson("[Sl" + bytes({0x00, 0x01, 0x86, 0xA0}) + big + "]", recorder), kResultOk);
    EXPECT_EQ(recorder.joined(), "[ =s:" + big + " ]");
}

TEST(UBJsonParse, NestingDepthIsLimited) {
    Recorder ok;
    EXPECT_EQ(parseUBJson(std::string(256, '[') + std::string(256, ']'), ok), kResultOk);
    // One begin and one end event for each of the 256 levels; level 257 is the first to be
    // refused.
    EXPECT_EQ(ok.events.size(), 512u);
    Recorder tooDeep;
    EXPECT_EQ(parseUBJson(std::string(257, '[') + std::string(257, ']'), tooDeep), kResultFailed);
    // Only openings and no end: the answer must be an ordinary failure however long the run is.
    Recorder hostile;
    EXPECT_EQ(parseUBJson(std::string(1000000, '['), hostile), kResultFailed);
    // 300 nested objects inside one array, each under the key "k". The document is otherwise well
    // formed, so the depth alone makes it fail, which shows that objects count towards the limit
    // like arrays.
    std::string objects;
    for (int i = 0; i < 300; ++i)
        objects += "{i\x01k";
    Recorder deepObjects;
    EXPECT_EQ(parseUBJson("[" + objects + "Z" + std::string(300, '}') + "]", deepObjects), kResultFailed);
}

// Nothing behind the root container counts as read: a seekable stream stands right behind it.
TEST(UBJsonParse, StreamStandsBehindTheRootContainer) {
    TestStream stream("[i\x01]" + std::string(10000, 'x'));
    Recorder recorder;
    EXPECT_EQ(UBJsonParse(&stream, &recorder), kResultOk);
    // The root takes 4 bytes; the 10000 behind it give the reader plenty to read ahead, and the
    // position must still be 4.
    EXPECT_EQ(stream.getPosition(), 4);
    // The parser must not keep a reference to the stream after it returns.
    EXPECT_EQ(stream.getRetainCount(), 1u);
}

// Bytes may arrive in pieces of any size.
TEST(UBJsonParse, InputInSmallPieces) {
    // 0x1388 is 5000. Pieces of 1 and 2 bytes split the lengths and the 8-byte number; pieces of
    // 4096 split the long text.
    std::string document = "{i\x04name" + bytes({'S', 'I', 0x13, 0x88}) + std::string(5000, 'v') +
                           "i\x01"
                           "d" +
                           bytes({'D', 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}) + "}";
    for (int32 chunk : {1, 2, 4096}) {
        TestStream stream(document);
        stream.readChunk = chunk;
        // Without seeking, the parser has to manage with what it reads in one forward pass.
        stream.seekable = false;
        Recorder recorder;
        EXPECT_EQ(UBJsonParse(&stream, &recorder), kResultOk) << chunk;
        EXPECT_EQ(recorder.joined(), "{ name=s:" + std::string(5000, 'v') + " d=f:1.5 }");
    }
}

TEST(UBJsonParse, NameWithNulReachesTheHandlerCut) {
    Recorder recorder;
    // The length 3 covers a, NUL and b. All three must be consumed even though the handler sees
    // only "a", otherwise b would be taken for the value's marker.
    EXPECT_EQ(parseUBJson(std::string("{i\x03"
                                      "a\0bZ}",
                                      8),
                          recorder),
              kResultOk);
    EXPECT_EQ(recorder.joined(), "{ a=null }");
}

// The writer used to answer success after the stream refused bytes. Output is buffered: a
// refusal shows at the flush that meets it, or where a full buffer goes to the stream, and
// from then on every operation and flush report failure and nothing more is written.
TEST(UBJsonWrite, RefusedOutputIsReportedFromThenOn) {
    CountingStream disk;
    // The stream takes 4 bytes in all. The first flush uses one for "{"; the member needs 8 more,
    // of which only i, 4 and "n" fit.
    disk.room = 4;
    IJsonHandler* writer = UBJsonWrite(&disk, 0);
    ASSERT_NE(writer, nullptr);
    auto* control = queryInterfaceOf<IJsonWriter>(writer);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(writer->beginObject(String()));
    EXPECT_EQ(control->flush(), kResultOk);
    // Still true, since the member only goes into the buffer; the flush below is the first to meet
    // the refusal.
    EXPECT_TRUE(writer->setValue("name", Variant(int64(1))));
    EXPECT_EQ(control->flush(), kResultFailed);
    int32 writes = disk.writes;
    EXPECT_FALSE(writer->setValue("", Variant()));
    EXPECT_FALSE(writer->endObject(String()));
    EXPECT_EQ(control->flush(), kResultFailed);
    EXPECT_EQ(disk.writes, writes);
    // The queried interface holds its own reference, so it has to go first for the writer's
    // release to reach 0. That last release must not try the stream again either.
    control->release();
    EXPECT_EQ(writer->release(), 0u);
    EXPECT_EQ(disk.writes, writes);
    EXPECT_EQ(disk.content(), bytes({'{', 'i', 0x04, 'n'}));

    // Without a flush: the first full buffer that the stream does not take in whole.
    CountingStream small;
    // Enough for the first buffer of 4096 bytes, but leaves only 904 for the second.
    small.room = 5000;
    writer = UBJsonWrite(&small, 0);
    control = queryInterfaceOf<IJsonWriter>(writer);
    EXPECT_TRUE(writer->beginArray(String()));
    bool answer = true;
    int events = 0;
    // The cap on events ends the loop even if the writer never reports the refusal.
    while (answer && events < 10000) {
        answer = writer->setValue("", Variant(String::fromUTF8("0123456789")));
        ++events;
    }
    EXPECT_FALSE(answer);
    // With the opening bracket, 630 values make 1 + 630 * 13 = 8191 bytes, so value 631 is the one
    // that fills the second buffer.
    EXPECT_EQ(events, 631);  // 13 bytes a value: the second full buffer (8192 bytes) does not fit
    writes = small.writes;
    EXPECT_FALSE(writer->endArray(String()));
    EXPECT_EQ(control->flush(), kResultFailed);
    control->release();
    writer->release();
    EXPECT_EQ(small.writes, writes);
    EXPECT_EQ(small.content().size(), 5000u);
}

// flush hands the buffered bytes to the stream before the writer is released.
TEST(UBJsonWrite, FlushWritesOutTheBuffer) {
    CountingStream stream;
    IJsonHandler* writer = UBJsonWrite(&stream, 0);
    ASSERT_NE(writer, nullptr);
    auto* control = queryInterfaceOf<IJsonWriter>(writer);
    ASSERT_NE(control, nullptr);
    writer->beginArray(String());
    writer->setValue("", Variant(int64(300)));
    writer->endArray(String());
    // Nothing reaches the stream before the flush, as these five bytes are far from filling the
    // buffer.
    EXPECT_EQ(stream.content(), "");
    EXPECT_EQ(control->flush(), kResultOk);
    EXPECT_EQ(stream.content(), bytes({'[', 0x49, 0x01, 0x2C, ']'}));
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(control->flush(), kResultOk);
    // A flush with an empty buffer succeeds without calling the stream, so the count stays at 1.
    EXPECT_EQ(stream.writes, 1);
    control->release();
    writer->release();
    EXPECT_EQ(stream.content(), bytes({'[', 0x49, 0x01, 0x2C, ']'}));
}

// Texts longer than the buffer and texts across its end come out whole, in order.
TEST(UBJsonWrite, LongTextsAcrossTheBuffer) {
    // The short texts take 103 bytes each, so the 40th covers bytes 4018 to 4120 and runs across
    // the buffer end at 4096. The long one exceeds a whole buffer and meets one already partly
    // filled. The number behind it shows that later output keeps its place.
    const std::string long5000(5000, 'y');
    const std::string text100(100, 'z');
    std::string expected = "[";
    std::string out = writeUBJson(0, [&](IJsonHandler& w) {
        w.beginArray(String());
        for (int i = 0; i < 50; ++i)
            w.setValue("", Variant(String::fromUTF8(text100.c_str())));
        w.setValue("", Variant(String::fromUTF8(long5000.c_str())));
        w.setValue("", Variant(int64(70000)));
        w.endArray(String());
    });
    for (int i = 0; i < 50; ++i)
        expected += bytes({'S', 'i', 100}) + text100;
    expected += bytes({'S', 'I', 0x13, 0x88}) + long5000 + bytes({0x6C, 0x00, 0x01, 0x11, 0x70}) + "]";
    EXPECT_EQ(out, expected);
}

TEST(UBJsonWrite, FactoryAndInterfaces) {
    EXPECT_EQ(UBJsonWrite(nullptr, 0), nullptr);
    TestStream stream;
    IJsonHandler* writer = UBJsonWrite(&stream, 2);
    ASSERT_NE(writer, nullptr);
    // The writer holds its own reference to the stream while it lives; the count is back at 1 once
    // its last reference is released.
    EXPECT_EQ(stream.getRetainCount(), 2u);
    auto* control = queryInterfaceOf<IJsonWriter>(writer);
    ASSERT_NE(control, nullptr);
    control->release();
    EXPECT_EQ(writer->release(), 0u);
    EXPECT_EQ(stream.getRetainCount(), 1u);
    Recorder recorder;
    // Both parameters are required: a null stream or a null handler is answered with failure.
    EXPECT_EQ(UBJsonParse(nullptr, &recorder), kResultFailed);
    EXPECT_EQ(UBJsonParse(&stream, nullptr), kResultFailed);
}

}  // namespace
