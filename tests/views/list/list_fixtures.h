// Test doubles of the GUI side of the list models: an item view with rows of a fixed height
// over a plain framework view, a theme that records what its painter is asked to draw, an
// observer that records the messages a model signals, and a menu.
#pragma once

#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/list/listviewmodel.h"

#include "quorix/gui/themepainter.h"
#include "quorix/object/message.h"

#include <string>
#include <vector>

namespace Tessaly::Test {

using namespace Quorix;

// Rows of kRowHeight pixels from the top; row i is item position i while below rowCount.
class FakeItemView : public Object, public IItemView, public IView, public IItemSelection, public IListViewType {
public:
    // Row bounds, hit testing and rowPoint all derive from this height, so they agree with each
    // other. Row 2, for example, spans y from 40 up to 60.
    static constexpr int32 kRowHeight = 20;

    // The view made by CreateView is adopted, so this object holds it through view. With the
    // default rowCount of 0, findItem and visitItemsInRect find no rows until a test sets a count.
    explicit FakeItemView(int32 rowCount = 0, const Rect& size = Rect(0, 0, 200, 400))
        : view(adopt(CreateView(size))), rowCount(rowCount) {}

    // Each interface the fake stands for is offered here before Object gets the request, so a
    // model can reach the selection or the view type from the item view it was given.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemView)
        QUORIX_QUERY_INTERFACE(iid, object, IView)
        QUORIX_QUERY_INTERFACE(iid, object, IItemSelection)
        QUORIX_QUERY_INTERFACE(iid, object, IListViewType)
        return Object::queryInterface(iid, object);
    }
    // Several bases declare retain and release. Both go to Object, so a reference taken through
    // one interface can be given back through another.
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    // These name the wanted base explicitly, where a plain pointer to the fake could convert to
    // several interfaces.
    IView* asView() { return this; }
    IItemView* asItemView() { return this; }

