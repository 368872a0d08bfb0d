// List view items: details and their cells, ordering, script properties, and the clipboard text
// of a list of items byte for byte.
#include "list_fixtures.h"

#include "quorix/memorystream.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/startup.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

// Details are made on demand. getDetail and findDetails look without making them, while reading
// the details property creates the object, so the order of these checks matters.
TEST(ListItemTest, NewItemHasNoDetailsUntilAsked) {
    auto item = adopt(new ListViewItem(text("a")));
    EXPECT_TRUE(item->enabled);
    EXPECT_FALSE(item->checked);
    EXPECT_EQ(item->getIcon(), nullptr);
    Variant value;
    EXPECT_FALSE(item->getDetail(value, CString("size")));
    EXPECT_EQ(item->findDetails(), nullptr);
    EXPECT_TRUE(item->getProperty(value, CString("details")));
    EXPECT_NE(value.objectValue(), nullptr);
    // The details object exists by now but holds no size, so the answer is still false.
    EXPECT_FALSE(item->getDetail(value, CString("size")));
    item->getDetails().setAttribute(CString("size"), Variant(3));
    EXPECT_TRUE(item->getDetail(value, CString("size")));
    EXPECT_EQ(value.asInt(), 3);
}

// One detail value with the item's enabled flag, the expected return value of drawDetail, and the
// drawing expected from it.
struct DetailCase {
    const char* name;
    Variant value;
    bool enabled;
    bool answer;
    // What the recording theme and the port saw.
    int32 part;             // -1: no check box
    // Compared for check boxes alone; it has no effect when part is -1.
    int32 state;
    const char* text;       // nullptr: no string drawn
};

class DetailCellTest : public ::testing::TestWithParam<DetailCase> {};

// The kind of the value decides the path: a boolean becomes a themed check box, other values
// become text on the port, and a missing detail draws nothing and returns false.
TEST_P(DetailCellTest, DrawsByKind) {
    const DetailCase& c = GetParam();
    auto item = adopt(new ListViewItem(text("item")));
    item->enabled = c.enabled;
    // An empty value is not stored, so the item never gets a details object. This is the Missing
    // case.
    if (!c.value.isEmpty())
        item->getDetails().setAttribute(CString("d"), c.value);
    auto port = adopt(CreateRecordingPort(1));
    auto theme = adopt(new RecordingTheme);
    auto view = adopt(CreateView(Rect(0, 0, 100, 20)));
    // The item reaches the recording theme through this attribute of the view it draws for. The
    // cast picks the ITheme base that the attribute stands for.
    view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get())));
    Rect cell(0, 0, 100, 20);
    Font font;
    Color color{255, 255, 255};
    // The style keeps pointers to font and color, and the draw info keeps pointers to cell and
    // style, so these locals have to live until drawDetail has returned.
    ItemStyle style;
    style.font = &font;
    style.textColor = &color;
    style.backColor = &color;
    DrawInfo info{view.get(), port.get(), &cell, &style, 0};
    int32 alignment = kItemAlignLeft;
    EXPECT_EQ(item->drawDetail(info, CString("d"), alignment), c.answer);
    if (c.part >= 0) {
        ASSERT_EQ(theme->calls.size(), 1u);
        EXPECT_EQ(theme->calls[0].part, c.part);
        EXPECT_EQ(theme->calls[0].state, c.state);
        // The box is 12 pixels square in a cell 20 high, so it starts at (20 - 12) / 2 = 4 and
        // ends at 16.
        EXPECT_EQ(theme->calls[0].rect, Rect(0, 4, 12, 16));  // left aligned
    } else {
        EXPECT_TRUE(theme->calls.empty());
    }
    if (c.text) {
        // Exactly one drawing call, so text that was drawn twice or in pieces fails here.
        ASSERT_EQ(port->countCalls(), 1);
        EXPECT_EQ(port->getCall(0)->text.compare(text(c.text)), 0);
    } else {
        EXPECT_EQ(port->countCalls(), 0);
    }
}

