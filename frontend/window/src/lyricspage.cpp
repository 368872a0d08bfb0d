// The lyrics page of an opened host: the song's lyrics as a singer reads them, in place of the
// mixer. The lyrics display follows the DAW client's arrangement (its time model's cursor, loop
// and locates, and the lyrics its transport adapter offers), marks the word being sung, keeps
// its line a third of the way down and scrolls there smoothly; a tap on a word locates there,
// "A-" and "A+" and Ctrl+wheel change the font size, which is kept in the user settings for the
// next lyrics page and the next start. "Edit" shows the ruler above each line with the caret and
// the selection (the lyrics stay as the host sent them); Escape leaves it. Typed and input
// method text goes to the display through the settings' input channel; the text being composed
// is shown at the caret until the input method commits it. A pinch over the lyrics changes the
// font size as Ctrl+wheel does.
#include <algorithm>
#include <cmath>

#include "quorix/gui/cairoport.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/storage/settings.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/views/lyrics/lyricsdisplay.h"
#include "tessaly/window/pageviews.h"

#include "pagecontrol.h"
#include "pageforms.h"
#include "windowpages.h"

namespace Quorix {

namespace {

// The form the page's frames are looked up in by control name: title, heading, mixer, edit,
// smaller, larger and lyrics. A button whose frame comes back empty is left out by build, so the
// form decides which of them exist.
constexpr char kLyricsForm[] = "Window/LyricsPage";
constexpr float kLyricsSizeStep = 1.25f;
constexpr int32 kLyricsInset = PageLayout::kMargin;  // the words keep off the window's edges

// The song of a DAW client as a lyrics display reads it.
class ArrangementLyricsSource : public Tessaly::LyricsSource {
public:
    // Holds a counted reference to the arrangement and observes two of its parts: the time model
    // for cursor, loop and state, the transport adapter for the lyrics. Both observers have to be
    // taken off again before that reference is dropped, which detach does.
    explicit ArrangementLyricsSource(Tessaly::ArrangementComponent* arrangement) : arrangement(share(arrangement)) {
        arrangement->getTimeModel().addObserver(asObserver());
        arrangement->getTransportAdapter().addObserver(asObserver());
    }
    ~ArrangementLyricsSource() override { detach(); }

    // Can be called more than once: the second call finds no arrangement and returns. Afterwards
    // the source stays usable for whoever still holds it, but answers with no regions, no time
    // context, no loop and the time none, and locate does nothing.
    void detach() {
        if (!arrangement)
            return;
        arrangement->getTimeModel().removeObserver(asObserver());
        arrangement->getTransportAdapter().removeObserver(asObserver());
        arrangement = nullptr;
    }

    // A list without regions is answered with null just like a missing one, so a caller has a
    // single case for "no lyrics".
    IEventRegionSource* getRegions() override {
        Tessaly::DAWLyricsregionList* source = arrangement ? arrangement->getTransportAdapter().getLyricsSource() : nullptr;
        return source && source->hasRegions() ? static_cast<IEventRegionSource*>(source) : nullptr;
    }
    MediaTimeContext* getTimeContext() override { return arrangement ? &arrangement->getTimeContext() : nullptr; }
    const MediaTime& getPosition() override { return arrangement ? arrangement->getTimeModel().getCursor() : none; }
    // Hosts move their position on the scrubbing locate; the plain position kind is what they
    // report.
    void locate(const MediaTime& time) override {
        if (!arrangement)
            return;
        // The time is first carried over into a seconds value of the arrangement's own time
        // context. The model is put into scrubbing just for the locate and then gets back the
        // state it had, so a scrub that was already going on is not ended by a tap on a word.
        Tessaly::ArrangementTimeModel& model = arrangement->getTimeModel();
        MediaTime located(&arrangement->getTimeContext(), TimeFormats::kSeconds, 0.0);
        located.assign(time);
        const bool scrubbing = model.isScrubbing();
        model.setScrubbing(true);
        model.locate(located);
        model.setScrubbing(scrubbing);
    }
    bool isLoopActive() override { return arrangement && arrangement->getTimeModel().isLoopEnabled(); }
    const MediaTime& getLoopStart() override { return arrangement ? arrangement->getTimeModel().getLoopStart() : none; }
    const MediaTime& getLoopEnd() override { return arrangement ? arrangement->getTimeModel().getLoopEnd() : none; }

