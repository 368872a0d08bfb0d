// The store dialog of presets and the preset menu, drawn from the skin's forms
// "Window/StorePresetDialog" and "Window/PresetMenu".
#include "tessaly/window/storepresetsheet.h"

#include "pagecontrol.h"
#include "pageforms.h"
#include "quorix/presets/ui/presettrader.h"
#include "quorix/presets/ui/storepresetdialog.h"

#include <algorithm>
#include <new>

namespace Quorix {

namespace {

constexpr char kStoreForm[] = "Window/StorePresetDialog";
constexpr char kMenuForm[] = "Window/PresetMenu";
constexpr int32 kStoreHostMargin = 16;
constexpr int32 kStoreMaxWidth = 480;
constexpr int32 kStoreRadius = 8;
// The two arrays run in step: an index from 0 to 2 picks both the skin part and its parameter, so
// index 1 is the part "description" and the parameter "Description". The same index serves as
// focus and as the argument of field(), and the loops over fields count to 3 by hand.
const char* const kFieldParts[3] = {"name", "description", "subfolder"};
const char* const kFieldParameters[3] = {"Name", "Description", "Subfolder"};

std::string presetUtf8(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    // A null text becomes an empty string here, because building a std::string from a null pointer
    // is undefined.
    return converted.text() ? converted.text() : "";
}

// The form for a panel of that width, and the height its children ask for.
const SkinLayout* layStoreForm(int32 width, int32& height) {
    // The last measured height is kept per width, since findPart comes through here for every
    // single part. The start value -1 never matches, as findPart passes a width of at least 1.
    static int32 lastWidth = -1, lastHeight = 0;
    if (width != lastWidth) {
        // First pass: the height 1000 is only provisional, because the children's sizes are wanted
        // here and not their final frames.
        const SkinLayout* form = layPageForm(kStoreForm, {0, 0, width, 1000});
        if (!form)
            return nullptr;
        const LayoutNode& root = form->getRoot();
        // Adds the margins above and below, the larger of preferred and minimum height of each
        // child, and the gaps between them. With margin 10, spacing 5 and children of 20, 30 and
        // 40 this gives 20 + 90 + 2 * 5 = 120.
        int32 needed = 2 * root.margin, count = 0;
        for (const LayoutNode& child : root.children) {
            needed += std::max(child.prefSize.height, child.minSize.height);
            count++;
        }
        needed += std::max(0, count - 1) * root.spacing;
        // Remembered only after a successful layout, so a form that could not be laid out is tried
        // again on the next call.
        lastWidth = width;
        lastHeight = needed;
    }
    height = lastHeight;
    // Second pass at the measured height, run on cached widths too, so the frames read by the
    // caller belong to this size.
    return layPageForm(kStoreForm, {0, 0, width, height});
}

}  // namespace

// Passes view events on to the sheet through a plain pointer that owns nothing. The delegate is
// reference counted and may outlive the sheet's use of it, so disconnect() must clear the pointer
// first; after that each event is answered with false.
class StorePresetSheet::Delegate : public Unknown, public IViewDelegate {
public:
    explicit Delegate(StorePresetSheet& owner) : owner(&owner) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool onEvent(GUIEvent& event) override { return owner && owner->onEvent(event); }
    void disconnect() { owner = nullptr; }

private:
    StorePresetSheet* owner;
};

tresult StorePresetSheet::Delegate::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

StorePresetSheet::StorePresetSheet(ParamContainer& parameters, const String& title)
    : parameters(parameters), title(presetUtf8(title)) {
    // The operation counts as running from construction on, and only answer() completes it.
    operation->setState(IAsyncOperation::kStarted);
}

// Removes the view without giving an answer, so an operation still open here is not completed by
// the destructor.
StorePresetSheet::~StorePresetSheet() {
    takeAway();
}

// Gives nullptr for an index outside 0 to 2 as well as for a parameter the container does not
// have, so callers test the result once for both.
IParameter* StorePresetSheet::field(int32 index) const {
    return index >= 0 && index < 3 ? parameters.findParameter(CString(kFieldParameters[index])) : nullptr;
}

std::string StorePresetSheet::getFieldText(int32 index) const {
    String text;
    if (IParameter* parameter = field(index))
        parameter->toString(text);
    return presetUtf8(text);
}

// Covers the alert parent with a view of the same size and routes its events here. A second call
// while shown changes nothing and returns true; on failure neither view nor delegate is kept.
bool StorePresetSheet::show() {
    if (view)
        return true;
    IAlertHost* host = GetAlertHost();
    IView* parent = host ? host->getAlertParent() : nullptr;
    if (!parent)
        return false;
    look = AlertLook();
    if (auto styled = queryInterfacePtr<IAlertLook>(host))
        styled->getAlertLook(look);
    const Rect area = parent->getSize();
    auto made = adopt(CreateView({0, 0, area.getWidth(), area.getHeight()}));
    auto madeDelegate = adopt(new (std::nothrow) Delegate(*this));
    auto delegateHost = queryInterfacePtr<IViewDelegateHost>(made.get());
    if (!made || !madeDelegate || !delegateHost)
        return false;
    // Connected before the view joins the parent, so the undo below has to detach both directions:
    // the view from the delegate and the delegate from the sheet.
    delegateHost->setDelegate(madeDelegate.get());
    if (!parent->addChild(made.get())) {
        delegateHost->setDelegate(nullptr);
        madeDelegate->disconnect();
        return false;
    }
    view = std::move(made);
    delegate = std::move(madeDelegate);
    changed();
    return true;
}

void StorePresetSheet::takeAway() {
    // This extra reference keeps the view alive while forgetView() clears the member. Clearing
    // comes before removeChild, so the removal event no longer reaches the sheet and cannot be
    // mistaken for the page going away.
    AutoPtr<IView> shown = view;
    forgetView();
    if (!shown)
        return;
    if (auto host = queryInterfacePtr<IViewDelegateHost>(shown.get()))
        host->setDelegate(nullptr);
    if (IView* parent = shown->getParent())
        parent->removeChild(shown.get());
}

void StorePresetSheet::forgetView() {
    // Disconnect before dropping the reference, as someone else may still hold the delegate and
    // send it events.
    if (delegate)
        delegate->disconnect();
    delegate = nullptr;
    view = nullptr;
    pressed = -1;
}

void StorePresetSheet::changed() {
    if (view)
        view->invalidate(view->getSize());
}

// Drawing and hit testing both get their rectangles here, so they agree on where a part is. An
// empty rectangle means there is no view, no form or no such part, and callers skip it.
Rect StorePresetSheet::findPart(const std::string& name) const {
    if (!view)
        return {};
    const Rect area = view->getSize();
    // Keeps 16 free on either side and stops at 480. A view 500 wide gives 468 with left at 16;
    // one 1000 wide gives 480 with left at 260. Very narrow views still get a width of 1.
    const int32 width = std::max(1, std::min(area.getWidth() - 2 * kStoreHostMargin, kStoreMaxWidth));
    int32 height = 0;
    const SkinLayout* form = layStoreForm(width, height);
    if (!form)
        return {};
    // Centred, but a form taller than the view starts at 0, so its upper end stays visible.
    const int32 left = (area.getWidth() - width) / 2, top = std::max(0, (area.getHeight() - height) / 2);
    // "panel" is not looked up in the form; it stands for the whole laid out area.
    Rect frame = name == "panel" ? Rect(0, 0, width, height) : form->frameOf(name);
    if (frame.isEmpty())
        return {};
    frame.offset(left, top);
    return frame;
}

void StorePresetSheet::answer(int32 value) {
    // The first answer wins. Later ones, such as a removal event after a button, are ignored.
    if (result >= 0)
        return;
    // The result is stored before the view goes, so a nested call returns at once. The operation
    // gets its value before it turns completed, so whatever reacts to completion can already read
    // it.
    result = value;
    takeAway();
    operation->setResult(Variant(value));
    operation->setState(IAsyncOperation::kCompleted);
}

void StorePresetSheet::stepSubfolder() {
    auto* list = nativeCast<ListParam>(parameters.findParameter(CString("subfolderList")));
    if (!list || list->countEntries() == 0)
        return;
    Variant value;
    list->getValue(value);
    // While kAppearance is set, the first step picks entry 0 whatever the value is. After that it
    // moves on by one and wraps: with two entries, value 1 leads to (1 + 1) % 2 = 0.
    const int32 next = list->isFlag(ParamFlags::kAppearance) ? 0 : (value.asInt() + 1) % list->countEntries();
    list->setFlag(ParamFlags::kAppearance, false);
    list->setValue(Variant(next), true);
    String chosen;
    list->toString(chosen);
    // The chosen entry's text replaces whatever was typed in the subfolder field, which is the one
    // the dialog shows.
    if (IParameter* subfolder = field(2))
        subfolder->setValue(Variant(chosen), true);
    changed();
}

void StorePresetSheet::draw(IGraphicsPort& port) {
    // Fetched again on each draw, so a changed look shows without reopening the sheet.
    if (auto styled = queryInterfacePtr<IAlertLook>(GetAlertHost()))
        styled->getAlertLook(look);
    const Rect area = view->getSize();
    port.fillRect({0, 0, area.getWidth(), area.getHeight()}, look.shade);
    const Rect panel = findPart("panel");
    if (panel.isEmpty())
        return;
    port.fillRoundRect(panel, kStoreRadius, kStoreRadius, look.panel);
    port.drawRoundRect(panel, kStoreRadius, kStoreRadius, {look.border, 1.0f});
    const float size = look.fontSize > 0 ? look.fontSize : 16;
    if (const Rect rect = findPart("title"); !rect.isEmpty())
        drawFitted(port, rect, title, fontOf(size + 2, Font::kBold), look.text, kAlignLeft | kAlignVCenter);
    for (int32 i = 0; i < 3; ++i) {
        const std::string labelPart = std::string(kFieldParts[i]) + " label";
        if (const Rect rect = findPart(labelPart); !rect.isEmpty())
            drawFitted(port, rect, pageFormTitle(kStoreForm, labelPart, kFieldParameters[i]), fontOf(size - 2),
                       look.text, kAlignLeft | kAlignVCenter);
        const Rect rect = findPart(kFieldParts[i]);
        if (rect.isEmpty())
            continue;
                port.drawRoundRect(rect, kStoreRadius, kStoreRadius, {i == focus ? look.button : look.border, i == focus ? 2.0f : 1.0f});
        Rect inner = rect;
        inner.left += 12;
        inner.right -= 12;
        // The bar marks the focused field and always sits at the end, because typing and deleting
        // work only there.
        drawFitted(port, inner, getFieldText(i) + (i == focus ? "|" : ""), fontOf(size), look.text,
                   kAlignLeft | kAlignVCenter);
    }
    if (const Rect rect = findPart("subfolder list"); !rect.isEmpty()) {
        auto* list = nativeCast<ListParam>(parameters.findParameter(CString("subfolderList")));
        const bool any = list && list->countEntries() > 0;
        port.drawRoundRect(rect, kStoreRadius, kStoreRadius, {look.border, 1.0f});
        // The dimmer colour marks a missing or empty list, the same case in which stepSubfolder()
        // does nothing.
        drawFitted(port, rect, pageFormTitle(kStoreForm, "subfolder list", "Known Sub-Folders"),
                   fontOf(size - 2), any ? look.text : look.border, kAlignCenter);
    }
    // The order matters: these indexes are the values of pressed set on mouse down, 0 for cancel
    // and 1 for store.
    const char* const buttons[2] = {"cancel", "store"};
    for (int32 i = 0; i < 2; ++i)
        if (const Rect rect = findPart(buttons[i]); !rect.isEmpty()) {
            port.fillRoundRect(rect, kStoreRadius, kStoreRadius, pressed == i ? look.buttonPressed : look.button);
            drawFitted(port, rect, pageFormTitle(kStoreForm, buttons[i], i == 0 ? "Cancel" : "Store"), fontOf(size),
                       look.buttonText, kAlignCenter);
        }
}

bool StorePresetSheet::onEvent(GUIEvent& event) {
    if (event.eventClass == kViewEventClass) {
        if (event.eventType == ViewEvent::kDraw) {
            auto& update = static_cast<UpdateEvent&>(event);
            if (update.port)
                draw(*update.port);
            return true;
        }
        if (event.eventType == ViewEvent::kRemoved && view) {
            // The view is already leaving its parent, so it is forgotten first; takeAway() inside
            // answer() then finds nothing to remove.
            forgetView();
            answer(0);  // the page went: nothing is stored
        }
        return event.eventType != ViewEvent::kViewEvent1;
    }
    if (event.eventClass == kKeyEventClass) {
        auto& key = static_cast<KeyEvent&>(event);
        if (key.eventType != KeyEvent::kKeyDown)
            return true;
        // The numbers are ASCII control codes: 27 escape, 13 return, 9 tab and, further down, 8
        // backspace.
        if (key.character == 27) {
            answer(0);
        } else if (key.character == 13) {
            answer(1);
        } else if (key.character == 9) {
            focus = (focus + 1) % 3;
            changed();
        } else if (IParameter* parameter = field(focus)) {
            String text;
            // Each key press reads the parameter, changes its end and writes it back, so the sheet
            // keeps no text of its own. Cancelling does not restore earlier text; the result tells
            // whether to store.
            parameter->toString(text);
            if (key.character == 8) {
                if (text.length() > 0)
                    text = text.subString(0, text.length() - 1);
            } else if (key.character >= 32) {
                const uchar unit = key.character;
                text.append(&unit, 1);
            }
            parameter->setValue(Variant(text), true);
            changed();
        }
        return true;
    }
    if (event.eventClass != kMouseEventClass)
        return false;
    // Modal: every press over the page is the dialog's.
    auto& mouse = static_cast<MouseEvent&>(event);
    auto hit = [this, &mouse](const char* part) {
        const Rect rect = findPart(part);
        return !rect.isEmpty() && rect.pointInside(mouse.where);
    };
    if (mouse.eventType == MouseEvent::kMouseDown) {
        // A press only arms a button. It fires on release, and only if the pointer is still over
        // the same one, so sliding off cancels the click.
        pressed = hit("cancel") ? 0 : hit("store") ? 1 : -1;
        for (int32 i = 0; i < 3; ++i)
            if (hit(kFieldParts[i]))
                focus = i;
        changed();
    } else if (mouse.eventType == MouseEvent::kMouseUp) {
        // Saved and cleared before anything acts on it, and answer() comes last because it takes
        // the view away.
        const int32 was = pressed;
        pressed = -1;
        if (hit("subfolder list"))
            stepSubfolder();
        changed();
        if (was == 0 && hit("cancel"))
            answer(0);
        else if (was == 1 && hit("store"))
            answer(1);
    }
    return true;
}

void StorePresetSheet::install() {
    StorePresetDialog::setFormRunner([](const CString&, ParamContainer& parameters, const String& title) {
        auto sheet = adopt(new StorePresetSheet(parameters, title));
        IAlertHost* host = GetAlertHost();
        if (!sheet->show() || !host)
            return 1;  // no page to show it over: the proposed values stand
        if (!host->runModal(sheet->getOperation())) {
            // No answer has removed the view on this path, so it is taken down by hand and counts
            // as cancelled.
            sheet->takeAway();
            return 0;
        }
        return sheet->getResult() == 1 ? 1 : 0;
    });
}

void StorePresetSheet::uninstall() {
    StorePresetDialog::setFormRunner(nullptr);
}

// Uses the form's single row and separator as patterns for all items. The first loop measures the
// panel, the second draws, so both must give each item the same height.
void drawPresetMenu(IGraphicsPort& port, IMenu& menu, const Rect& area, const AlertLook& look) {
    const Rect row = pageFormFrame(kMenuForm, {0, 0, area.getWidth(), area.getHeight()}, "row");
    const Rect line = pageFormFrame(kMenuForm, {0, 0, area.getWidth(), area.getHeight()}, "separator");
    const Rect whole = pageFormFrame(kMenuForm, {0, 0, area.getWidth(), area.getHeight()}, "menu");
    if (row.isEmpty() || whole.isEmpty())
        return;
    const int32 rowHeight = row.getHeight(), lineHeight = std::max(1, line.getHeight());
    // The gap above the first row is repeated below the last. With a gap of 8, rows of 30 and a
    // separator of 9, six entries and one separator need 16 + 180 + 9 = 205.
    int32 height = 2 * (row.top - whole.top);
    for (int32 i = 0; i < menu.countItems(); ++i) {
        MenuItem item;
        menu.getItem(item, i);
        height += (item.flags & MenuItem::kSeparator) ? lineHeight : rowHeight;
    }
    Rect panel(area.left + whole.left, area.top + whole.top, area.left + whole.right,
               area.top + whole.top + height);
    port.fillRoundRect(panel, kStoreRadius, kStoreRadius, look.panel);
    port.drawRoundRect(panel, kStoreRadius, kStoreRadius, {look.border, 1.0f});
    const float size = look.fontSize > 0 ? look.fontSize : 16;
    int32 y = panel.top + (row.top - whole.top);
    for (int32 i = 0; i < menu.countItems(); ++i) {
        MenuItem item;
        menu.getItem(item, i);
        if (item.flags & MenuItem::kSeparator) {
            const int32 middle = y + lineHeight / 2;
            port.fillRect({panel.left + 12, middle, panel.right - 12, middle + 1}, look.border);
            y += lineHeight;
            continue;
        }
        // Carries over the row's left and right insets within the form's menu, while y advances
        // item by item.
        Rect text(panel.left + (row.left - whole.left), y, panel.right - (whole.right - row.right), y + rowHeight);
        drawFitted(port, text, presetUtf8(item.title), fontOf(size),
                   (item.flags & MenuItem::kDisabled) ? look.border : look.text, kAlignLeft | kAlignVCenter);
        y += rowHeight;
    }
}

// The parameter names must match those the sheet looks up, or its fields stay empty and the list
// does nothing.
GalleryStoreDialog::GalleryStoreDialog() {
    parameters.addString("Name", 0)->setValue(Variant(String::fromASCII("Warm Strings")), false);
    parameters.addString("Description", 0)->setValue(Variant(String::fromASCII("Slow attack, long release")), false);
    parameters.addString("Subfolder", 0)->setValue(Variant(String::fromASCII("Pads")), false);
    if (auto* list = nativeCast<ListParam>(parameters.addList("subfolderList", 0))) {
        list->appendString(String::fromASCII("Leads"), -1);
        list->appendString(String::fromASCII("Pads"), -1);
        // Selects "Pads", in line with the Subfolder text set above.
        list->setValue(Variant(1), false);
    }
    sheet = adopt(new StorePresetSheet(parameters, String::fromASCII("Store Preset")));
}

AutoPtr<IMenu> makeGalleryPresetMenu() {
    auto menu = createPlugInInstance<IMenu>(MenuClassID::kMenu);
    if (!menu)
        return {};
    auto add = [&menu](const char* title, const char* name) {
        MenuItem item;
        item.title = String::fromUTF8(title);
        item.category = CString("Presets");
        item.name = CString(name);
        // A null name is what makes an item a separator; its empty title is not looked at.
        item.flags = name ? 0 : MenuItem::kSeparator;
        menu->addItem(item);
    };
    add("Store Preset...", "Store Preset");
    add("Update Preset", "Update Preset");
    add("Store as Default Preset", "Store as Default Preset");
    add("", nullptr);
    add("Load Preset File...", "Load Preset File");
    add("Import Preset...", "Import Preset");
    add("Export Preset...", "Export preset");
    return menu;
}

String makeGalleryImportSummary() {
    auto trader = adopt(new PresetTrader);
    return trader->makeReport(1, {String::fromASCII("Broken.preset"), String::fromASCII("Old Bank.fxb")}, true, true,
                              String::fromASCII("Synth"), false)
        .text;
}

}  // namespace Quorix
