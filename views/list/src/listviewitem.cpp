// List view items: their details, detail cells, script properties and the clipboard converter.
#include "tessaly/views/list/listviewitem.h"

#include "quorix/gui/themepainter.h"
#include "quorix/memorystream.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/startup.h"
#include "quorix/textstreamer.h"

namespace Tessaly {

using namespace Quorix;

// Clipboard conversion at the end of the file reads the same title that the model draws, sorts and
// measures.
DEFINE_CLASS(ListViewItem, Object)

ListViewItem::ListViewItem(const String& title) : title(title) {}

// Members are listed by hand, so a field added to the class must be added here as well, or a copy
// starts with that field's default.
ListViewItem::ListViewItem(const ListViewItem& other)
    : Object(other),
      title(other.title),
      secondImage(other.secondImage),
      enabled(other.enabled),
      checked(other.checked),
      icon(other.icon),
      details(other.details) {}

ListViewItem::~ListViewItem() = default;

// Builds the attribute set on the first call, so an item without details carries only an empty
// pointer. Code that merely looks something up should go through getDetail(), which creates
// nothing.
Attributes& ListViewItem::getDetails() {
    if (!details)
        details = adopt(new Attributes);
    return *details;
}

// Two items are ordered by title. Against any other kind of object the order falls back to
// addresses, where only the object itself compares as equal.
int32 ListViewItem::compare(const Object& other) const {
    if (auto* item = dynamic_cast<const ListViewItem*>(&other))
        return title.compare(item->title, 0);
    if (this == &other)
        return 0;
    return this > &other ? 1 : -1;
}

bool ListViewItem::toString(String& text, int32) const {
    text = title;
    return true;
}

bool ListViewItem::getDetail(Variant& value, const CString& name) const {
    if (!details)
        return false;
    return details->getAttribute(value, name);
}

namespace {

// The text of a detail value that is no object.
String detailText(const Variant& value) {
    String text;
    value.toString(text);
    return text;
}

}  // namespace

// False means that the item has no detail of this name. A detail that is found but yields no text
// draws nothing and still returns true, so the cell counts as handled.
bool ListViewItem::drawDetail(const DrawInfo& info, const CString& columnId, const int32& alignment) {
    Variant value;
    if (!getDetail(value, columnId))
        return false;
    String text;
    if (value.isObject()) {
        // An object is first asked for an image; only one that is no image is shown by the text of
        // its toString().
        if (auto image = queryBorrowed<IImage>(value.objectValue())) {
            ItemModel::drawIcon(info, image.get(), enabled);
            return true;
        }
        if (Object* object = nativeObjectCast(value.objectValue()))
            object->toString(text, 0);
    } else if ((value.isInt() || value.isFloat()) && (value.getType() & Variant::kBool)) {
        // The kBool flag decides, not the value: a flagged 1 becomes a ticked box, while a plain 1
        // goes to the last branch and is printed as text.
        ItemModel::drawCheckBox(info, value.asLargeInt() != 0, enabled, alignment);
        return true;
    } else {
        text = detailText(value);
    }
    if (!text.isEmpty())
        ItemModel::drawItemText(info, text, enabled, 0, &alignment);
    return true;
}

// The result is a reference, so the empty string has to be static to outlive the call.
const CString& ListViewItem::getKind() const {
    static const CString empty;
    return empty;
}

// Details that hold an object have no measured extent and are refused here, although drawDetail()
// can paint them.
bool ListViewItem::measureDetail(Rect& extent, const CString& columnId, const ItemStyle& style) {
    Variant value;
    if (!getDetail(value, columnId) || value.isObject())
        return false;
    MeasureText(extent, detailText(value), style.font ? *style.font : Font(), nullptr);
    return true;
}

// The caller receives a reference of its own through retain() and has to release it.
IObject* ListViewItem::getObject() {
    retain();
    return asObject();
}

bool ListViewItem::getProperty(Variant& value, const CString& name) {
    if (name == CString("title")) {
        value = title;
        return true;
    }
    if (name == CString("icon")) {
        value.setObject(getIcon());
        return true;
    }
    if (name == CString("details")) {
        // Reading this property creates the set if needed, so a script gets an object to work with
        // even for a new item.
        value = getDetails().asUnknown();
        return true;
    }
    return false;
}

// A title value that is no string empties the title and still returns true. The "details" property
// can be read but is not accepted here.
bool ListViewItem::setProperty(const CString& name, const Variant& value) {
    if (name == CString("title")) {
        title = value.isString() ? value.asString() : String();
        return true;
    }
    if (name == CString("icon")) {
        icon = queryInterfacePtr<IImage>(value.isObject() ? value.objectValue() : nullptr);
        return true;
    }
    return false;
}

tresult ListViewItemConverter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
    return Unknown::queryInterface(iid, object);
}