// Adds the boolean flag to the type and keeps the number itself, so 0.7 remains 0.7 and drawDetail
// has to turn it into a state.
Variant boolean(Variant value) {
    value.setType(value.getType() | Variant::kBool);
    return value;
}

// In these cases part 2 is the unchecked box and part 3 the checked one, with state 0 for an
// enabled item and 3 for a disabled one. 0.7 truncates to 0 and is unchecked. Empty text returns
// true although nothing is drawn, unlike a missing detail. The names become test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailCellTest,
    ::testing::Values(DetailCase{"Missing", Variant(), true, false, -1, 0, nullptr},
                      DetailCase{"FractionTruncatesToUnchecked", boolean(Variant(0.7)), true, true, 2, 0, nullptr},
                      DetailCase{"OneIsChecked", boolean(Variant(int64(1))), false, true, 3, 3, nullptr},
                      DetailCase{"PlainNumberIsText", Variant(int64(42)), true, true, -1, 0, "42"},
                      DetailCase{"EmptyTextDrawsNothing", Variant(""), true, true, -1, 0, nullptr},
                      DetailCase{"Text", Variant("12 kB"), true, true, -1, 0, "12 kB"}),
    [](const auto& info) { return info.param.name; });

// An image detail goes to the theme's painter, while any other object is drawn as its text, which
// for a list item is its title.
TEST(ListItemTest, ImageAndObjectDetails) {
    auto item = adopt(new ListViewItem(text("item")));
    auto image = adopt(CreateImage(4, 4));
    auto other = adopt(new ListViewItem(text("named")));
    Variant imageValue;
    imageValue.setObject(image.get());
    Variant objectValue;
    objectValue.setObject(other->asUnknown());
    item->getDetails().setAttribute(CString("image"), imageValue);
    item->getDetails().setAttribute(CString("object"), objectValue);
    auto port = adopt(CreateRecordingPort(1));
    auto theme = adopt(new RecordingTheme);
    auto view = adopt(CreateView(Rect(0, 0, 100, 20)));
    view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get())));
    Rect cell(0, 0, 100, 20);
    // No font or colours are set here, and the text of the object detail is still drawn.
    ItemStyle style;
    DrawInfo info{view.get(), port.get(), &cell, &style, 0};
    int32 alignment = kItemAlignLeft;
    EXPECT_TRUE(item->drawDetail(info, CString("image"), alignment));
    ASSERT_EQ(theme->calls.size(), 1u);
    EXPECT_EQ(theme->calls[0].image, image.get());
    // The image gets the whole cell, although it is 4 by 4 itself.
    EXPECT_EQ(theme->calls[0].rect, cell);
    EXPECT_TRUE(item->drawDetail(info, CString("object"), alignment));
    ASSERT_EQ(port->countCalls(), 1);
    EXPECT_EQ(port->getCall(0)->text.compare(text("named")), 0);

    Rect extent;
    // Images have no measured extent; the answer is false even though the detail exists and can be
    // drawn.
    EXPECT_FALSE(item->measureDetail(extent, CString("image"), style));
    item->getDetails().setAttribute(CString("size"), Variant(int64(1234)));
    EXPECT_TRUE(item->measureDetail(extent, CString("size"), style));
    // The number is measured as its text 1234: four characters of 7 pixels give 28, and the line
    // is 14 high.
    EXPECT_EQ(extent, Rect(0, 0, 28, 14));
}

