// What the item views take from the GUI library: the plain column list, text truncation, the
// plain theme painter's metric, the headless popup selector and the clipboard.
#include "quorix/gui/clipboard.h"
#include "quorix/gui/itemview.h"
#include "quorix/gui/popupselector.h"
#include "quorix/gui/themepainter.h"
#include "quorix/memorystream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorix {
namespace {

String ascii(const char* text) {
    return String::fromASCII(text);
}

// Checks column access by index, then who keeps a column's data object alive, by comparing the
// image's reference count before and after the list is copied and dropped.
TEST(ColumnHeaderListTest, ColumnsDataAndCopies) {
    void* made = nullptr;
    // The instance comes back through an untyped pointer. The cast below is valid only because the
    // interface asked for here is the one it is cast to.
    ASSERT_EQ(GetPlugInManager()->createInstance(kColumnHeaderListClass, IColumnHeaderList::iid, &made), kResultOk);
    auto columns = adopt(static_cast<IColumnHeaderList*>(made));
    columns->addColumn(100, ascii("Title"), CString("title"), 0, 0);
    columns->addColumn(50, ascii("Size"), CString("size"), 0, 0);
    EXPECT_EQ(columns->count(), 2);
    EXPECT_EQ(*columns->getColumnID(1), CString("size"));
    EXPECT_EQ(columns->getColumnID(2), nullptr);
    EXPECT_EQ(columns->getColumnID(-1), nullptr);

    auto image = adopt(CreateImage(1, 1));
    Variant data;
    data.setObject(image.get());
    EXPECT_TRUE(columns->setColumnData(1, data));
    EXPECT_FALSE(columns->setColumnData(2, data));
    // retain returns the new count, so subtracting one gives the count before this call. The
    // release that follows restores it.
    uint32 held = image->retain() - 1;
    image->release();

    auto copy = adopt(CreateColumnHeaderList());
    // A column that is there beforehand shows that copyFrom replaces the columns: the count
    // afterwards is 2, not 3.
    copy->addColumn(1, ascii("old"), CString("old"), 0, 0);
    copy->copyFrom(*columns);
    ASSERT_EQ(copy->count(), 2);
    Variant copied;
    copy->getColumnData(copied, 1);
    EXPECT_EQ(copied.objectValue(), image.get());
    EXPECT_EQ(copy->getColumnWidth(0), 100);
    String title;
    copy->getColumnTitle(title, 1);
    EXPECT_EQ(title.compare(ascii("Size")), 0);
    // Dropping the list takes its reference to the image away, while the copy's column and the
    // variant copied each hold one. From held that is minus one plus two, hence held + 1.
    columns = nullptr;  // the copy keeps the data alive
    EXPECT_EQ(image->retain() - 1, held + 1);  // the copy's in place of the list's, and copied's
    image->release();
    // An index out of range empties the variant, so the image read into it earlier does not linger
    // as a wrong answer.
    copy->getColumnData(copied, 7);
    EXPECT_TRUE(copied.isEmpty());
}

struct TruncationCase {
    // Also becomes the suffix of the test's name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* text;
    int32 width;  // 7 pixels a character at size 12
    int32 mode;
    const char* expected;
};

class TruncateTextTest : public ::testing::TestWithParam<TruncationCase> {};

// Each text is cut twice, once without a port and once measured through a recording port, and both
// ways must agree.
TEST_P(TruncateTextTest, KeepsWhatFits) {
    const TruncationCase& c = GetParam();
    String text = ascii(c.text);
    Font font;
    TruncateText(text, c.width, font, c.mode, nullptr);
    EXPECT_EQ(text.compare(ascii(c.expected)), 0) << MutableCString(text, Encoding::kASCII).text();
    auto port = adopt(CreateRecordingPort(1));
    String measured = ascii(c.text);
    TruncateText(measured, c.width, font, c.mode, port.get());  // the port's metric is the same here
    EXPECT_EQ(measured.compare(text), 0);
}

// 49 pixels hold seven characters; the dots take three, which leaves four: all at the front, all
// at the back, or two on each side. 27 pixels still hold the dots (21), 20 do not, so the text
// becomes empty. kTruncateNone ignores the width.
INSTANTIATE_TEST_SUITE_P(Cases, TruncateTextTest,
                         ::testing::Values(TruncationCase{"Fits", "abcdef", 42, kTruncateEnd, "abcdef"},
                                           TruncationCase{"End", "abcdefghij", 49, kTruncateEnd, "abcd..."},
                                           TruncationCase{"Start", "abcdefghij", 49, kTruncateStart, "...ghij"},
                                           TruncationCase{"Middle", "abcdefghij", 49, kTruncateMiddle, "ab...ij"},
                                           TruncationCase{"OnlyDots", "abcdefghij", 27, kTruncateEnd, "..."},
                                           TruncationCase{"NotEvenDots", "abcdefghij", 20, kTruncateEnd, ""},
                                           TruncationCase{"NoneKeepsAll", "abcdefghij", 7, kTruncateNone, "abcdefghij"}),
                         [](const auto& info) { return info.param.name; });

TEST(ThemePainterTest, PlainPainterKnowsTheCheckBoxOnly) {
    // A null argument yields the plain painter, which knows one metric, answers 0 for metric 4 and
    // draws nothing.
    IThemePainter* painter = GetThemePainter(nullptr);
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->getThemeMetric(IThemePainter::kCheckBoxSize), 12);
    EXPECT_EQ(painter->getThemeMetric(4), 0);
    auto port = adopt(CreateRecordingPort(1));
    painter->drawPart(*port, 9, 0, Rect(0, 0, 10, 10));
    // A null image is accepted here. Neither drawing call may reach the port, so its count of
    // calls stays at 0.
    painter->drawImage(*port, nullptr, Rect(0, 0, 10, 10), 1, 0);
    EXPECT_EQ(port->countCalls(), 0);
    Rect extent;
    // Three characters of 7 pixels give the width of 21; the default font's line is 14 high.
    MeasureText(extent, ascii("abc"), Font(), nullptr);
    EXPECT_EQ(extent, Rect(0, 0, 21, 14));
}