ListViewItemConverter& ListViewItemConverter::instance() {
    static auto* converter = new ListViewItemConverter;  // lives as long as the process
    return *converter;
}

namespace {

// The list of a clipboard request, or null when the request is not one for a text stream.
AutoPtr<IUnknownList> itemListOf(IUnknown* data, const UID& iid) {
    if (iid != kClipboardTextStream)
        return nullptr;
    return queryInterfacePtr<IUnknownList>(data);
}

// Walks the list: visit(item) for every element that is an item; false from visit stops.
template <class Visit>
void forEachItem(IUnknownList& list, Visit visit) {
    auto iterator = adopt(list.createIterator());
    if (!iterator)
        return;
    while (IUnknown* element = iterator->nextObject())
        if (auto* item = nativeCast<ListViewItem>(element))
            if (!visit(*item))
                return;
}

}  // namespace

// The first item alone decides, because the visitor stops after it: a list whose first item is
// untitled is refused, whatever follows. With no item in the list the answer stays false.
bool ListViewItemConverter::canConvert(IUnknown* data, const UID& iid) {
    auto list = itemListOf(data, iid);
    if (!list)
        return false;
    bool convertible = false;
    forEachItem(*list, [&](ListViewItem& item) {
        convertible = !item.title.isEmpty();
        return false;
    });
    return convertible;
}

IUnknown* ListViewItemConverter::convert(IUnknown* data, const UID& iid) {
    auto list = itemListOf(data, iid);
    if (!list)
        return nullptr;
    auto stream = adopt(new MemoryStream);
    {
        // The streamer gets a scope of its own so that it is gone, and its text written, before
        // the stream is rewound below.
        auto streamer = adopt(CreateTextStreamer(stream.get(), Encoding::kUTF16LE, LineFormat::kCRLF,
                                                 TextStreamerFlags::kNoByteOrderMark));
        if (!streamer)
            return nullptr;
        bool first = true;
        forEachItem(*list, [&](ListViewItem& item) {
            if (item.title.isEmpty())
                return true;
            // The break goes in front of each title but the first, so none trails: "A", "", "B"
            // gives A, one line break, B.
            if (!first)
                streamer->writeNewline();
            streamer->writeString(item.title, false);
            first = false;
            return true;
        });
    }  // the streamer writes what it holds when it goes
    // Writing leaves the position at the end; without the rewind a reader would start behind the
    // text.
    stream->seek(0, IStream::kSeekSet);
    // detach() passes the reference on to the caller instead of dropping it with the local
    // pointer.
    return static_cast<IStream*>(stream.detach());
}

namespace {

bool addListViewItemConverter() {
    GetClipboard()->addConverter(&ListViewItemConverter::instance());
    return true;
}

// Has to name the same object that was added, which instance() ensures by returning one converter
// for every call.
void removeListViewItemConverter() {
    GetClipboard()->removeConverter(&ListViewItemConverter::instance());
}

Initializer listViewItemInit(addListViewItemConverter, "ListViewItem", 100);
Terminator listViewItemTerm(removeListViewItemConverter, 100);

}  // namespace

}  // namespace Tessaly