    // Translates the arrangement's messages into the transport messages of a lyrics source. A
    // moved cursor carries its new position in seconds; state and loop changes share one message
    // without a value, so the receiver has to ask isLoopActive and the loop's ends again. Other
    // messages are dropped, as is a cursor change after detach.
    void notify(ISubject*, const IMessage& message) override {
        if (isMessageID(message, "cursorChanged") && arrangement)
            signal(Message(CString(kTransportTimeChanged), Variant(arrangement->getTimeModel().getCursor().getSeconds())));
        else if (isMessageID(message, "stateChanged") || isMessageID(message, "loopChanged"))
            signal(Message(CString(kTransportStateChanged)));
        else if (isMessageID(message, Tessaly::ArrangementTransport::kLyricsChanged))
            signal(Message(CString(kLyricsChanged)));
    }

private:
    AutoPtr<Tessaly::ArrangementComponent> arrangement;
    // The position and loop getters return references, so the time they answer without an
    // arrangement must be a member that lives as long as the source.
    MediaTime none;
};

constexpr char kLyricsSettings[] = "Lyrics.Display";
constexpr char kLyricsSizeKey[] = "displayFontSize";
constexpr float kLyricsDefaultSize = 36.0f;

// The font size kept in the user settings; the default when there is none or it is no number
// (the setup bounds it to its range).
float storedLyricsSize() {
    // getFloat's result is not looked at: size starts as the default and keeps it unless the
    // section writes a value. Infinity and NaN are turned back into the default before they can
    // reach the setup.
    double size = kLyricsDefaultSize;
    if (Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII(kLyricsSettings)))
        section->getFloat(kLyricsSizeKey, size);
    return std::isfinite(size) ? float(size) : kLyricsDefaultSize;
}

void storeLyricsSize(float size) {
    if (Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII(kLyricsSettings)))
        section->setFloat(kLyricsSizeKey, double(size));
}

}  // namespace

// The display's style for the dark or the light theme; null when there is no skin. build asks for
// it at each rebuild, so a changed theme is taken up then.
IVisualStyle* lyricsDisplayStyle(bool dark) {
    ITheme* skin = pageSkin();
    return skin ? skin->getStyle(dark ? "LyricsDisplay.Dark" : "LyricsDisplay.Light") : nullptr;
}

// What one opened lyrics page owns. The display is built on the model, and the model on the source
// and the setup, so they are declared in that order and the display is let go before the others.
// The page outlives rebuilds of the window's controls; only view belongs to the controls of the
// moment.
struct PageContent::LyricsPage {
    AutoPtr<Tessaly::LyricsSource> source;
    AutoPtr<Tessaly::LyricsDisplaySetup> setup;
    AutoPtr<Tessaly::LyricsDisplayModelBase> model;
    Tessaly::LyricsDisplay::Handle display;
    AutoPtr<IImagePort> measurer = adopt(CreateCairoImagePort(1, 1, 1));
    Borrowed<IView> view;  // of the "lyrics" control while it is built
    std::string title;
    std::string preedit;  // the input method's text being composed, in edit mode

    // The display is detached from its surroundings while its model still exists. The source is
    // counted and may be held elsewhere, so its observers are taken off here instead of waiting
    // for its destructor. The cast is needed because showLyricsSource takes other kinds of sources
    // too, which have nothing to detach.
    ~LyricsPage() {
        if (display && display->isAttached())
            display->removed();
        if (auto* arrangement = dynamic_cast<ArrangementLyricsSource*>(source.get()))
            arrangement->detach();
    }
};

// LyricsPage is defined in this source alone; the delete has to stand where the type is complete.
void PageContent::LyricsPageDeleter::operator()(LyricsPage* page) const {
    delete page;
}

Rect PageLayout::lyricsButton(const Rect& page) {
    return hostPageFrame(page, "lyrics");
}

