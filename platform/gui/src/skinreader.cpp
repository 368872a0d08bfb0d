// The skin reader: the XML parser of the text library builds the element tree, then the
// declarations are checked (see skin.h).
#include "skindocument.h"

#include "quorix/gui/layout.h"
#include "quorix/xml.h"

#include <charconv>
#include <cmath>
#include <map>
#include <new>
#include <algorithm>

namespace Quorix::Gui {

tresult SkinElement::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISkinElement)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Attribute texts
//------------------------------------------------------------------------------------------

std::vector<std::string> splitSkinWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    // Separators in a row give empty stretches, which are skipped. In "left  top" the turns start
    // at 0, 5 and 6: "left", nothing, "top"; then start is 10, past the size of 9, and the loop
    // ends.
    while (start < text.size()) {
        size_t end = text.find_first_of(" \t\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool parseSkinInteger(const std::string& text, int32& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Blanks around the number are dropped so that a list such as "10, 20" reads well; tabs are
    // not, and fail below.
    while (begin < end && *begin == ' ')
        begin++;
    while (end > begin && end[-1] == ' ')
        end--;
    int32 result = 0;
    auto [stop, failure] = std::from_chars(begin, end, result);
    // The number has to use up the whole text: "12px" stops early and fails, as do "+5", which
    // from_chars does not take, and a value beyond int32. The caller's value is left alone on
    // failure.
    if (failure != std::errc() || stop != end || begin == end)
        return false;
    value = result;
    return true;
}

bool parseSkinNumber(const std::string& text, float& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    float result = 0;
    auto [stop, failure] = std::from_chars(begin, end, result);
    // Unlike the integer reader this one trims nothing, so " 1.5" fails. from_chars ignores the
    // locale, so the decimal sign is a point everywhere; it also accepts "inf" and "nan", which
    // isfinite turns away.
    if (failure != std::errc() || stop != end || begin == end || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

bool parseSkinRect(const std::string& text, Rect& rect) {
    int32 values[4] = {};
    size_t start = 0;
    for (int32 i = 0; i < 4; i++) {
        // The fourth part runs to the end of the text instead of to a comma, so a fifth number
        // ends up in it and fails: "1,2,3,4,5" leaves "4,5" for the last value.
        size_t end = i < 3 ? text.find(',', start) : text.size();
        if (end == std::string::npos || !parseSkinInteger(text.substr(start, end - start), values[i]))
            return false;
        start = end + 1;
    }
    const int32 limit = 1 << 20;  // keeps every sum of positions and sides inside int32
    for (int32 value : values)
        if (value < -limit || value > limit)
            return false;
    if (values[2] < 0 || values[3] < 0)
        return false;
    // The text gives sides, Rect takes edges: "10,20,100,50" becomes (10, 20, 110, 70). Sides of 0
    // are accepted. The limit test has to come before these sums.
    rect = Rect(values[0], values[1], values[0] + values[2], values[1] + values[3]);
    return true;
}

bool parseSkinColor(const std::string& text, Color& color) {
    Color parsed;  // opaque black: "#RRGGBB" keeps the alpha
    if (!GetGraphicsHelper()->colorFromCString(parsed, text.c_str()))
        return false;
    color = parsed;
    return true;
}

bool parseSkinOptions(const std::string& text, uint32& options) {
    static const std::pair<const char*, uint32> kWords[] = {
        {"horizontal", kStyleHorizontal},
        {"vertical", kStyleVertical},
        {"border", kStyleBorder},
        {"transparent", kStyleTransparent},
    };
    uint32 result = 0;
    // Bits of all words are combined, so order and repeats do not matter, and an empty text gives
    // 0. One unknown word rejects the whole text and leaves the caller's options unchanged.
    for (const std::string& word : splitSkinWords(text)) {
        bool known = false;
        for (const auto& [name, bit] : kWords)
            if (word == name) {
                result |= bit;
                known = true;
            }
        if (!known)
            return false;
    }
    options = result;
    return true;
}

bool parseSkinFontStyle(const std::string& text, uint32& style) {
    uint32 result = Font::kNormal;
    for (const std::string& word : splitSkinWords(text)) {
        // "normal" adds no bit and clears none, so "bold normal" is still bold, and an empty text
        // is the normal style.
        if (word == "bold")
            result |= Font::kBold;
        else if (word == "italic")
            result |= Font::kItalic;
        else if (word != "normal")
            return false;
    }
    style = result;
    return true;
}

bool parseSkinAttachWords(const std::string& text, uint32& attach) {
    static const std::pair<const char*, uint32> kWords[] = {
        {"left", kAttachLeft},
        {"top", kAttachTop},
        {"right", kAttachRight},
        {"bottom", kAttachBottom},
        {"all", kAttachLeft | kAttachTop | kAttachRight | kAttachBottom},
        {"fill", kAttachFill},
    };
    uint32 result = 0;
    // "all" stands for the four sides together, so "left all" gives the same bits as "all". As
    // with the options, attach is written after the last word has passed.
    for (const std::string& word : splitSkinWords(text)) {
        bool known = false;
        for (const auto& [name, bits] : kWords)
            if (word == name) {
                result |= bits;
                known = true;
            }
        if (!known)
            return false;
    }
    attach = result;
    return true;
}

bool parseSkinAttach(const std::string& text, bool& fill) {
    // Checks every word but reports just the fill bit: "left" is a valid text with fill false,
    // while an unknown word makes the reader itself answer false.
    uint32 attach = 0;
    if (!parseSkinAttachWords(text, attach))
        return false;
    fill = (attach & kAttachFill) != 0;
    return true;
}

bool isSkinRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/')
        return false;
    size_t start = 0;
    // Walks the segments between slashes: "img/a.png" gives "img" and "a.png". "a//b" fails on its
    // empty segment, "a/../b" on "..". Backslash and colon are refused because Windows reads them
    // as separator and drive mark; a name like ".cache" passes, as the dots are compared as whole
    // segments.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view segment(path.data() + start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos ||
            segment.find(':') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

// The tree keeps its texts as UTF-8 std::string, so tags and names can be compared with plain
// literals.
std::string skinText(const String& text) {
    MutableCString converted(text, Encoding::kUTF8);
    return converted.text();
}

//------------------------------------------------------------------------------------------
// Building the tree
//------------------------------------------------------------------------------------------

class SkinTreeBuilder : public IXmlContentHandler {
public:
    explicit SkinTreeBuilder(IXmlParser& parser) : parser(parser) {}

    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The builder lives on the stack of readSkinDocument and is not reference counted: the counts
    // are fixed and release deletes nothing.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    int32 startElement(const String& name, IStringDictionary* attributes) override {
        // Refuses the element before it is allocated once kMaxSkinDepth elements are open. The
        // checks below recurse through the tree, so this also bounds their recursion.
        if (int32(open.size()) >= kMaxSkinDepth) {
            tooDeep = true;
            failLine = parser.getLineNumber();
            return 1;
        }
        // The line is stored in the element because the checks run after parsing, when the parser
        // can no longer tell where an element stood.
        auto element = adopt(new (std::nothrow) SkinElement(skinText(name), parser.getLineNumber()));
        if (!element)
            return 1;
        if (attributes)
            for (int32 i = 0; i < attributes->count(); i++)
                element->attributes.emplace_back(skinText(attributes->keyAt(i)), skinText(attributes->valueAt(i)));
        // Taken before the move empties element. The pointer stays good when a children vector
        // grows, since that moves the AutoPtrs and not the elements.
        SkinElement* raw = element.get();
        // Nothing is open just at the root, as XML allows a single root element; any other element
        // goes to the innermost open one.
        if (open.empty())
            root = std::move(element);
        else
            open.back()->children.push_back(std::move(element));
        open.push_back(raw);
        return 0;
    }
    int32 endElement(const String&) override {
        open.pop_back();
        return 0;
    }
    // Text between the tags is ignored; a skin carries its data in attributes.
    int32 characterData(const uchar*, int32) override { return 0; }
    int32 processingInstruction(const String&, const String&) override { return 0; }
    int32 startNamespace(const String&, const String&) override { return 0; }
    int32 endNamespace(const String&) override { return 0; }

    AutoPtr<SkinElement> root;
    // Kept apart from the parser's own error so that readSkinDocument can report kTooDeep with the
    // line.
    bool tooDeep = false;
    int32 failLine = 0;

private:
    IXmlParser& parser;
    std::vector<SkinElement*> open;  // borrowed: the tree owns them
};

//------------------------------------------------------------------------------------------
// Checking the declarations
//------------------------------------------------------------------------------------------

class SkinChecker {
public:
    explicit SkinChecker(Error* error) : error(error) {}

    bool checkSkin(SkinElement& root) {
        // All names are collected before any reference is checked, so a form may use a style or
        // include a form declared further down.
        if (!collect(root))
            return false;
        // The tables are sorted by name, so among several bad images the one reported is the first
        // by name, not by line. The check stops at the first failure, as error holds one.
        for (auto& [name, element] : images)
            if (!checkImage(*element))
                return false;
        for (auto& [name, element] : styles)
            if (!checkStyle(*element))
                return false;
        for (auto& [name, element] : forms)
            if (!checkFormElement(*element, true))
                return false;
        // Has to follow the loop above: that one ensures each Include names a declared form, and
        // includeDepth looks forms up with operator[], which would add a null entry for an unknown
        // name.
        for (auto& [name, element] : forms) {
            std::vector<std::string> path;
            if (includeDepth(name, path) < 0)
                return false;
        }
        for (auto& [name, element] : windowClasses)
            if (!checkWindowClass(*element))
                return false;
        for (auto& [name, element] : workspaces)
            if (!checkWorkspace(*element))
                return false;
        return true;
    }

    bool checkMenuBar(SkinElement& root) {
        for (auto& child : root.children)
            if (!checkMenuEntry(*child, false))
                return false;
        return true;
    }

    // Answers false in every case, so a check can report and return in one statement. The file
    // name set by readSkinDocument stays in error; without an error object just the answer
    // remains.
    bool fail(int32 line, const std::string& message, Error::Code code = Error::kMalformed) {
        if (error) {
            error->code = code;
            error->line = line;
            error->message = String::fromUTF8(("Line " + std::to_string(line) + ": " + message).c_str());
        }
        return false;
    }

private:
    Error* error;
    // Borrowed from the tree, which has to outlive the checker. Each kind has its own table, so an
    // image and a style may share a name.
    std::map<std::string, SkinElement*> images, styles, forms, windowClasses, workspaces;
    std::map<std::string, int32> depths;  // forms whose includes were followed to the end
    std::map<std::string, int64> viewCounts;  // the views those forms build, includes expanded

    static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

    bool declare(std::map<std::string, SkinElement*>& table, SkinElement& element, const char* kind) {
        const std::string* name = element.find("name");
        if (!name || name->empty())
            return fail(element.line, std::string(kind) + " without a name");
        // emplace leaves an existing entry in place, so the first declaration stays and the
        // message carries the line of the second.
        if (!table.emplace(*name, &element).second)
            return fail(element.line, std::string(kind) + " " + quoted(*name) + " is declared twice");
        return true;
    }

    bool collect(SkinElement& parent) {
        for (auto& child : parent.children) {
            const std::string& tag = child->tag;
            bool ok = true;
            // The groups do not restrict their content: an Image may stand directly under the root
            // or inside Forms. The children of the declarations themselves are not visited, so an
            // Image entry within a Style is not taken for a declared image.
            if (tag == "Images" || tag == "Styles" || tag == "Forms" || tag == "WindowClasses" || tag == "Workspaces")
                ok = collect(*child);
            else if (tag == "Image")
                ok = declare(images, *child, "image");
            else if (tag == "Style")
                ok = declare(styles, *child, "style");
            else if (tag == "Form")
                ok = declare(forms, *child, "form");
            else if (tag == "WindowClass")
                ok = declare(windowClasses, *child, "window class");
            else if (tag == "Workspace")
                ok = declare(workspaces, *child, "workspace");
            else
                ok = fail(child->line, "unknown declaration " + quoted(tag));
            if (!ok)
                return false;
        }
        return true;
    }

    bool checkColor(SkinElement& element, const char* attribute, bool required) {
        const std::string* text = element.find(attribute);
        // A missing attribute fails just where it is required; one that is present has to parse in
        // either case.
        if (!text)
            return required ? fail(element.line, std::string("no colour \"") + attribute + "\"") : true;
        Color color;
        if (!parseSkinColor(*text, color))
            return fail(element.line, "the colour " + quoted(*text) + " is not \"#AARRGGBB\" or \"#RRGGBB\"");
        return true;
    }

    bool checkImage(SkinElement& image) {
        // An image comes from a file or is drawn from a shape. With a file, the size, shape and
        // colour attributes are not looked at.
        if (const std::string* file = image.find("file")) {
            if (!isSkinRelativePath(*file))
                return fail(image.line, "the image file " + quoted(*file) + " is not a path inside the skin");
            // Named frames side by side, each as wide as the file's width over their count.
            if (const std::string* frames = image.find("frames")) {
                const std::vector<std::string> names = splitSkinWords(*frames);
                if (names.empty() || names.size() > size_t(kMaxSkinImageSide))
                    return fail(image.line, "the image frames " + quoted(*frames) + " name no frame");
                // Compares each name with those before it: in "up down up" the third meets the
                // first and fails, so a frame name stands for one place in the file.
                for (size_t i = 0; i < names.size(); i++)
                    for (size_t j = 0; j < i; j++)
                        if (names[i] == names[j])
                            return fail(image.line, "the image frame " + quoted(names[i]) + " is named twice");
            }
            return true;
        }
        if (image.find("frames"))
            return fail(image.line, "only an image file has frames");
        for (const char* side : {"width", "height"}) {
            int32 value = 0;
            // A missing side reads as an empty text, which is no integer, so absence and a value
            // out of range give the same message.
            if (!parseSkinInteger(image.text(side), value) || value < 1 || value > kMaxSkinImageSide)
                return fail(image.line, std::string("the image needs a file or a ") + side + " of 1 to " +
                                            std::to_string(kMaxSkinImageSide));
        }
        const std::string* shape = image.find("shape");
        if (shape && *shape != "rect" && *shape != "ellipse")
            return fail(image.line, "unknown shape " + quoted(*shape));
        return checkColor(image, "color", true) && checkColor(image, "border", false);
    }

    bool checkStyle(SkinElement& style) {
        for (auto& entry : style.children) {
            const std::string* name = entry->find("name");
            // Tested before the tag because every kind of entry needs a name and the messages
            // below quote it.
            if (!name || name->empty())
                return fail(entry->line, "a style entry without a name");
            if (entry->tag == "Color") {
                if (!checkColor(*entry, "value", true))
                    return false;
            } else if (entry->tag == "Metric") {
                float value = 0;
                if (!parseSkinNumber(entry->text("value"), value))
                    return fail(entry->line, "the metric " + quoted(*name) + " has no number");
            } else if (entry->tag == "Font") {
                float size = Font::kDefaultSize;
                uint32 fontStyle = 0;
                // The size is optional, but one that is given has to be above 0 and at most 1000.
                if (entry->find("size") && (!parseSkinNumber(entry->text("size"), size) || size <= 0 || size > 1000))
                    return fail(entry->line, "the font " + quoted(*name) + " has no size above 0");
                if (!parseSkinFontStyle(entry->text("style"), fontStyle))
                    return fail(entry->line, "the font style " + quoted(entry->text("style")) + " is unknown");
            } else if (entry->tag == "Image") {
                // No image is declared under an empty name, so an entry without its image
                // attribute fails here as well.
                if (!images.count(entry->text("image")))
                    return fail(entry->line, "the style image names no image of the skin: " + quoted(entry->text("image")));
            } else {
                return fail(entry->line, "unknown style entry " + quoted(entry->tag));
            }
        }
        return true;
    }

    // Checks one element and then its children. The parsed values are dropped; the tree keeps the
    // texts. Tags without a rule here pass, so an element of a registered class is not refused.
    // The form itself has no parent and skips the rules for Include, ImageView and Delegate.
    bool checkFormElement(SkinElement& element, bool isForm, SkinElement* parent = nullptr) {
        Rect rect;
        if (const std::string* size = element.find("size"); size && !parseSkinRect(*size, rect))
            return fail(element.line, "the size " + quoted(*size) + " is not \"x,y,width,height\"");
        bool fill = false;
        // A missing attach or options attribute reads as an empty text, which both readers accept.
        if (!parseSkinAttach(element.text("attach"), fill))
            return fail(element.line, "unknown attachment in " + quoted(element.text("attach")));
        uint32 options = 0;
        if (!parseSkinOptions(element.text("options"), options))
            return fail(element.line, "unknown option in " + quoted(element.text("options")));
        if (const std::string* style = element.find("style"); style && !styles.count(*style))
            return fail(element.line, "the style " + quoted(*style) + " is not declared");
        // An empty reason means that the layout words are accepted; otherwise it becomes the
        // message as it is.
        if (std::string reason = CheckSkinLayoutWords(element, parent); !reason.empty())
            return fail(element.line, reason);
        if (!isForm) {
            if (element.tag == "Include" && !forms.count(element.text("form")))
                return fail(element.line, "the included form " + quoted(element.text("form")) + " is not declared");
            // The image attribute may be left out, but one that is given has to name a declared
            // image. An Include, by contrast, fails without its form.
            if (element.tag == "ImageView" && element.find("image") && !images.count(element.text("image")))
                return fail(element.line, "the image " + quoted(element.text("image")) + " is not declared");
            if (element.tag == "Delegate" && element.text("name").empty())
                return fail(element.line, "a delegate view without a name");
        }
        for (auto& child : element.children)
            if (!checkFormElement(*child, false, &element))
                return false;
        return true;
    }

    // The depth of the includes below the form (0: none), -1 after a failure: no form
    // includes itself, directly or through others, includes nest kMaxSkinDepth deep at most,
    // and a form builds at most kMaxSkinFormViews views with its includes expanded (a form
    // included twice counts twice).
    int32 includeDepth(const std::string& formName, std::vector<std::string>& path) {
        // Each form is walked once, however often it is included. Forms still being walked are not
        // in depths, so this shortcut cannot hide a cycle.
        if (auto found = depths.find(formName); found != depths.end())
            return found->second;
        // path holds the chain of forms being walked. If A includes B and B includes A, the path
        // is A, B when A comes up again, and the search finds it.
        for (const std::string& open : path)
            if (open == formName) {
                fail(forms[formName]->line, "the form " + quoted(formName) + " includes itself");
                return -1;
            }
        // Stops a long chain on the way down, before the recursion goes further; the message names
        // the form the walk began with.
        if (path.size() > size_t(kMaxSkinDepth)) {
            fail(forms[path.front()]->line, "the form " + quoted(path.front()) + " includes forms too deep");
            return -1;
        }
        path.push_back(formName);
        int32 depth = 0;
        int64 views = 1;  // the form's own view
        const bool ok = deepestInclude(*forms[formName], path, depth, views);
        // Taken off again so that path is just the current chain: a form that includes another one
        // twice is no cycle.
        path.pop_back();
        if (!ok)
            return -1;
        // Needed besides the path test, because a depth taken from depths adds nothing to path: a
        // form including one already known to be kMaxSkinDepth deep is one level too deep though
        // the path is short.
        if (depth > kMaxSkinDepth) {
            fail(forms[formName]->line, "the form " + quoted(formName) + " includes forms too deep");
            return -1;
        }
        if (views > kMaxSkinFormViews) {
            fail(forms[formName]->line,
                 "the form " + quoted(formName) + " builds more than " + std::to_string(kMaxSkinFormViews) +
                     " views with its includes",
                 Error::kTooLarge);
            return -1;
        }
        // Recorded after both limits have passed, and together with viewCounts, so a form found in
        // depths has its view count as well.
        depths[formName] = depth;
        viewCounts[formName] = views;
        return depth;
    }
    // Also adds the views the element's children build to views; an include builds the
    // included form's views in its place (each of them within the limit, so no overflow).
    bool deepestInclude(SkinElement& element, std::vector<std::string>& path, int32& depth, int64& views) {
        for (auto& child : element.children) {
            if (child->tag == "Include") {
                const std::string& included = child->text("form");
                const int32 below = includeDepth(included, path);
                if (below < 0)
                    return false;
                // For a form with a label and an include of a form that is 0 deep with 3 views,
                // depth becomes 1 and views 1 + 1 + 3 = 5.
                depth = std::max(depth, below + 1);
                views += viewCounts[included];
            } else {
                views++;
            }
            // Children are followed under any tag, an Include too, so an include nested in other
            // elements is found and its own children count as views.
            if (!deepestInclude(*child, path, depth, views))
                return false;
        }
        return true;
    }

    bool checkWindowClass(SkinElement& windowClass) {
        // The form is optional, but a name that is given has to be declared.
        if (const std::string* form = windowClass.find("form"); form && !forms.count(*form))
            return fail(windowClass.line, "the window class's form " + quoted(*form) + " is not declared");
        return true;
    }

    bool checkFrame(SkinElement& frame) {
        if (frame.text("name").empty())
            return fail(frame.line, "a frame without a name");
        // All window classes were collected earlier, so a frame may name one declared after its
        // workspace.
        if (const std::string* windowClass = frame.find("default"); windowClass && !windowClasses.count(*windowClass))
            return fail(frame.line, "the frame's default window class " + quoted(*windowClass) + " is not declared");
        return true;
    }

    bool checkWorkspace(SkinElement& workspace) {
        for (auto& child : workspace.children) {
            if (child->tag == "Frame") {
                if (!checkFrame(*child))
                    return false;
            } else if (child->tag == "Perspective") {
                if (child->text("name").empty())
                    return fail(child->line, "a perspective without a name");
                // A perspective holds frames and nothing else, under the same rules as the frames
                // directly in the workspace.
                for (auto& frame : child->children)
                    if (frame->tag != "Frame")
                        return fail(frame->line, "unknown perspective entry " + quoted(frame->tag));
                    else if (!checkFrame(*frame))
                        return false;
            } else {
                return fail(child->line, "unknown workspace entry " + quoted(child->tag));
            }
        }
        return true;
    }

    // inMenu tells the two levels apart: the bar takes menus, a menu takes items and separators.
    // The recursion thus ends at the second level.
    bool checkMenuEntry(SkinElement& entry, bool inMenu) {
        if (entry.tag == "Menu") {
            if (inMenu)
                return fail(entry.line, "a menu within a menu");
            // Either a title or a name is enough for a menu, while an item below needs both
            // category and name.
            if (entry.text("title").empty() && entry.text("name").empty())
                return fail(entry.line, "a menu without a name or title");
            for (auto& child : entry.children)
                if (!checkMenuEntry(*child, true))
                    return false;
            return true;
        }
        if (inMenu && entry.tag == "MenuItem") {
            if (entry.text("category").empty() || entry.text("name").empty())
                return fail(entry.line, "a menu item needs a command category and name");
            return true;
        }
        if (inMenu && entry.tag == "Separator")
            return true;
        // Also reached by a MenuItem or Separator placed directly in the bar.
        return fail(entry.line, "unknown menu entry " + quoted(entry.tag));
    }
};

}  // namespace

tresult readSkinDocument(AutoPtr<SkinElement>& root, IStream* stream, const String& documentName, Error* error) {
    // Cleared first, so after a failure the caller holds no tree from an earlier call.
    root = nullptr;
    if (error) {
        *error = Error();
        error->file = documentName;
    }
    // Fills in error, if there is one, and answers kResultFailed. An offset of -1 marks failures
    // that have no byte position.
    auto fail = [&](Error::Code code, const String& message, int32 line, int64 offset) {
        if (error) {
            error->code = code;
            error->message = message;
            error->line = line;
            error->offset = offset;
        }
        return kResultFailed;
    };
    if (!stream)
        return fail(Error::kCannotOpen, String::fromASCII("The skin document cannot be opened"), 0, -1);
    auto parser = adopt(CreateXmlParser(false));
    if (!parser)
        return fail(Error::kCannotOpen, String::fromASCII("No XML parser"), 0, -1);
    SkinTreeBuilder builder(*parser);
    parser->setHandler(&builder);
    const int32 result = parser->parse(stream);
    // Tested before the parser's result: startElement answers 1 for an element too deep, and the
    // general branch below would report that as malformed.
    if (builder.tooDeep)
        return fail(Error::kTooDeep,
                    String::fromUTF8(("Line " + std::to_string(builder.failLine) + ": elements nest deeper than " +
                                      std::to_string(kMaxSkinDepth))
                                         .c_str()),
                    builder.failLine, -1);
    if (result != 0 || !builder.root)
        return fail(Error::kMalformed, parser->getErrorMessage(), parser->getLineNumber(), parser->getBytePosition());

    // Writes to the same error object, in which the document name is already set.
    SkinChecker checker(error);
    bool ok = false;
    // The root's tag decides which set of rules applies; for any other tag ok stays false and the
    // call fails, with or without an error object.
    if (builder.root->tag == "Skin")
        ok = checker.checkSkin(*builder.root);
    else if (builder.root->tag == "MenuBar")
        ok = checker.checkMenuBar(*builder.root);
    else if (error)
        fail(Error::kWrongRoot,
             String::fromUTF8(("The root element \"" + builder.root->tag + "\" is not Skin or MenuBar").c_str()),
             builder.root->line, -1);
    if (!ok)
        return kResultFailed;
    // The builder goes away at return, so the tree is moved out, and this happens after every
    // check has passed.
    root = std::move(builder.root);
    return kResultOk;
}

}  // namespace Quorix::Gui

Quorix::tresult ReadSkinDocument(Quorix::ISkinElement*& root, Quorix::IStream* stream,
                                 const Quorix::String& documentName, Quorix::Error* error) {
    Quorix::AutoPtr<Quorix::Gui::SkinElement> element;
    Quorix::tresult result = Quorix::Gui::readSkinDocument(element, stream, documentName, error);
    // The caller receives the reference and has to release it. root is written on failure too,
    // where element is empty.
    root = element.detach();
    return result;
}