// Titles compare by exact case, so b and B differ while two separate items titled b are equal.
// Against an object that is not a list item there is no title to compare, and the addresses
// decide.
TEST(ListItemTest, CompareTitlesExactlyElseByAddress) {
    auto lower = adopt(new ListViewItem(text("b")));
    auto upper = adopt(new ListViewItem(text("B")));
    auto same = adopt(new ListViewItem(text("b")));
    EXPECT_EQ(lower->compare(*same), 0);
    EXPECT_NE(lower->compare(*upper), 0);
    // Swapping the two sides must flip the sign, which a sort depends on.
    EXPECT_EQ(lower->compare(*upper), -upper->compare(*lower));
    auto object = adopt(new ListViewModel::ColumnInfo);
    // Which object lies higher in memory varies from run to run, so the expected sign is worked
    // out here. The addresses are compared as integers because C++ leaves the order of unrelated
    // pointers unspecified.
    int32 expected = reinterpret_cast<uintptr_t>(lower.get()) > reinterpret_cast<uintptr_t>(object.get()) ? 1 : -1;
    EXPECT_EQ(lower->compare(*object), expected);
}

// A clone has its own title and checked flag but points to the same details object, so an
// attribute set through one of the two shows in the other.
TEST(ListItemTest, CopySharesDetailsAndIcon) {
    auto item = adopt(new ListViewItem(text("a")));
    auto icon = adopt(CreateImage(2, 2));
    item->setIcon(icon.get());
    item->checked = true;
    item->getDetails().setAttribute(CString("k"), Variant(1));
    // clone returns a new object through a base pointer; adopt takes over its reference.
    auto copy = adopt(static_cast<ListViewItem*>(item->clone()));
    EXPECT_EQ(copy->getIcon(), icon.get());
    EXPECT_EQ(copy->findDetails(), item->findDetails());
    EXPECT_TRUE(copy->checked);
    String title;
    copy->toString(title);
    EXPECT_EQ(title.compare(text("a")), 0);
}

// The script side can reach icon and title, while checked is refused for reading and for writing
// alike.
TEST(ListItemTest, ScriptProperties) {
    auto item = adopt(new ListViewItem(text("a")));
    auto icon = adopt(CreateImage(2, 2));
    Variant value;
    value.setObject(icon.get());
    EXPECT_TRUE(item->setProperty(CString("icon"), value));
    EXPECT_EQ(item->getIcon(), icon.get());
    String word = text("not an image");
    // A value that is not an image clears the icon and still counts as handled.
    EXPECT_TRUE(item->setProperty(CString("icon"), Variant(word)));
    EXPECT_EQ(item->getIcon(), nullptr);
    String title = text("new");
    EXPECT_TRUE(item->setProperty(CString("title"), Variant(title)));
    EXPECT_TRUE(item->getProperty(value, CString("title")));
    EXPECT_EQ(value.asString().compare(title), 0);
    // A number is not converted to text here: the title becomes empty, and the call still returns
    // true.
    EXPECT_TRUE(item->setProperty(CString("title"), Variant(5)));
    EXPECT_TRUE(item->title.isEmpty());
    EXPECT_FALSE(item->setProperty(CString("checked"), Variant(1)));
    EXPECT_FALSE(item->getProperty(value, CString("checked")));
}

// The list the clipboard hands the converter.
AutoPtr<UnknownList> listOf(std::initializer_list<IUnknown*> elements) {
    auto list = adopt(new UnknownList);
    for (IUnknown* element : elements)
        list->add(element, true);
    return list;
}

// Data without a memory stream gives a marker text, so the comparison in the test fails with a
// readable value.
std::string streamBytes(IUnknown* data) {
    auto stream = queryInterfacePtr<IMemoryStream>(data);
    if (!stream)
        return "<no stream>";
    // Built with an explicit size because UTF-16 text is full of zero bytes, which would end a
    // plain C string.
    return std::string(static_cast<const char*>(stream->getMemoryAddress()), size_t(stream->getSize()));
}