Rect PageLayout::lyricsArea(const Rect& page) {
    return pageFormFrame(kLyricsForm, page, "lyrics");
}

// Opens the lyrics of the panel's arrangement, or closes the page: a null panel, one that is no
// DAW client, and a client without an arrangement all end up with no arrangement and drop the page
// that is open. The controls are rebuilt only while the host is shown.
void PageContent::showLyricsPage(Component* panel) {
    auto* client = dynamic_cast<Tessaly::DAWClientComponent*>(panel);
    Tessaly::ArrangementComponent* arrangement = client ? client->getArrangement() : nullptr;
    if (!arrangement) {
        if (lyricsPage) {
            lyricsPage.reset();
            if (hostShown)
                rebuild();
        }
        return;
    }
    auto source = adopt(new ArrangementLyricsSource(arrangement));
    showLyricsSource(source.get(), hostModel.title);
}

// Puts together a new page and replaces the open one with it. A fontSize above 0 is used for this
// page without being stored; 0 or less takes the size from the user settings.
void PageContent::showLyricsSource(Tessaly::LyricsSource* source, const std::string& title, bool animated,
                                   float fontSize) {
    if (fontSize > 0)
        lyricsSize = fontSize;
    else
        lyricsSize = storedLyricsSize();
    std::unique_ptr<LyricsPage, LyricsPageDeleter> page(new LyricsPage);
    page->source = share(source);
    page->setup = adopt(new Tessaly::LyricsDisplaySetup(String::fromASCII("LyricsDisplaySetup")));
    page->setup->setDisplayFontSize(lyricsSize);
    page->setup->getParam(Tessaly::LyricsDisplaySetup::kDisplayCentered)->setValue(Variant(1), false);
    page->model = adopt(new Tessaly::LyricsDisplayModelBase(page->source.get(), page->setup.get()));
    page->model->setMeasurer(page->measurer.get());
    // The bounded size is read back so that lyricsSize and the setup agree. With the unbounded one
    // kept, the next followLyrics would see a difference and store a size the user never chose.
    lyricsSize = page->setup->getDisplayFontSize();  // bounded by the setup
    page->model->style.textFont.size = lyricsSize;
    // The display starts with an empty rectangle; build gives it its size once the page's area is
    // known.
    page->display = Tessaly::LyricsDisplay::create(page->model.get(), Rect());
    page->display->setAnimated(animated);
    page->title = title;
    // The earlier page is destroyed here, which removes its display and detaches its source. The
    // rebuild comes after it, since build reads the new page from lyricsPage.
    lyricsPage = std::move(page);
    if (hostShown)
        rebuild();
}

// Brings settings and screen up to date after anything that may have changed the display; the key,
// text, pinch, wheel, button and mouse handlers end with it.
void PageContent::followLyrics() {
    if (!lyricsPage)
        return;
    Tessaly::LyricsDisplay& display = *lyricsPage->display;
    // The one place where a size is stored, whichever way it was changed. From 36, "A+" sets 45 in
    // the setup: 45 differs from 36, is remembered and stored, and the next call finds both equal
    // and writes nothing.
    if (const float size = lyricsPage->setup->getDisplayFontSize(); size != lyricsSize) {
        lyricsSize = size;
        storeLyricsSize(size);
    }
    // The tick comes before the question, so that what it moved is already counted in needsRedraw.
    display.tick();
    if (display.needsRedraw() && lyricsPage->view)
        lyricsPage->view->invalidate(Rect(0, 0, lyricsPage->view->getSize().getWidth(), lyricsPage->view->getSize().getHeight()));
}

// Takes key presses in edit mode only; false leaves the key to the caller.
bool PageContent::lyricsKey(const KeyEvent& event) {
    if (!lyricsPage || !lyricsPage->setup->isEditMode() || event.eventType != KeyEvent::kKeyDown)
        return false;
    KeyEvent key = event;
    if (key.character == 27)  // Escape leaves edit mode first
        key = KeyEvent(KeyEvent::kKeyDown, Tessaly::LyricsDisplay::kKeyLeaveEdit, 0, event.modifiers);
    const bool handled = lyricsPage->display->keyDown(key);
    // The key may have ended edit mode, and a half composed text must not show up again when it is
    // entered the next time.
    if (!lyricsPage->setup->isEditMode())
        lyricsPage->preedit.clear();
    // The whole page is drawn again, not just the lyrics: the edit button lies outside their view
    // and changes between "Edit" and "Done".
    invalidateAll();
    followLyrics();
    return handled;
}

