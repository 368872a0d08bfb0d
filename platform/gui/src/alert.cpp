// Alerts drawn as views on the alert host, answered by their buttons; without a host they go
// to the alert service.
#include "quorix/gui/alert.h"
#include "quorix/gui/dialogbuilder.h"
#include "quorix/gui/appservices.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"
#include "alertlist.h"
#include "guiclassfactory.h"

#include "operationbase.h"

#include <algorithm>
#include <functional>
#include <string>
#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// Shows a message, an error, a question or a content dialog as a modal view over the host's alert
// parent, or falls back to the alert service when no view can be put up. The view sends its events
// to the alert as its delegate; drawing also computes the button rectangles that mouse events are
// tested against. Buttons, keys, close, cancelling and a change of host all end an alert through
// takeAway, which removes the view first and completes the operation last. The list of shown
// alerts and the current host are shared by the whole process.
class AlertObject;

// The alert hosts's alerts that are shown at the moment (not counted: each is kept alive by its
// view, which the host's view holds).
std::vector<AlertObject*>& shownAlerts() {
    // The list is not destroyed at exit because the destructor of an alert reaches it through
    // forgetShown, even when that alert goes late in the shutdown of the process.
    static auto* list = new std::vector<AlertObject*>;  // lives as long as the process
    return *list;
}

AutoPtr<IAlertHost>& alertHost() {
    static auto* host = new AutoPtr<IAlertHost>;  // lives as long as the process
    return *host;
}

// The answer of a shown alert, given later.
class AlertOperation : public OperationBase {
public:
    // The operation does not keep the alert alive. The alert holds the operation in pending while
    // it runs, so a counted pointer back would close a cycle.
    explicit AlertOperation(AlertObject* alert) : alert(alert) {}

    void cancel() override;

    // Ends the operation once with the answer; answer < 0 cancels it.
    void answer(int32 answer) {
        // An operation that has ended keeps its first answer. cancel relies on this: it may reach
        // here twice, once through the alert and once directly.
        if (getState() >= kCompleted)
            return;
        // Cleared before finish, so that a cancel made in response to the end of the operation no
        // longer goes to the alert.
        alert = nullptr;
        if (answer >= 0)
            setResult(Variant(int64(answer)));
        OperationBase::finish(answer >= 0 ? kCompleted : kCanceled);
    }

private:
    AlertObject* alert;  // while it is shown; not counted
};

// Layout metrics (see alert.h); the rest are the look's.
constexpr int32 kHostMargin = 16;
constexpr int32 kButtonTextMargin = 12;
constexpr int32 kAccentWidth = 4;
constexpr int32 kPanelRadius = 6;
constexpr int32 kButtonRadius = 4;

// One alert: its texts, and while shown its view (whose delegate it is).
class AlertObject : public Unknown, public IAlert, public IViewDelegate {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    ~AlertObject() override { forgetShown(); }

    // Any kind other than a warning or an error, a question included, becomes information. type
    // must stay one of the four known kinds because draw uses it as the index into kAlertAccent.
    void setMessage(const String& body, int32 kind) override {
        text = body;
        type = kind == kWarning || kind == kError ? kind : kInformation;
    }
    void setQuestion(const String& question, int32) override {
        text = question;
        type = kQuestion;
    }
    // The detail goes on lines of its own below the body. With a form that has a title, the first
    // line of the joined text then moves up as the title.
    void setError(const String& body, const String& detail, int32) override {
        text = body;
        if (!detail.isEmpty()) {
            text.appendASCII("\n");
            text.append(detail);
        }
        type = kError;
    }

    // Empty titles are left out, but each remaining button keeps its original position as its
    // answer. With "Save", "" and "Cancel" there are two buttons, which answer 0 and 2. Three
    // empty titles bring back the buttons of the type.
    void setButtons(const String& first, const String& second, const String& third) override {
        titles.clear();
        const String* given[3] = {&first, &second, &third};
        for (int32 i = 0; i < 3; i++)
            if (!given[i]->isEmpty())
                titles.push_back({*given[i], i, {}});
    }