    // IItemView
    IItemSelection* getSelection() override { return this; }
    // With select set, the whole selection is replaced by this one position; without it the
    // selection stays as it was. The change is not entered in selectCalls.
    void setFocusItem(const ItemIndex& index, bool select) override {
        focus = index.getPosition();
        if (select)
            selected = {focus};
    }
    // Records the asked rect even when no row lies in it, then offers the touched rows from top to
    // bottom. A rect from y 30 to 50 reaches row 1 (20 to 40) and row 2 (40 to 60). Row bounds are
    // 200 wide whatever the size of the view.
    void visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) override {
        visitedRects.push_back(rect);
        for (int32 row = 0; row < rowCount; row++) {
            Rect bounds(0, row * kRowHeight, 200, (row + 1) * kRowHeight);
            // The visitor is asked after the overlap test, so it sees touched rows alone. Its
            // false answer ends the walk.
            if (!bounds.intersected(rect).isEmpty() && !visitor.visitItem(ItemIndex::fromPosition(row)))
                return;
        }
    }
    // Hit testing looks at y and ignores x. A y of 45 gives row 2; a y at or beyond rowCount *
    // kRowHeight finds nothing and leaves out untouched.
    bool findItem(ItemIndex& out, const Point& position) override {
        int32 row = position.y / kRowHeight;
        // Integer division rounds toward zero, so a y of -5 would come out as row 0. The sign of y
        // is therefore tested itself.
        if (position.y < 0 || row >= rowCount)
            return false;
        out = ItemIndex::fromPosition(row);
        return true;
    }
    // A negative focus means no item has it; out is then left as the caller passed it.
    bool getFocusItem(ItemIndex& out) override {
        if (focus < 0)
            return false;
        out = ItemIndex::fromPosition(focus);
        return true;
    }
    // The call is recorded but selected does not change, so isSelected and the iterator keep
    // answering with what the test put in selected.
    void selectItem(const ItemIndex& index, bool state) override {
        selectCalls.push_back({index.getPosition(), state});
    }
    void invalidateItem(const ItemIndex& index) override { invalidated.push_back(index.getPosition()); }
    // The handler is stored before begin runs, so that moveTo can go on driving it after the
    // model's mouse handling has returned. A second press replaces the stored handler.
    void beginMouseTracking(IMouseHandler* handler, const MouseEvent& event) override {
        tracking = share(handler);
        handler->begin(event);
    }

    // IItemSelection: the positions in selected, in order.
    IItemIterator* createIterator() override { return new Iterator(selected); }
    // Looks in selected alone, without regard to rowCount, so a position past the last row counts
    // as selected if a test lists it.
    bool isSelected(const ItemIndex& index) override {
        for (int32 position : selected)
            if (position == index.getPosition())
                return true;
        return false;
    }

    // IListViewType
    void setViewType(int32 type) override { viewType = type; }

    // IObserver: the messages the model sends to its views.
    void notify(ISubject*, const IMessage& message) override { notified.push_back(message.getID().text()); }

    // A move of the press being tracked.
    bool moveTo(Point where) {
        // The event carries the left button, as in a drag. Without a tracked handler the answer is
        // false and nothing is triggered.
        MouseEvent event(MouseEvent::kMouseMove, where, kLeftButton);
        return tracking && tracking->trigger(event, IMouseHandler::kMoved);
    }
    // The middle of the row, away from its edges: row 2 gives the point (10, 50).
    static Point rowPoint(int32 row) { return {10, row * kRowHeight + kRowHeight / 2}; }

    // IView: the plain view's.
    bool getAttribute(Variant& value, int32 id) override { return view->getAttribute(value, id); }
    bool setAttribute(int32 id, const Variant& value) override { return view->setAttribute(id, value); }
    Rect getSize() override { return view->getSize(); }
    void setSize(const Rect& size, bool invalidate) override { view->setSize(size, invalidate); }
    StyleFlags getStyle() override { return view->getStyle(); }
    IVisualStyle* getVisualStyle() override { return view->getVisualStyle(); }
    void setVisualStyle(IVisualStyle* style) override { view->setVisualStyle(style); }
    IView* getParent() override { return view->getParent(); }
    int32 countChildren() override { return view->countChildren(); }
    IView* getChild(int32 index) override { return view->getChild(index); }
    bool addChild(IView* child) override { return view->addChild(child); }
    bool removeChild(IView* child) override { return view->removeChild(child); }
    // Recorded for the test and still passed on, so the plain view's own list of invalid rects is
    // kept up as well.
    void invalidate(const Rect& rect) override {
        invalidatedRects.push_back(rect);
        view->invalidate(rect);
    }
    void update(const Rect& rect) override { view->update(rect); }
    int32 getCursor() override { return view->getCursor(); }
    void setCursor(int32 cursor) override { view->setCursor(cursor); }
    bool sendEvent(GUIEvent& event) override { return view->sendEvent(event); }
    bool handleEventDefault(GUIEvent& event) override { return view->handleEventDefault(event); }
    int32 countInvalidRects() override { return view->countInvalidRects(); }
    Rect getInvalidRect(int32 index) override { return view->getInvalidRect(index); }
    void redraw(IGraphicsPort& port) override { view->redraw(port); }
    void setUpdatePort(IGraphicsPort* port) override { view->setUpdatePort(port); }
    Point toRoot(const Point& p) override { return view->toRoot(p); }
    Point fromRoot(const Point& p) override { return view->fromRoot(p); }

    AutoPtr<IView> view;
    int32 rowCount;
    // -1 stands for no focus; getFocusItem relies on it.
    int32 focus = -1;
    // Kept in the order given, duplicates included, and handed out by createIterator in that
    // order.
    std::vector<int32> selected;
    std::vector<int32> invalidated;
    std::vector<Rect> invalidatedRects;
    std::vector<Rect> visitedRects;
    // Position and wanted state of each selectItem call, in call order.
    std::vector<std::pair<int32, bool>> selectCalls;
    std::vector<std::string> notified;
    // Stays -1 until setViewType is called, which lets a test tell that no type was set.
    int32 viewType = -1;
    AutoPtr<IMouseHandler> tracking;