// The column info and the item without a title are passed over and leave no blank line, so four
// list elements come out as two lines.
TEST(ListItemTest, ConverterWritesNonEmptyTitlesInUtf16Lines) {
    auto x = adopt(new ListViewItem(text("x")));
    auto other = adopt(new ListViewModel::ColumnInfo);
    auto empty = adopt(new ListViewItem);
    auto y = adopt(new ListViewItem(String::fromUTF8("\xC3\xBF")));  // U+00FF
    auto list = listOf({x->asUnknown(), other->asUnknown(), empty->asUnknown(), y->asUnknown()});
    ListViewItemConverter& converter = ListViewItemConverter::instance();
    EXPECT_TRUE(converter.canConvert(list->asUnknownList(), kClipboardTextStream));
    auto data = adopt(converter.convert(list->asUnknownList(), kClipboardTextStream));
    // Four units of two bytes, low byte first: x, carriage return, line feed and U+00FF, with no
    // byte order mark. The length of 8 is given because the literal contains zero bytes.
    EXPECT_EQ(streamBytes(data.get()), std::string("x\0\r\0\n\0\xFF\0", 8));
    auto stream = queryInterfacePtr<IStream>(data.get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->getPosition(), 0);  // ready to be read

    auto single = listOf({x->asUnknown()});
    data = adopt(converter.convert(single->asUnknownList(), kClipboardTextStream));
    EXPECT_EQ(streamBytes(data.get()), std::string("x\0", 2));  // no line end after the last
}

// canConvert looks at the first list item it meets, and elements that are not list items do not
// count for this.
TEST(ListItemTest, ConverterRefusesOtherRequests) {
    auto empty = adopt(new ListViewItem);
    auto y = adopt(new ListViewItem(text("y")));
    auto other = adopt(new ListViewModel::ColumnInfo);
    ListViewItemConverter& converter = ListViewItemConverter::instance();
    // The second item has a title, but the first has none, and that settles the answer.
    auto emptyFirst = listOf({empty->asUnknown(), y->asUnknown()});
    EXPECT_FALSE(converter.canConvert(emptyFirst->asUnknownList(), kClipboardTextStream));  // the first item decides
    auto noItems = listOf({other->asUnknown()});
    EXPECT_FALSE(converter.canConvert(noItems->asUnknownList(), kClipboardTextStream));
    // The column info in front is skipped, so y is the first item and the list is accepted.
    auto withY = listOf({other->asUnknown(), y->asUnknown()});
    EXPECT_TRUE(converter.canConvert(withY->asUnknownList(), kClipboardTextStream));
    EXPECT_FALSE(converter.canConvert(withY->asUnknownList(), IUnknown::iid));
    // convert checks the requested format itself and returns null, so a caller need not have asked
    // canConvert first.
    EXPECT_EQ(converter.convert(withY->asUnknownList(), IUnknown::iid), nullptr);
    EXPECT_FALSE(converter.canConvert(y->asUnknown(), kClipboardTextStream));  // not a list
    EXPECT_EQ(converter.convert(nullptr, kClipboardTextStream), nullptr);
}

// Follows the converter over its whole life: the initializers register it, copied items can then
// be read as text, and after terminate the clipboard no longer accepts them.
TEST(ListItemTest, StartUpHookPutsTheConverterOnTheClipboard) {
    IClipboard* clipboard = GetClipboard();
    ASSERT_TRUE(runInitializers());
    auto a = adopt(new ListViewItem(text("a")));
    auto b = adopt(new ListViewItem(text("b")));
    auto list = listOf({a->asUnknown(), b->asUnknown()});
    // The list goes in as an object, and the text read back below has passed through the
    // converter, with a line end between the items and none at the end.
    EXPECT_TRUE(clipboard->copyObject(list->asUnknownList()));
    String copied;
    EXPECT_TRUE(clipboard->getText(copied));
    EXPECT_EQ(copied.compare(text("a\r\nb")), 0);
    terminate();
    // Emptied so that the text copied earlier cannot answer the last getText; what remains is the
    // effect of the refused copy.
    clipboard->empty();
    EXPECT_FALSE(clipboard->copyObject(list->asUnknownList()));
    EXPECT_FALSE(clipboard->getText(copied));
}

}  // namespace
}  // namespace Tessaly::Test