    // Blocks until there is an answer. With a host it starts the operation and lets the host run
    // it modally; if the host cannot do so, or the operation ends without an answer, the alert
    // service gives the answer instead. An alert that has already run is not shown a second time:
    // it goes straight to the service.
    int32 run() override {
        if (!ran) {
            IAlertHost* host = alertHost().get();
            if (host && host->getAlertParent()) {
                // Ending the alert drops the view's reference to it, so this one keeps the object
                // alive for the members used after runModal.
                AutoPtr<AlertObject> keep = share(this);
                if (AutoPtr<IAsyncOperation> operation = adopt(runAsync())) {
                    const bool ranModal = host->runModal(*operation);
                    if (ranModal && operation->getState() == IAsyncOperation::kCompleted) {
                        Variant answer;
                        operation->getResult(answer);
                        return answer.asInt();
                    }
                    // Takes the view off the host before the service is asked, so the same alert
                    // is not up in two places. It has no effect on an operation that has already
                    // been cancelled.
                    operation->cancel();
                }
            }
            ran = true;
        }
        return answerHeadless();
    }

    // Starts the alert once; a second call gives null. The caller gets one reference to the
    // operation. Depending on the case the operation is still open (a view or a content dialog),
    // comes from the alert service (a plain question), or is already completed on return (a
    // message without a host).
    IAsyncOperation* runAsync() override {
        if (ran)
            return nullptr;
        ran = true;
        auto operation = adopt(new (std::nothrow) AlertOperation(this));
        if (!operation)
            return nullptr;
        IAlertHost* host = alertHost().get();
        IView* parent = host ? host->getAlertParent() : nullptr;
        if (parent && show(parent)) {
            pending = operation;
            return operation.detach();
        }
        // Headless, a content dialog runs without a view until it is closed.
        if (content) {
            GetAlertService()->showAlert(text, kInformation);
            // The alert holds itself here, as there is no view to do it. takeAway clears this
            // reference; until then the dialog lives on even when its caller lets go of it.
            runningHeadless = share(this);
            shownAlerts().push_back(this);
            pending = operation;
            return operation.detach();
        }
        // Headless: a question is answered by the service later, a message at once.
        if (type == kQuestion && titles.empty())
            return GetAlertService()->askAsync(text);
        operation->answer(answerHeadless());
        return operation.detach();
    }

    // IViewDelegate
    bool onEvent(GUIEvent& event) override {
        // Drawing is done entirely here and reported as handled, so the view's default drawing of
        // its children does not run.
        if (event.eventClass == kViewEventClass) {
            if (event.eventType == ViewEvent::kDraw) {
                auto& update = static_cast<UpdateEvent&>(event);
                if (update.port)
                    draw(*update.port);
                return true;
            }
            // closing is set while takeAway removes the view itself, so the alert's own removal is
            // not mistaken for one by somebody else.
            if (event.eventType == ViewEvent::kRemoved && !closing)
                takeAway(-1);  // taken away by someone else: no answer
            return event.eventType != ViewEvent::kViewEvent1;
        }
        if (event.eventClass == kKeyEventClass) {
            // Modal: every key is the alert's. Return answers with the first button, Escape
            // with the last.
            auto& key = static_cast<KeyEvent&>(event);
            // With "Yes" and "No", Return answers kYes and Escape kNo. With a single button both
            // keys give the same answer. takeAway may release the last reference to this object,
            // so no member is used after it.
            if (key.eventType == KeyEvent::kKeyDown && !buttons.empty() && !closing) {
                // A content dialog's buttons are commands: only a press carries one out.
                if (!content && (key.character == '\r' || key.character == '\n'))
                    takeAway(buttons.front().answer);
                else if (!content && key.character == 27)
                    takeAway(buttons.back().answer);
            }
            return true;
        }
        if (event.eventClass != kMouseEventClass)
            return false;
        // The alert is modal: it takes every mouse event over the host.
        auto& mouse = static_cast<MouseEvent&>(event);
        // A button counts when the mouse goes down and up on the same one. Pressing "OK", dragging
        // off it and letting go gives no answer; nor does a press that began outside the buttons.
        if (mouse.eventType == MouseEvent::kMouseDown) {
            setPressed(buttonAt(mouse.where));
        } else if (mouse.eventType == MouseEvent::kMouseUp) {
            const int32 hit = buttonAt(mouse.where);
            const int32 was = pressed;
            // Reset before press, because press can end the alert and with it this object.
            setPressed(-1);
            if (was >= 0 && hit == was)
                press(buttons[size_t(hit)].answer);
        }
        return true;
    }