private:
    // Walks its own copy of the positions, so a model may change the view's selection or remove
    // items while it iterates.
    class Iterator : public Unknown, public IItemIterator {
    public:
        explicit Iterator(std::vector<int32> positions) : positions(std::move(positions)) {}
        QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
        tresult queryInterface(const UID& iid, void** object) override {
            QUORIX_QUERY_INTERFACE(iid, object, IItemIterator)
            return Unknown::queryInterface(iid, object);
        }
        // At the end it returns false and leaves out alone; further calls go on returning false.
        bool next(ItemIndex& out) override {
            if (at >= positions.size())
                return false;
            out = ItemIndex::fromPosition(positions[at++]);
            return true;
        }

    private:
        std::vector<int32> positions;
        size_t at = 0;
    };
};

// One call that the recording theme's painter received.
struct PainterCall {
    // Tells which fields were filled: an image call sets image, opacity, imageStyle and perhaps
    // frame, a part call sets part and state. Both set rect, and the rest keep their defaults.
    enum Kind { kImage, kPart } kind = kImage;
    // A plain pointer that holds no reference. Compare it while the test still owns the image.
    IImage* image = nullptr;
    Rect rect;
    float opacity = 0;
    int32 imageStyle = 0;
    int32 part = 0;
    int32 state = 0;
    int32 frame = -1;  // the image's current frame at the call (-1: no frames)
};

// A theme whose painter records its calls; the check box size is checkBoxSize.
class RecordingTheme : public Unknown, public ITheme, public IThemePainter {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITheme)
        QUORIX_QUERY_INTERFACE(iid, object, IThemePainter)
        return Unknown::queryInterface(iid, object);
    }

    void getLocation(String& url) override { url.empty(); }
    const char* getApplicationId() override { return ""; }
    // Lookups by name give null for every name, so what a model draws has to come through the
    // painter calls below.
    IView* createView(const CString&, IUnknown*) override { return nullptr; }
    IImage* getImage(const CString&) override { return nullptr; }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }

    // Any metric other than the check box size is reported as 0.
    int32 getThemeMetric(int32 metric) override { return metric == kCheckBoxSize ? checkBoxSize : 0; }
    void drawImage(IGraphicsPort&, IImage* image, const Rect& rect, float opacity, int32 imageStyle) override {
        PainterCall call;
        call.image = image;
        call.rect = rect;
        call.opacity = opacity;
        call.imageStyle = imageStyle;
        // The frame is read now because the image is shared and its current frame may be another
        // one by the time the test looks. An image without frames leaves the default of -1.
        if (auto frames = queryBorrowed<IImageFrames>(image))
            call.frame = frames->getCurrentFrame();
        calls.push_back(call);
    }
    void drawPart(IGraphicsPort&, int32 part, int32 state, const Rect& rect) override {
        PainterCall call;
        call.kind = PainterCall::kPart;
        call.part = part;
        call.state = state;
        call.rect = rect;
        calls.push_back(call);
    }

    // The default of 12 centres a check box in a 20 pixel cell with (20 - 12) / 2 = 4 pixels above
    // it. It can be changed before drawing.
    int32 checkBoxSize = 12;
    std::vector<PainterCall> calls;
};