Tessaly::LyricsDisplaySetup* PageContent::getLyricsSetup() const {
    return lyricsPage ? lyricsPage->setup.get() : nullptr;
}

bool PageContent::handleText(const std::string& text) {
    if (!hostShown || getOverlay() || !lyricsPage)
        return false;
    return lyricsText(text);
}

// The committed text goes into the settings' input channel, which hands it on to the display
// once ("textInput") and empties itself; the composition ends with it.
bool PageContent::lyricsText(const std::string& text) {
    // There is no check for null here: the caller makes sure that a lyrics page is open, as
    // handleText does.
    LyricsPage& page = *lyricsPage;
    if (!page.setup->isEditMode())
        return false;
    page.preedit.clear();
    // An empty text only ends the composition. It still counts as handled in edit mode.
    if (!text.empty()) {
        const String typed = String::fromUTF8(text.c_str(), int32(text.size()));
        Variant value(typed);
        value.share();
        page.setup->getParam(Tessaly::LyricsDisplaySetup::kInputMethodContent)->setValue(value, true);
    }
    invalidateAll();
    followLyrics();
    return true;
}

bool PageContent::handlePreedit(const std::string& text) {
    if (!hostShown || getOverlay() || !lyricsPage || !lyricsPage->setup->isEditMode())
        return false;
    // Input methods may report the same text repeatedly; only a different one is worth a redraw.
    // An empty text takes the composition off the screen.
    if (lyricsPage->preedit != text) {
        lyricsPage->preedit = text;
        invalidateAll();
    }
    return true;
}

bool PageContent::handleGesture(const GestureEvent& event) {
    if (!hostShown || getOverlay() || !lyricsPage || event.getKind() != GestureEvent::kZoom)
        return false;
    Tessaly::LyricsDisplay& display = *lyricsPage->display;
    switch (event.getState()) {
    case GestureEvent::kBegin:
        // Only the begin is tested against the lyrics' area. The later states ask for a live zoom
        // instead, so a pinch that slides off the area goes on, and one that began elsewhere is
        // refused throughout.
        if (!PageLayout::lyricsArea(pageRect).pointInside(event.where))
            return false;
        display.onZoom(Tessaly::LyricsDisplay::kZoomBegin, 1.0);
        break;
    case GestureEvent::kChanged:
        if (!display.isLiveZoom())
            return false;
        display.onZoom(Tessaly::LyricsDisplay::kZoomChange, event.amount);
        break;
    case GestureEvent::kEnd:
        if (!display.isLiveZoom())
            return false;
        display.onZoom(Tessaly::LyricsDisplay::kZoomEnd, event.amount);
        break;
    case GestureEvent::kFailed:
        if (!display.isLiveZoom())
            return false;
        display.onZoom(Tessaly::LyricsDisplay::kZoomCancel, event.amount);
        break;
    default:
        return false;
    }
    followLyrics();
    return true;
}

// Needs an open lyrics page, which it does not check.
bool PageContent::lyricsWheel(const MouseWheelEvent& event) {
    const Rect area = PageLayout::lyricsArea(pageRect);
    if (!area.pointInside(event.where))
        return false;
    Tessaly::LyricsDisplay& display = *lyricsPage->display;
    // The display gets the wheel first, for its font size. What it declines scrolls by 48 pixels
    // per unit of deltaY, counted from the scroll target and not from the place reached so far:
    // two quick steps of 1 add up to 96 even while the first is still moving.
    if (display.wheel(event, false)) {
        followLyrics();
        return true;
    }
    // The wheel alone scrolls the lyrics.
    display.scrollTo(display.getScrollTarget() + event.deltaY * 48.0f, false);
    followLyrics();
    return true;
}