TEST(PopupSelectorTest, HeadlessSelectorRecordsThePopup) {
    // The record of the last popup is shared, so it is cleared first; otherwise the count of 1
    // could include popups from elsewhere.
    ResetLastPopup();
    void* made = nullptr;
    ASSERT_EQ(GetPlugInManager()->createInstance(kPopupSelectorClass, IPopupSelector::iid, &made), kResultOk);
    auto selector = adopt(static_cast<IPopupSelector*>(made));
    selector->setBehavior(0);
    PopupPlacement placement;
    placement.x = 3;
    placement.y = 4;
    // With no screen nothing can be chosen, so popup returns false, yet it still records where and
    // how it was asked to open.
    EXPECT_FALSE(selector->popup(nullptr, placement, CString("TreeMenu")));
    const PopupRecord* record = GetLastPopup();
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(record->placement.x, 3);
    EXPECT_EQ(record->placement.y, 4);
    EXPECT_EQ(record->presentation, CString("TreeMenu"));
    EXPECT_EQ(record->behavior, 0);
    ResetLastPopup();
    EXPECT_EQ(GetLastPopup()->count, 0);
}

// Converts any object to a stream of fixed UTF-16 text, when it is willing.
class FixedConverter : public Unknown, public IObjectConverter {
public:
    // Keeps the pointer, not a copy, so the text has to outlive the converter. The tests pass
    // string literals.
    FixedConverter(const char* text, bool willing) : text(text), willing(willing) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
        return Unknown::queryInterface(iid, object);
    }
    // Looks at the wanted type only and ignores the object, which is why the tests can copy a null
    // object.
    bool canConvert(IUnknown*, const UID& iid) override { return willing && iid == kClipboardTextStream; }
    IUnknown* convert(IUnknown*, const UID&) override {
        // No reference is kept here, so the new stream passes to the caller.
        auto* stream = new MemoryStream;
        for (const char* c = text; *c; c++) {
            // An ASCII character followed by a zero byte is one little-endian UTF-16 unit: 'f' is
            // written as 66 00. No terminator is written.
            char unit[2] = {*c, 0};
            stream->write(unit, 2);
        }
        return static_cast<IStream*>(stream);  // left at its end: the clipboard reads from the start
    }
    const char* text;
    bool willing;
};

// The clipboard is shared by the whole program. Each test holds one of these, so that its
// converters, backend and text are undone even when an assertion ends it early.
struct ClipboardFixture {
    IClipboard* clipboard = GetClipboard();
    ~ClipboardFixture() {
        // Members are destroyed after this body has run, so the converters are still alive while
        // they are taken off.
        for (auto& converter : added)
            clipboard->removeConverter(converter.get());
        clipboard->setBackend(nullptr);
        clipboard->empty();
    }
    void add(const char* text, bool willing) {
        // Kept in the order of adding, so added[1] is the second converter a test put in.
        added.push_back(adopt(new FixedConverter(text, willing)));
        EXPECT_TRUE(clipboard->addConverter(added.back().get()));
    }
    std::vector<AutoPtr<FixedConverter>> added;
};