    // Cancels the alert shown under the host that goes away.
    void cancelShown() { takeAway(-1); }
    bool isOnHost() const { return view != nullptr; }

    // The state follows from two members: not yet run is idle, a pending operation is running,
    // anything else is closed. A plain question handed to the alert service therefore reads as
    // closed at once, as its operation is not kept in pending.
    int32 getState() override {
        if (!ran)
            return kIdle;
        return pending ? kRunning : kClosed;
    }
    // Negative answers are refused because takeAway reads them as a cancel. False also when the
    // alert is not running.
    bool close(int32 answer) override {
        if (answer < 0 || getState() != kRunning)
            return false;
        takeAway(answer);
        return true;
    }
    void setOwner(IUnknown* who) override { owner = who; }
    IUnknown* getOwner() override { return owner; }

    // A content dialog: one button per item of the content, each carrying out its command.
    void setContent(IDialogContent* items) {
        content = share(items);
        titles.clear();
        String title;
        for (int32 i = 0; content && i < content->countItems(); i++)
            if (content->getItemTitle(i, title))
                titles.push_back({title, i, {}});
    }

private:
    // The answer is a constant such as kYes, the position given to setButtons, or the index of a
    // content item. The rectangle is in the view's coordinates and is filled in by the layout at
    // each draw.
    struct Button {
        String label;
        int32 answer;
        Rect rect;
    };

    String text;
    int32 type = kInformation;
    bool ran = false;
    bool closing = false;
    AutoPtr<IView> view;
    // Set exactly while an operation of this alert is open; getState reads it.
    AutoPtr<AlertOperation> pending;
    AutoPtr<IDialogContent> content;          // a content dialog's
    IUnknown* owner = nullptr;                // not counted
    AutoPtr<AlertObject> runningHeadless;     // itself, while it runs without a view
    std::vector<Button> buttons;
    std::vector<Button> titles;  // the caller's buttons; empty: the type's
    AlertLook look;              // the host's, taken when shown
    // In the view's coordinates, as the last draw placed it.
    Rect panel;
    String title;                 // the form's title line; empty: none
    std::vector<String> titleLines;  // the title broken into lines that fit the panel
    int32 titleLineHeight = 0;
    Rect titleRect;
    std::vector<Rect> lineRects;  // where the text's lines go, in order
    // Index into buttons of the one held down; -1 for none.
    int32 pressed = -1;

    // The service can put only a plain question. A question with the caller's own buttons is shown
    // as information and answered with the last button that has a title, the same one that Escape
    // picks: "Save", "Discard" and "Cancel" give 2.
    int32 answerHeadless() {
        IAlertService* service = GetAlertService();
        if (type == kQuestion && titles.empty())
            return service->ask(text);
        service->showAlert(text, type == kQuestion ? kInformation : type);
        return titles.empty() ? kOk : titles.back().answer;
    }