// An image with named frames.
class FramedImage : public Unknown, public IImage, public IImageFrames {
public:
    // The number of names is also the number of frames, and a name's place in the list is its
    // frame index.
    FramedImage(int32 width, int32 height, std::vector<std::string> names)
        : width(width), height(height), names(std::move(names)) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IImage)
        QUORIX_QUERY_INTERFACE(iid, object, IImageFrames)
        return Unknown::queryInterface(iid, object);
    }
    int32 getWidth() override { return width; }
    int32 getHeight() override { return height; }
    const Color* getPixels() override { return nullptr; }
    bool setPixel(int32, int32, const Color&) override { return false; }
    int32 countFrames() override { return int32(names.size()); }
    // Names compare exactly, the first of two equal names wins, and an unknown name gives -1.
    int32 getFrameIndex(const CString& name) override {
        for (size_t i = 0; i < names.size(); i++)
            if (names[i] == name.text())
                return int32(i);
        return -1;
    }
    int32 getCurrentFrame() override { return current; }
    // An index outside the frames is refused and the current frame stays. With no names at all
    // every index is refused, while current remains 0.
    bool setCurrentFrame(int32 index) override {
        if (index < 0 || index >= countFrames())
            return false;
        current = index;
        return true;
    }

    int32 width;
    int32 height;
    std::vector<std::string> names;
    int32 current = 0;
};

// The messages a subject signalled: id and the text of each argument ("null" for a null
// object, the item's title for an item, the number for a number).
class MessageRecorder : public Object {
public:
    // Builds entries such as itemFocused(a), with further arguments set off by commas. The
    // arguments are turned to text at once, so the entry does not follow later changes to an item.
    void notify(ISubject*, const IMessage& message) override {
        std::string entry = message.getID().text();
        for (int32 i = 0; i < message.getArgCount(); i++) {
            const Variant& argument = message.getArg(i);
            entry += i == 0 ? "(" : ",";
            if (argument.isObject()) {
                // A list item is recognised first and shows its title. Another object becomes the
                // word object, and a null one the word null.
                auto* item = nativeCast<ListViewItem>(argument.objectValue());
                entry += item ? MutableCString(item->title, Encoding::kUTF8).text() : argument.objectValue() ? "object" : "null";
            } else {
                String text;
                argument.toString(text);
                entry += MutableCString(text, Encoding::kUTF8).text();
            }
        }
        // The bracket was opened with the first argument, so a message without arguments stays a
        // bare id such as changed.
        if (message.getArgCount() > 0)
            entry += ")";
        messages.push_back(entry);
    }
    std::vector<std::string> messages;
};

// A menu that reports no items and clears the title it is asked for.
class TestMenu : public Unknown, public IPopupMenu {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPopupMenu)
        return Unknown::queryInterface(iid, object);
    }
    int32 countItems() override { return 0; }
    void getItemTitle(String& out, int32) override { out.empty(); }
};

// Meant for ASCII literals; text beyond ASCII has to be made with String::fromUTF8 instead.
inline String text(const char* ascii) {
    return String::fromASCII(ascii);
}

// A model of items titled by the texts, each enabled and unchecked.
inline AutoPtr<ListViewModel> makeModel(std::initializer_list<const char*> titles) {
    // Each item's local reference ends with its turn of the loop, so the model's own hold on the
    // item is what keeps it alive afterwards.
    auto model = adopt(new ListViewModel);
    for (const char* title : titles) {
        auto item = adopt(new ListViewItem(text(title)));
        model->addItem(item.get());
    }
    return model;
}

// The checked flags of the model's items as a text of 0 and 1.
inline std::string checkMarks(const ListViewModel& model) {
    // One mark for each item in model order: of three items with the middle one checked, the
    // result is 010.
    std::string marks;
    for (int32 i = 0; i < model.countListItems(); i++)
        marks += model.getItem(i)->checked ? '1' : '0';
    return marks;
}

// Titles in model order with one space between them, and an empty string for an empty model. Use
// titles without spaces, or the result cannot be told apart.
inline std::string titles(const ListViewModel& model) {
    std::string result;
    for (int32 i = 0; i < model.countListItems(); i++) {
        if (i > 0)
            result += ' ';
        result += MutableCString(model.getItem(i)->title, Encoding::kUTF8).text();
    }
    return result;
}

}  // namespace Tessaly::Test