// Makes the page's controls for the current page rectangle; lyricsPage must be set. The callbacks
// outlast this call and the page may be closed or replaced meanwhile, so they look up
// content.lyricsPage each time instead of keeping the reference page.
void LyricsWindowPage::build(PageContent& content) {
    // The controls' answer to a changed host model: what they draw comes from the lyrics page and
    // the theme, not from that model.
    auto never = [](const HostPageModel&) { return false; };
    PageContent::LyricsPage& page = *content.lyricsPage;

    PageControl& bar = content.addControl("title", pageFormFrame(kLyricsForm, content.pageRect, "title"));
    bar.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
        port.fillRect(bounds, content.theme.bar);
        const Rect heading = pageFormFrame(kLyricsForm, content.pageRect, "heading");
        if (!heading.isEmpty() && content.lyricsPage)
            drawFitted(port, heading, content.lyricsPage->title + " \xE2\x80\x93 Lyrics", fontOf(18, Font::kBold), content.theme.text,
                       kAlignCenter);
    };
    bar.changed = never;

    auto button = [&content, never](const std::string& name, const char* label, std::function<void()> act) {
        const Rect frame = pageFormFrame(kLyricsForm, content.pageRect, name);
        if (frame.isEmpty())
            return;
        PageControl& control = content.addControl(name, frame);
        // The painter keeps its own copy of the title, as it runs long after the string made here
        // is gone.
        control.painter = [&content, title = pageFormTitle(kLyricsForm, name, label)](IGraphicsPort& port,
                                                                                      const Rect& bounds) {
            content.paintButton(port, bounds, title.c_str(), false);
        };
        control.changed = never;
        control.mouse = [act](const MouseEvent& event, const Rect& bounds) {
            if (isTap(event, bounds) && act)
                act();
        };
    };
    button("mixer", "Mixer", [&content] {
        if (content.actions.closeLyrics)
            content.actions.closeLyrics();
    });
    auto zoom = [&content](float factor) {
        if (!content.lyricsPage)
            return;
        Tessaly::LyricsDisplaySetup& setup = *content.lyricsPage->setup;
        // Whole sizes only: 36 * 1.25 = 45 and 45 * 0.8 = 36, while 36 * 0.8 = 28.8 becomes 29 and
        // 29 * 1.25 = 36.25 comes back to 36. The setup bounds the result, and followLyrics stores
        // it.
        setup.setDisplayFontSize(std::round(setup.getDisplayFontSize() * factor));
        content.followLyrics();
    };
    // Edit mode: the ruler above each line, the caret and the selection.
    if (const Rect frame = pageFormFrame(kLyricsForm, content.pageRect, "edit"); !frame.isEmpty()) {
        // Not made by the button helper, because its label and its pressed look follow the edit
        // mode at each paint.
        PageControl& edit = content.addControl("edit", frame);
        edit.painter = [&content, title = pageFormTitle(kLyricsForm, "edit", "Edit")](IGraphicsPort& port,
                                                                                      const Rect& bounds) {
            const bool editing = content.lyricsPage && content.lyricsPage->setup->isEditMode();
            content.paintButton(port, bounds, editing ? "Done" : title.c_str(), editing);
        };
        edit.changed = never;
        edit.mouse = [&content](const MouseEvent& event, const Rect& bounds) {
            if (!isTap(event, bounds) || !content.lyricsPage)
                return;
            IParameter* mode = content.lyricsPage->setup->getParam(Tessaly::LyricsDisplaySetup::kEditMode);
            mode->setValue(Variant(content.lyricsPage->setup->isEditMode() ? 0 : 1), true);
            content.lyricsPage->preedit.clear();
            content.invalidateAll();
            content.followLyrics();
        };
    }
    button("smaller", "A-", [zoom] { zoom(1.0f / kLyricsSizeStep); });
    button("larger", "A+", [zoom] { zoom(kLyricsSizeStep); });

    const Rect area = PageLayout::lyricsArea(content.pageRect);
    PageControl& lyrics = content.addControl("lyrics", area);
    // Each rebuild makes a new control with a new view, so the page has to be pointed at it again;
    // followLyrics and the painter invalidate through it.
    page.view = Borrowed<IView>(lyrics.getView());
    Tessaly::LyricsDisplay& display = *page.display;
    // The display is kept across rebuilds and may still be attached from the last one. It is
    // removed first, then given style and size, and attached again with them in place.
    if (display.isAttached())
        display.removed();
    display.setVisualStyle(lyricsDisplayStyle(content.theme.dark));
    // The inset is taken off on both sides; an area narrower than the two together gives width 0,
    // not a negative one.
    display.setSize(Rect(0, 0, std::max(0, area.getWidth() - 2 * kLyricsInset), area.getHeight()));
    display.setVisibleHeight(area.getHeight());
    display.attached();
    lyrics.painter = [&content](IGraphicsPort& port, const Rect& bounds) {
        if (!content.lyricsPage)
            return;
        Tessaly::LyricsDisplay& shown = *content.lyricsPage->display;
        shown.tick();
        port.fillRect(bounds, content.theme.background);
        if (content.lyricsPage->model->layout.getLines().empty()) {
            drawFitted(port, bounds, "The host has sent no lyrics", fontOf(18), content.theme.dimText, kAlignCenter);
            return;
        }
        // The scroll position is rounded to whole pixels, and the mouse handler rounds it the same
        // way, so a tap meets the word that is drawn there. At 120.4 the content moves up by 120:
        // a line at 150 is drawn at 30, and the rectangle to draw is moved down by 120 to match.
        // The clip is set before the transform and so stays in the view's coordinates.
        const int32 top = int32(std::lround(shown.getScrollTop()));
        port.saveState();
        port.addClip(bounds);
        port.addTransform(Transform::translation(float(kLyricsInset), float(-top)));
        shown.draw(port, Rect(bounds.left, bounds.top + top, bounds.right, bounds.bottom + top));
        // The text being composed, over the words at the caret and underlined.
        if (!content.lyricsPage->preedit.empty() && content.lyricsPage->setup->isEditMode()) {
            // The caret's rectangle is in the content's coordinates, so this has to be drawn
            // before restoreState. The composed text is not part of the layout: its box, as wide
            // as the measured text, covers the words behind it and moves none of them.
            const Rect caret = shown.getCaretRect();
            const Tessaly::LyricsDisplayStyle& style = content.lyricsPage->model->style;
            const Font& font = style.getFont(true);
            const String text = String::fromUTF8(content.lyricsPage->preedit.c_str());
            const Rect box(caret.left, caret.top, caret.left + port.measureString(text, font).x, caret.bottom);
            port.fillRect(box, content.theme.background);
            port.drawString(box, text, font, style.editColor, kAlignLeft);
            port.drawLine(Point(box.left, box.bottom - 1), Point(box.right, box.bottom - 1), Pen{style.editColor, 1.0f});
        }
        port.restoreState();
        // Still scrolling, or the caret blinking: the next frame goes on.
        if ((shown.needsRedraw() || shown.isCaretBlinking()) && content.lyricsPage->view)
            content.lyricsPage->view->invalidate(bounds);
    };
    lyrics.changed = never;
    lyrics.mouse = [&content](const MouseEvent& event, const Rect&) {
        if (!content.lyricsPage)
            return;
        Tessaly::LyricsDisplay& shown = *content.lyricsPage->display;
        // The reverse of the painter's transform, on a copy of the event: with the content
        // scrolled by 120, a press at y 30 reaches the display as 150.
        MouseEvent inContent = event;
        inContent.where.x -= kLyricsInset;
        inContent.where.y += int32(std::lround(shown.getScrollTop()));
        if (event.eventType == MouseEvent::kMouseDown)
            shown.mousePress(inContent);
        else if (event.eventType == MouseEvent::kMouseMove)
            shown.mouseDrag(inContent);
        else if (event.eventType == MouseEvent::kMouseUp)
            shown.mouseRelease(inContent);
        content.followLyrics();
    };
}

}  // namespace Quorix