    // Puts up a view that covers the whole parent, which lets the alert take the mouse everywhere
    // over it. On false nothing is left behind and runAsync goes on without a view.
    bool show(IView* parent) {
        // Reset first, so that a host without IAlertLook gives the default look rather than the
        // one of an earlier attempt.
        look = AlertLook();
        if (auto styled = queryInterfacePtr<IAlertLook>(alertHost().get()))
            styled->getAlertLook(look);
        view = adopt(CreateView(Rect(0, 0, parent->getSize().getWidth(), parent->getSize().getHeight())));
        if (!view)
            return false;
        // The delegate is installed and the buttons are chosen before the view joins the parent,
        // so that events sent during addChild already find the alert complete.
        if (auto host = queryInterfacePtr<IViewDelegateHost>(view.get()))
            host->setDelegate(this);
        if (!titles.empty() || content)
            buttons = titles;  // a content without items has no button
        else if (type == kQuestion)
            buttons = {{String::fromASCII("Yes"), kYes, {}}, {String::fromASCII("No"), kNo, {}}};
        else
            buttons = {{String::fromASCII("OK"), kOk, {}}};
        if (!parent->addChild(view.get())) {
            dropView();
            return false;
        }
        shownAlerts().push_back(this);
        return true;
    }

    // Takes the alert away and gives the answer (< 0: cancelled).
    void press(int32 answer) {
        if (content)
            content->pushItem(answer);
        else
            takeAway(answer);
    }

    // The single way out of a shown or headless running alert. It does nothing when the alert is
    // not up, or when it is entered again while it is already at work.
    void takeAway(int32 answer) {
        if (closing || (!view && !runningHeadless))
            return;
        closing = true;
        AutoPtr<AlertObject> keep = share(this);  // the view holds the last reference
        forgetShown();
        if (view) {
            if (IView* parent = view->getParent())
                parent->removeChild(view.get());
            dropView();
        }
        runningHeadless = nullptr;
        // Answered last, and moved out of pending beforehand: whoever reacts to the answer finds
        // the view gone, the alert off the list and its state closed, and may raise the next
        // alert.
        if (AutoPtr<AlertOperation> operation = std::move(pending))
            operation->answer(answer);
        closing = false;
    }

    // The view shares its delegate and the alert holds the view. Both references are dropped here,
    // since otherwise the two would keep each other alive.
    void dropView() {
        if (auto host = queryInterfacePtr<IViewDelegateHost>(view.get()))
            host->setDelegate(nullptr);
        view = nullptr;
    }