TEST(ClipboardTest, HoldsTextInMemory) {
    ClipboardFixture f;
    String text;
    f.clipboard->empty();
    EXPECT_FALSE(f.clipboard->getText(text));
    EXPECT_TRUE(f.clipboard->setText(ascii("copied")));
    EXPECT_TRUE(f.clipboard->getText(text));
    EXPECT_EQ(text.compare(ascii("copied")), 0);
    // Having no text and having an empty one differ: after empty() getText fails, after setting an
    // empty string it succeeds.
    EXPECT_TRUE(f.clipboard->setText(String()));
    EXPECT_TRUE(f.clipboard->getText(text));  // an empty text is still a text
    EXPECT_TRUE(text.isEmpty());
}

TEST(ClipboardTest, FirstWillingConverterDecides) {
    ClipboardFixture f;
    // Converters may be listed already, so the test checks the increase and not a fixed total.
    int32 before = f.clipboard->countConverters();
    f.add("first", false);
    f.add("second", true);
    f.add("third", true);
    EXPECT_FALSE(f.clipboard->addConverter(f.added[0].get()));  // listed already
    EXPECT_FALSE(f.clipboard->addConverter(nullptr));
    EXPECT_EQ(f.clipboard->countConverters(), before + 3);
    // The converters are asked in the order they were added. "first" refuses, so "second" supplies
    // the text and "third" is not used.
    EXPECT_TRUE(f.clipboard->copyObject(nullptr));
    String text;
    EXPECT_TRUE(f.clipboard->getText(text));
    EXPECT_EQ(text.compare(ascii("second")), 0);
    // With "second" gone the choice falls to "third"; removing the same converter again reports
    // false.
    EXPECT_TRUE(f.clipboard->removeConverter(f.added[1].get()));
    EXPECT_FALSE(f.clipboard->removeConverter(f.added[1].get()));
    EXPECT_TRUE(f.clipboard->copyObject(nullptr));
    f.clipboard->getText(text);
    EXPECT_EQ(text.compare(ascii("third")), 0);
    // No converter accepts this type, so the result is null.
    EXPECT_EQ(f.clipboard->convertObject(nullptr, IUnknown::iid), nullptr);
}

TEST(ClipboardTest, NothingConvertibleLeavesTheClipboardAlone) {
    ClipboardFixture f;
    f.add("never", false);
    f.clipboard->setText(ascii("kept"));
    // A failed copy must not clear what is there: the text set before it is still readable.
    EXPECT_FALSE(f.clipboard->copyObject(nullptr));
    String text;
    f.clipboard->getText(text);
    EXPECT_EQ(text.compare(ascii("kept")), 0);
}

// Stands in for a system clipboard. Its text is a public member, so the test can read what arrived
// and change it behind the clipboard's back.
class MemoryBackend : public Unknown, public IClipboardBackend {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IClipboardBackend)
        return Unknown::queryInterface(iid, object);
    }
    bool setText(const String& value) override {
        text = value;
        sets++;
        return true;
    }
    bool getText(String& out) override {
        out = text;
        return true;
    }
    String text;
    int32 sets = 0;
};

TEST(ClipboardTest, BackendReceivesAndAnswersText) {
    ClipboardFixture f;
    auto backend = adopt(new MemoryBackend);
    // Set while no backend is installed, so this text stays in the clipboard's own memory.
    f.clipboard->setText(ascii("before"));
    f.clipboard->setBackend(backend.get());
    EXPECT_TRUE(f.clipboard->setText(ascii("through")));
    EXPECT_EQ(backend->text.compare(ascii("through")), 0);
    // Changed directly in the backend. getText has to ask the backend on each call, since a
    // remembered copy would still say "through".
    backend->text = ascii("pasted");
    String text;
    EXPECT_TRUE(f.clipboard->getText(text));
    EXPECT_EQ(text.compare(ascii("pasted")), 0);
    // Without the backend the clipboard answers from its own memory again. That "before" comes
    // back shows that "through" went to the backend only.
    f.clipboard->setBackend(nullptr);
    f.clipboard->getText(text);
    EXPECT_EQ(text.compare(ascii("before")), 0);
}

}  // namespace
}  // namespace Quorix