    void forgetShown() {
        auto& list = shownAlerts();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    // Uses the rectangles of the last draw, in the view's coordinates; -1 when the point is on no
    // button.
    int32 buttonAt(const Point& where) const {
        for (size_t i = 0; i < buttons.size(); i++)
            if (buttons[i].rect.pointInside(where))
                return int32(i);
        return -1;
    }

    void setPressed(int32 index) {
        if (index == pressed)
            return;
        pressed = index;
        // The panel is enough, as the buttons lie on it and nothing outside it depends on the
        // pressed state.
        if (view)
            view->invalidate(panel);
    }

    // Splits the text into its lines.
    std::vector<String> lines() const {
        // There is at least one line, an empty one for an empty text. "a\n\nb" gives "a", "" and
        // "b", so blank lines keep their height.
        std::vector<String> result;
        String line;
        const uchar* units = text.text();
        for (int32 i = 0; units && i < text.length(); i++) {
            if (units[i] == '\n') {
                result.push_back(line);
                line = String();
            } else {
                line.append(units + i, 1);
            }
        }
        result.push_back(line);
        return result;
    }

    Font lookFont() const {
        Font font;
        if (look.fontSize > 0)
            font.size = look.fontSize;
        return font;
    }

    // The line broken at spaces (inside a word where a word alone is too wide) into lines
    // that fit width.
    static void wrapLine(IGraphicsPort& port, const Font& font, const String& line, int32 width,
                         std::vector<String>& out) {
        const uchar* units = line.text();
        const int32 length = line.length();
        int32 start = 0;
        // With room for five letters of equal width, "aaa bbb" first fits up to "aaa b", goes back
        // to the space and yields "aaa"; the space is skipped and "bbb" follows.
        while (start < length) {
            int32 end = start;        // the longest piece from start that fits
            int32 lastSpace = -1;     // the last space within it
            for (int32 i = start + 1; i <= length; i++) {
                String piece;
                piece.append(units + start, i - start);
                // The first unit of a piece is taken without measuring. Each round thus moves
                // forward by at least one unit, even when the width is less than a single letter.
                if (i > start + 1 && port.measureString(piece, font).x > width)
                    break;
                end = i;
                if (i < length && units[i] == ' ')
                    lastSpace = i;
            }
            if (end < length && lastSpace > start)
                end = lastSpace;
            String piece;
            piece.append(units + start, end - start);
            out.push_back(piece);
            start = end;
            while (start < length && units[start] == ' ')
                start++;
        }
        // An empty line does not enter the loop but must still take up a line.
        if (length == 0)
            out.push_back(line);
    }

    // Replaces textLines by the wrapped lines and sets the panel, the line rectangles and the
    // button rectangles. It runs at each draw, as measuring text needs the port.
    void layout(IGraphicsPort& port, std::vector<String>& textLines, int32& lineHeight) {
        if (!look.form.name.empty()) {
            layoutForm(port, textLines, lineHeight);
            return;
        }
        title = String();
        titleRect = Rect();
        // The rectangles are appended below, so those of the previous draw have to go first to
        // stay in step with textLines.
        lineRects.clear();
        const Font font = lookFont();
        const int32 padding = look.padding;
        const int32 buttonHeight = look.buttonHeight;
        const int32 minButtonWidth = look.minButtonWidth;
        const int32 buttonGap = look.buttonGap;
        const Rect area = view ? view->getSize() : Rect();
        const int32 width = area.getWidth();
        const int32 height = area.getHeight();
        int32 textWidth = 0;
        lineHeight = port.measureString(String::fromASCII("X"), font).y;
        for (const String& line : textLines)
            textWidth = std::max(textWidth, port.measureString(line, font).x);
        int32 buttonsWidth = 0;
        std::vector<int32> buttonWidths;
        for (const Button& button : buttons) {
            const int32 w =
                std::max(minButtonWidth, port.measureString(button.label, font).x + 2 * kButtonTextMargin);
            buttonWidths.push_back(w);
            buttonsWidth += w + (buttonsWidth > 0 ? buttonGap : 0);
        }
        int32 panelWidth = std::max(std::max(textWidth, buttonsWidth) + 2 * padding, look.minPanelWidth);
        // The panel keeps kHostMargin free in all, half on each side. In a host 400 wide, a text
        // of 500 with a padding of 20 asks for 540, gets 384, and is wrapped to 344.
        panelWidth = std::min(panelWidth, width - kHostMargin);
        if (textWidth > panelWidth - 2 * padding) {
            std::vector<String> wrapped;
            for (const String& line : textLines)
                wrapLine(port, font, line, std::max(1, panelWidth - 2 * padding), wrapped);
            textLines = std::move(wrapped);
        }
        // Three lines of 16, a button height of 24 and a padding of 20 give 20 + 48 + 20 + 24 + 20
        // = 132.
        const int32 panelHeight =
            padding + int32(textLines.size()) * lineHeight + padding + buttonHeight + padding;
        panel.left = (width - panelWidth) / 2;
        panel.top = (height - panelHeight) / 2;
        panel.right = panel.left + panelWidth;
        panel.bottom = panel.top + panelHeight;
        int32 right = panel.right - padding;
        const int32 top = panel.bottom - padding - buttonHeight;
        // Placed from the last button leftwards, so the row ends at the right edge of the padding
        // and the first button is leftmost.
        for (size_t i = buttons.size(); i-- > 0;) {
            buttons[i].rect = {right - buttonWidths[i], top, right, top + buttonHeight};
            right -= buttonWidths[i] + buttonGap;
        }
        int32 y = panel.top + padding;
        for (size_t i = 0; i < textLines.size(); i++, y += lineHeight)
            lineRects.push_back({panel.left + padding, y, panel.right - padding, y + lineHeight});
    }

    static LayoutNode* childNamed(LayoutNode& parent, const char* name) {
        for (LayoutNode& child : parent.children)
            if (child.name == name)
                return &child;
        return nullptr;
    }

    // The container's children: its template child copied count times ("<name> 1" on), after a
    // stretching gap when atEnd; the template's own size unless made is given.
    static void copyTemplate(LayoutNode& container, const char* name, int32 count, bool atEnd,
                             const std::function<void(LayoutNode&, int32)>& made) {
        LayoutNode* found = childNamed(container, name);
        if (!found)
            return;
        // A copy, because clearing the children destroys the template that found points to. Other
        // children of the container go as well.
        const LayoutNode model = *found;
        container.children.clear();
        if (atEnd) {
            LayoutNode gap;
            gap.stretch = 1;
            container.children.push_back(gap);
        }
        for (int32 i = 0; i < count; i++) {
            LayoutNode copy = model;
            // Numbered from 1. layoutForm later asks for the frames by these same names, so the
            // two must change together.
            copy.name = std::string(name) + " " + std::to_string(i + 1);
            made(copy, i);
            container.children.push_back(std::move(copy));
        }
    }

    // The layout of the look's form: the title, the message's lines and the buttons where the
    // form puts them in a panel as high as they ask for.
    void layoutForm(IGraphicsPort& port, std::vector<String>& textLines, int32& lineHeight) {
        // Works on a copy: the title may be hidden and the templates multiplied, and the next draw
        // has to start from the form as the host gave it.
        LayoutNode root = look.form;
        const Font font = lookFont();
        const Font bold = titleFont();
        const int32 margin = root.margin;
        const Rect area = view ? view->getSize() : Rect();
        LayoutNode* titleNode = childNamed(root, "title");
        LayoutNode* message = childNamed(root, "message");
        LayoutNode* row = childNamed(root, "buttons");
        title = String();
        // The first line becomes the title when others follow it. A text of one line stays the
        // message and the title's place is hidden, so the panel does not keep room for it.
        if (titleNode && textLines.size() > 1) {
            title = textLines.front();
            textLines.erase(textLines.begin());
        } else if (titleNode) {
            titleNode->hidden = true;
        }
        // These two point into the children that copyTemplate replaces, so they may be read only
        // before it is called. message and row stay valid, as only their own children change.
        const LayoutNode* lineModel = message ? childNamed(*message, "line") : nullptr;
        const LayoutNode* buttonModel = row ? childNamed(*row, "button") : nullptr;
        lineHeight = std::max(port.measureString(String::fromASCII("X"), font).y,
                              lineModel ? lineModel->prefSize.height : 0);
        const int32 gap = row ? row->spacing : look.buttonGap;
        int32 textWidth = title.isEmpty() ? 0 : port.measureString(title, bold).x;
        for (const String& line : textLines)
            textWidth = std::max(textWidth, port.measureString(line, font).x);
        std::vector<int32> buttonWidths;
        int32 buttonsWidth = 0;
        for (const Button& button : buttons) {
            const int32 w = std::max(buttonModel ? buttonModel->minSize.width : look.minButtonWidth,
                                     port.measureString(button.label, font).x + 2 * kButtonTextMargin);
            buttonWidths.push_back(w);
            buttonsWidth += w + (buttonsWidth > 0 ? gap : 0);
        }
        int32 panelWidth = std::max(std::max(textWidth, buttonsWidth) + 2 * margin, root.minSize.width);
        panelWidth = std::max(1, std::min(panelWidth, area.getWidth() - kHostMargin));
        const int32 textRoom = std::max(1, panelWidth - 2 * margin);
        titleLines.clear();
        // A title that is not empty implies a titleNode, as it is taken from the text only when
        // the form has one.
        if (!title.isEmpty()) {
            wrapLine(port, bold, title, textRoom, titleLines);
            titleLineHeight = port.measureString(String::fromASCII("X"), bold).y;
            titleNode->prefSize.height = titleNode->minSize.height =
                std::max(titleNode->prefSize.height, int32(titleLines.size()) * titleLineHeight);
        }
        std::vector<String> wrapped;
        for (const String& line : textLines)
            wrapLine(port, font, line, textRoom, wrapped);
        textLines = std::move(wrapped);
        if (message) {
            copyTemplate(*message, "line", int32(textLines.size()), false, [lineHeight](LayoutNode& line, int32) {
                line.prefSize.height = line.minSize.height = lineHeight;
            });
            // Three lines of 16 with a margin of 4 and a spacing of 2 need 48 + 8 + 4 = 60.
            message->prefSize.height = message->minSize.height =
                int32(textLines.size()) * lineHeight + 2 * message->margin +
                std::max(0, int32(textLines.size()) - 1) * message->spacing;
        }
        if (row)
            copyTemplate(*row, "button", int32(buttons.size()), true, [&buttonWidths](LayoutNode& button, int32 i) {
                button.prefSize.width = button.minSize.width = buttonWidths[size_t(i)];
            });
        // Hidden children take neither height nor spacing. A margin of 16, children of 24, 60 and
        // 28 and a spacing of 8 give 32 + 24 + 8 + 60 + 8 + 28 = 160.
        int32 panelHeight = 2 * margin, shown = 0;
        for (const LayoutNode& child : root.children)
            if (!child.hidden) {
                panelHeight += child.prefSize.height + (shown++ > 0 ? root.spacing : 0);
            }
        panel.left = (area.getWidth() - panelWidth) / 2;
        panel.top = (area.getHeight() - panelHeight) / 2;
        panel.right = panel.left + panelWidth;
        panel.bottom = panel.top + panelHeight;
        root.prefSize = root.minSize = {panelWidth, panelHeight};
        SkinLayout placed;
        placed.setRoot(std::move(root));
        placed.setSize(panelWidth, panelHeight);
        // The layout counts from the panel's corner, while drawing and hit testing use the view's
        // coordinates. Parts without a frame stay empty and draw leaves them out.
        const auto frame = [&placed, this](const std::string& name) {
            Rect rect = placed.frameOf(name);
            if (!rect.isEmpty())
                rect.offset(panel.left, panel.top);
            return rect;
        };
        titleRect = title.isEmpty() ? Rect() : frame("title");
        lineRects.clear();
        for (size_t i = 0; i < textLines.size(); i++)
            lineRects.push_back(frame("line " + std::to_string(i + 1)));
        for (size_t i = 0; i < buttons.size(); i++)
            buttons[i].rect = frame("button " + std::to_string(i + 1));
    }

    Font titleFont() const {
        Font font = lookFont();
        font.size += 2;
        font.style = Font::kBold;
        return font;
    }

    void draw(IGraphicsPort& port) {
        std::vector<String> textLines = lines();
        int32 lineHeight = 0;
        layout(port, textLines, lineHeight);
        const Font font = lookFont();
        const Rect area = view->getSize();
        port.fillRect({0, 0, area.getWidth(), area.getHeight()}, look.shade);
        port.fillRoundRect(panel, kPanelRadius, kPanelRadius, look.panel);
        port.drawRoundRect(panel, kPanelRadius, kPanelRadius, {look.border, 1.0f});
        // The band stops short of the panel's top and bottom by the corner radius, so its square
        // ends do not stick out of the rounded corners.
        port.fillRect(
            {panel.left, panel.top + kPanelRadius, panel.left + kAccentWidth, panel.bottom - kPanelRadius},
            kAlertAccent[type]);
        if (!titleRect.isEmpty()) {
            // The title's lines together in the middle of its place.
            int32 y = titleRect.top + (titleRect.getHeight() - int32(titleLines.size()) * titleLineHeight) / 2;
            for (const String& line : titleLines) {
                port.drawString({titleRect.left, y, titleRect.right, y + titleLineHeight}, line, titleFont(), look.text,
                                kAlignLeft | kAlignVCenter);
                y += titleLineHeight;
            }
        }
        for (size_t i = 0; i < textLines.size() && i < lineRects.size(); i++)
            if (!lineRects[i].isEmpty())
                port.drawString(lineRects[i], textLines[i], font, look.text, kAlignLeft | kAlignVCenter);
        for (size_t i = 0; i < buttons.size(); i++) {
            if (buttons[i].rect.isEmpty())
                continue;
            port.fillRoundRect(buttons[i].rect, kButtonRadius, kButtonRadius,
                               int32(i) == pressed ? look.buttonPressed : look.button);
            port.drawString(buttons[i].rect, buttons[i].label, font, look.buttonText, kAlignCenter);
        }
    }
};

tresult AlertObject::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlert)
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

void AlertOperation::cancel() {
    // When the alert is up it answers this operation with a cancel, and the call below finds it
    // ended. Otherwise the call below is what ends it.
    if (AlertObject* shown = alert)
        shown->cancelShown();  // answers this operation
    answer(-1);
}

// The variable is not read; its initializer registers the class when the library's static objects
// are set up.
[[maybe_unused]] const bool alertFactoryRegistered = registerNewInstanceClass<AlertObject>(kAlertClass);

class DialogBuilder : public Unknown, public IDialogBuilder {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void setTheme(ITheme* given) override { theme = share(given); }
    void setTranslationTable(ITranslationTable* given) override { table = given; }

    // Returns the running dialog with one reference for the caller, or null without content or
    // when it could not be started. Title and text are joined by a line break, which lets a form
    // with a title take the title apart again.
    IAlert* runDialog(IDialogContent* content, const String& title, const String& text) override {
        if (!content)
            return nullptr;
        auto alert = adopt(new (std::nothrow) AlertObject);
        if (!alert)
            return nullptr;
        String body = title;
        if (!title.isEmpty() && !text.isEmpty())
            body.appendASCII("\n");
        body.append(text);
        alert->setMessage(body, IAlert::kInformation);
        alert->setContent(content);
        // This reference to the operation ends with the function; the alert's own one in pending
        // keeps it open.
        AutoPtr<IAsyncOperation> running = adopt(alert->runAsync());
        if (!running || alert->getState() != IAlert::kRunning) {
            if (running)
                running->cancel();
            return nullptr;
        }
        return alert.detach();
    }

private:
    AutoPtr<ITheme> theme;
    ITranslationTable* table = nullptr;  // not counted
};

tresult DialogBuilder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDialogBuilder)
    return Unknown::queryInterface(iid, object);
}

[[maybe_unused]] const bool dialogBuilderRegistered = registerNewInstanceClass<DialogBuilder>(kDialogBuilderClass);

}  // namespace

// The alert shown last, without a reference; null when there is none. Content dialogs that run
// without a view count too.
IAlert* currentShownAlert() {
    const auto& list = shownAlerts();
    return list.empty() ? nullptr : static_cast<IAlert*>(list.back());
}
}  // namespace Quorix::Gui

void SetAlertHost(Quorix::IAlertHost* host) {
    using namespace Quorix::Gui;
    // The previous host is held until the end of the function, while its alerts are taken down.
    // The new one is installed before that, so an alert raised in answer to a cancel goes to the
    // new host.
    auto previous = std::move(alertHost());
    alertHost() = Quorix::share(host);
    if (previous.get() == host)
        return;
    // Alerts on the previous host go with it.
    std::vector<AlertObject*> shown = shownAlerts();
    for (AlertObject* alert : shown)
        if (alert->isOnHost())
            alert->cancelShown();
}

// No reference for the caller; null while no host is set.
Quorix::IAlertHost* GetAlertHost() {
    return Quorix::Gui::alertHost().get();
}
