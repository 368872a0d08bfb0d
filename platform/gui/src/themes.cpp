// The theme manager and themes: a theme holds its skin's declarations, the images and visual
// styles made from them, and builds the view trees of its forms.
#include "quorix/gui/gui.h"
#include "quorix/gui/workspace.h"
#include "quorix/gui/skin.h"
#include "quorix/gui/themepainter.h"
#include "quorix/system/filestream.h"
#include "quorix/system/service.h"
#include "skindocument.h"
#include "skinelements.h"

#include <map>
#include <new>
#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

// Opens themes from skin documents and turns their declarations into images, visual styles and
// view trees. The manager locates the skin, reads it into a tree of elements and hands that to a
// new theme, which indexes it by name, makes the images and then the styles that refer to them.
// Once all this has succeeded, the theme becomes the current one, a single global through which
// its workspaces and menu bars are reached. Views are built later, on request, by walking the
// element tree.
bool isText(const String& text, const char* ascii) {
    const uchar* units = text.text();
    if (!units)
        return ascii[0] == 0;
    int32 i = 0;
    // The text's closing zero differs from any character still expected, so the loop stops there
    // and never reads past a shorter text.
    for (; ascii[i] != 0; i++)
        if (units[i] != uchar(ascii[i]))
            return false;
    return units[i] == 0;
}

// The result is copied out of the temporary UTF-8 string before that string is destroyed, so
// callers may keep it.
std::string urlText(const IUrl& url) {
    String text;
    url.getUrl(text, false);
    return MutableCString(text, Encoding::kUTF8).text();
}

// An image of named frames side by side in one file: it answers as its current frame.
class FramedImage : public Unknown, public IImage, public IImageFrames {
public:
    // The list must not be empty: the IImage methods index it with current and check nothing. The
    // one caller, split, refuses an empty list of names.
    FramedImage(std::vector<AutoPtr<IImage>> frames, std::vector<std::string> names)
        : frames(std::move(frames)), names(std::move(names)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getWidth() override { return frames[size_t(current)]->getWidth(); }
    int32 getHeight() override { return frames[size_t(current)]->getHeight(); }
    const Color* getPixels() override { return frames[size_t(current)]->getPixels(); }
    // Changes the current frame alone; the other frames keep their pixels.
    bool setPixel(int32 x, int32 y, const Color& color) override {
        return frames[size_t(current)]->setPixel(x, y, color);
    }

    int32 countFrames() override { return int32(frames.size()); }
    // The first of several equal names wins, and -1 means no such frame.
    int32 getFrameIndex(const CString& name) override {
        for (size_t i = 0; i < names.size(); i++)
            if (name.text() && names[i] == name.text())
                return int32(i);
        return -1;
    }
    int32 getCurrentFrame() override { return current; }
    bool setCurrentFrame(int32 index) override {
        // Refusing an index out of range keeps current valid for the unchecked accesses above.
        if (index < 0 || index >= countFrames())
            return false;
        current = index;
        return true;
    }

    // The frames of a strip, or null when its width does not divide into them or its pixels
    // cannot be read.
    static AutoPtr<IImage> split(IImage& strip, std::vector<std::string> names) {
        const int32 count = int32(names.size());
        const int32 width = strip.getWidth(), height = strip.getHeight();
        const Color* pixels = strip.getPixels();
        // The count is tested before it is used as a divisor. A strip 96 wide with 3 names gives
        // frames of 32; one 100 wide leaves a remainder of 1 and is refused.
        if (count < 1 || !pixels || width % count != 0 || width / count < 1 || height < 1)
            return nullptr;
        const int32 frameWidth = width / count;
        std::vector<AutoPtr<IImage>> frames;
        for (int32 f = 0; f < count; f++) {
            auto frame = adopt(CreateImage(frameWidth, height));
            if (!frame)
                return nullptr;
            // Copies one column block of the strip, whose rows are width pixels long. In a strip
            // 96 wide, pixel (5, 1) of frame 2 comes from index 96 + 2 * 32 + 5 = 165.
            for (int32 y = 0; y < height; y++)
                for (int32 x = 0; x < frameWidth; x++)
                    frame->setPixel(x, y, pixels[size_t(y) * size_t(width) + size_t(f * frameWidth + x)]);
            frames.push_back(std::move(frame));
        }
        return adopt<IImage>(new FramedImage(std::move(frames), std::move(names)));
    }

private:
    std::vector<AutoPtr<IImage>> frames;  // at least one
    std::vector<std::string> names;
    int32 current = 0;
};

tresult FramedImage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImage)
    QUORIX_QUERY_INTERFACE(iid, object, IImageFrames)
    return Unknown::queryInterface(iid, object);
}

// The location of a file below folder by a relative path ("images/warning.png").
AutoPtr<IUrl> below(IUrl& folder, const std::string& path) {
    // Works on a copy, so the caller's folder stays where it is.
    auto url = adopt(folder.clone(nullptr));
    if (!url)
        return nullptr;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A part followed by a slash is a folder and the last one is the file:
        // "images/warning.png" descends into images and then to warning.png.
        url->descend(String::fromUTF8(part.c_str()), end == std::string::npos ? IUrl::kFile : IUrl::kFolder);
        if (end == std::string::npos)
            return url;
        start = end + 1;
    }
}

// Always returns false, so a caller with a bool result can report and leave in one statement. A
// null error is allowed and drops the details.
bool failTheme(Error* error, Error::Code code, const std::string& message, int32 line, const std::string& file) {
    if (error) {
        error->code = code;
        error->message = String::fromUTF8(message.c_str());
        error->line = line;
        error->file = String::fromUTF8(file.c_str());
    }
    return false;
}

class Theme;
// The theme whose skin was loaded last: its workspaces are declared and its menu bars are the
// builder's. Not counted: the theme forgets itself when it goes.
Theme* currentTheme = nullptr;

// A theme may exist without a skin: its tables are then empty, its folder is null, and lookups
// answer null. With a skin it owns the element tree, and elements handed out through ISkinCatalog
// are borrowed from it.
class Theme : public Unknown, public ITheme, public ISkinCatalog {
public:
    Theme(const String& location, const char* applicationId, AutoPtr<IUrl> folder)
        : location(location), applicationId(applicationId ? applicationId : ""), folder(std::move(folder)) {}
    ~Theme() override {
        // A theme that a later one has replaced must not clear anything here, since the declared
        // workspaces are no longer its own.
        if (currentTheme == this) {
            currentTheme = nullptr;
            GetWorkspaceManager()->removeDeclaredWorkspaces();
        }
    }

    // The skin's workspaces become the workspace manager's, its menu bars the builder's.
    void makeCurrent() {
        currentTheme = this;
        IWorkspaceManager* manager = GetWorkspaceManager();
        // The previous theme's names go first, or they would stay declared beside the new ones.
        // The map hands the new names over in sorted order, not in the order of the skin.
        manager->removeDeclaredWorkspaces();
        for (const auto& [name, element] : workspaces)
            manager->declareWorkspace(CString(name.c_str()));
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // Takes the checked skin document and makes its images and styles.
    bool setSkin(AutoPtr<SkinElement> document, const std::string& skinFile, Error* error) {
        skin = std::move(document);
        // The order of the steps matters: the index fills the tables the loops below run over, and
        // images come before styles, which take pointers to them. On failure the theme is left
        // half filled, and openTheme drops it without making it current.
        index(*skin);
        for (auto& [name, element] : imageElements) {
            // An image element with a file is loaded from it; one without is drawn from its shape,
            // size and colours.
            AutoPtr<IImage> image = element->find("file") ? loadImage(*element, skinFile, error) : drawImage(*element);
            if (!image)
                return false;
            images[name] = std::move(image);
        }
        for (auto& [name, element] : styleElements)
            if (!makeStyle(name, *element))
                return failTheme(error, Error::kRefusedObject, "No memory for the style " + name, element->line, skinFile);
        return true;
    }

    // ITheme
    void getLocation(String& url) override { url = location; }
    const char* getApplicationId() override { return applicationId.c_str(); }

    // Builds a new tree of views on each call, at the size the form states, and passes its
    // reference to the caller. An unknown form name gives null.
    IView* createView(const CString& formName, IUnknown* controller) override {
        SkinElement* form = find(forms, formName.text());
        if (!form)
            return nullptr;
        Rect bounds;
        parseSkinRect(form->text("size"), bounds);
        return buildForm(*form, bounds, controller).detach();
    }

    // The pointer is borrowed from the theme's table, which keeps the image alive; an unknown name
    // gives null.
    IImage* getImage(const CString& name) override {
        auto found = images.find(name.text());
        return found != images.end() ? found->second.get() : nullptr;
    }

    IVisualStyle* getStyle(const CString& name) override {
        auto found = styles.find(name.text());
        return found != styles.end() ? found->second.get() : nullptr;
    }

    // ISkinCatalog
    ISkinElement* getSkin() override { return skin.get(); }
    ISkinElement* findForm(const CString& name) override { return find(forms, name.text()); }
    ISkinElement* findWindowClass(const CString& name) override { return find(windowClasses, name.text()); }
    ISkinElement* findWorkspace(const CString& name) override { return find(workspaces, name.text()); }

    // Looks in document order at the workspace's own frames and one level down in its
    // perspectives, and answers the first with that name. Deeper elements are not searched.
    ISkinElement* findFrame(const CString& workspaceName, const CString& frameName) override {
        SkinElement* workspace = find(workspaces, workspaceName.text());
        if (!workspace)
            return nullptr;
        for (auto& child : workspace->children) {
            if (child->tag == "Frame" && child->text("name") == frameName.text())
                return child.get();
            if (child->tag == "Perspective")
                for (auto& frame : child->children)
                    if (frame->text("name") == frameName.text())
                        return frame.get();
        }
        return nullptr;
    }

    // Reads a menu bar document at its first request and keeps it under its name, so later calls
    // return the same element. A failure is not kept, and the next call tries the file again.
    ISkinElement* getMenuBar(const CString& documentName, Error* error) override {
        const std::string name = documentName.text();
        // Cleared before the lookup, so that a kept menu bar does not come back with an error from
        // an earlier call.
        if (error)
            *error = Error();
        if (auto found = menuBars.find(name); found != menuBars.end())
            return found->second.get();
        // A theme without a skin has no folder to resolve the name against, and the name must pass
        // as a relative path before a location is made from it.
        if (!folder || !isSkinRelativePath(name)) {
            failTheme(error, Error::kCannotOpen, "No menu bar document \"" + name + "\" in the theme", 0, name);
            return nullptr;
        }
        AutoPtr<IUrl> url = below(*folder, name);
        auto stream = url ? adopt(GetFileSystem()->openStream(*url, FileMode::kRead, 0)) : nullptr;
        const String file = String::fromUTF8(url ? urlText(*url).c_str() : name.c_str());
        AutoPtr<SkinElement> document;
        if (readSkinDocument(document, stream.get(), file, error) != kResultOk)
            return nullptr;
        if (document->tag != "MenuBar") {
            failTheme(error, Error::kWrongRoot, "The document is not a menu bar", document->line, urlText(*url));
            return nullptr;
        }
        // The table takes ownership and the caller gets a borrowed pointer. Entries are neither
        // replaced nor removed, so it holds as long as the theme does.
        return (menuBars[name] = std::move(document)).get();
    }

private:
    String location;
    std::string applicationId;
    AutoPtr<IUrl> folder;  // where the skin's files lie; null without a skin
    AutoPtr<SkinElement> skin;
    // Borrowed: the skin document owns its elements.
    std::map<std::string, SkinElement*> imageElements, styleElements, forms, windowClasses, workspaces;
    std::map<std::string, AutoPtr<IImage>> images;
    std::map<std::string, AutoPtr<IVisualStyle>> styles;
    std::map<std::string, AutoPtr<SkinElement>> menuBars;

    static SkinElement* find(const std::map<std::string, SkinElement*>& table, const char* name) {
        auto found = table.find(name);
        return found != table.end() ? found->second : nullptr;
    }

    // Files the named declarations in their tables. Elements with other tags count as containers
    // and are searched in turn, while the inside of a declaration is not, so a Form nested in a
    // Form is not found by name. Of two declarations with the same tag and name, the later one
    // stays.
    void index(SkinElement& parent) {
        for (auto& child : parent.children) {
            const std::string& tag = child->tag;
            const std::string& name = child->text("name");
            if (tag == "Image")
                imageElements[name] = child.get();
            else if (tag == "Style")
                styleElements[name] = child.get();
            else if (tag == "Form")
                forms[name] = child.get();
            else if (tag == "WindowClass")
                windowClasses[name] = child.get();
            else if (tag == "Workspace")
                workspaces[name] = child.get();
            else
                index(*child);  // a grouping container
        }
    }

    AutoPtr<IImage> loadImage(SkinElement& element, const std::string& skinFile, Error* error) {
        AutoPtr<IUrl> url = folder ? below(*folder, element.text("file")) : nullptr;
        Error reason;
        auto image = url ? adopt(GetGraphicsHelper()->loadImage(*url, &reason)) : nullptr;
        if (!image) {
            // Without a location the loader is not called and reason stays empty, so the code
            // falls back to kCannotOpen. The line and file reported are those of the skin's
            // element, not of the image.
            failTheme(error, reason.failed() ? reason.code : Error::kCannotOpen,
                      "The image \"" + element.text("name") + "\" cannot be loaded from \"" + element.text("file") +
                          "\": " + MutableCString(reason.message, Encoding::kUTF8).text(),
                      element.line, skinFile);
            return image;
        }
        // The frames attribute lists the names from left to right, and their number decides the
        // frame width. The strip itself is dropped once it is split.
        if (const std::string* frames = element.find("frames")) {
            const std::vector<std::string> names = splitSkinWords(*frames);
            AutoPtr<IImage> framed = FramedImage::split(*image, names);
            if (!framed)
                failTheme(error, Error::kRefusedObject,
                          "The image \"" + element.text("name") + "\" is not " + std::to_string(names.size()) +
                              " frames of equal width",
                          element.line, skinFile);
            return framed;
        }
        return image;
    }

    static AutoPtr<IImage> drawImage(SkinElement& element) {
        int32 width = 0, height = 0;
        parseSkinInteger(element.text("width"), width);
        parseSkinInteger(element.text("height"), height);
        Color fill;
        parseSkinColor(element.text("color"), fill);
        Color border = fill;
        // Border pixels need both the attribute and a colour that parses; otherwise the shape is
        // filled throughout.
        const bool bordered = element.find("border") && parseSkinColor(element.text("border"), border);
        const bool ellipse = element.text("shape") == "ellipse";
        auto image = adopt(CreateImage(width, height));
        if (!image)
            return image;
        // Pixel centres inside the ellipse through the image's edges; the border is the
        // outermost ring of pixels of the shape.
        const double rx = width / 2.0, ry = height / 2.0;
        // Positions beyond the image count as outside, which is what makes the outermost pixels of
        // a plain rectangle its border.
        auto inside = [&](int32 x, int32 y) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return false;
            if (!ellipse)
                return true;
            // Measures from the pixel's centre. In an image of 4 by 4, pixel (0, 0) gives 0.5625 +
            // 0.5625 = 1.125 and lies outside, while (1, 0) gives 0.0625 + 0.5625 = 0.625 and lies
            // inside.
            const double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
            return dx * dx + dy * dy <= 1.0;
        };
        for (int32 y = 0; y < height; y++)
            for (int32 x = 0; x < width; x++) {
                if (!inside(x, y))
                    continue;
                // A pixel is on the edge when one of its four direct neighbours is outside the
                // shape; diagonal neighbours do not count.
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                image->setPixel(x, y, bordered && edge ? border : fill);
            }
        return image;
    }

    bool makeStyle(const std::string& name, SkinElement& element) {
        auto style = adopt(CreateVisualStyle(MutableCString(name.c_str())));
        if (!style)
            return false;
        for (auto& entry : element.children) {
            const MutableCString key(entry->text("name").c_str());
            if (entry->tag == "Color") {
                Color color;
                parseSkinColor(entry->text("value"), color);
                style->setColor(key, color);
            } else if (entry->tag == "Metric") {
                float value = 0;
                parseSkinNumber(entry->text("value"), value);
                style->setMetric(key, value);
            } else if (entry->tag == "Font") {
                Font font;
                font.face = String::fromUTF8(entry->text("face").c_str());
                // Without a size attribute the font keeps the size it was constructed with.
                if (entry->find("size"))
                    parseSkinNumber(entry->text("size"), font.size);
                parseSkinFontStyle(entry->text("style"), font.style);
                style->setFont(key, font);
            } else if (entry->tag == "Image") {
                // All Image elements of the skin have been made by now, so a style may name one
                // that is declared after it.
                style->setImage(key, images[entry->text("image")].get());
            }
        }
        styles[name] = std::move(style);
        return true;
    }

    // The bounds of an element in a parent of that size.
    static Rect boundsIn(SkinElement& element, const Rect& parentSize) {
        Rect bounds;
        parseSkinRect(element.text("size"), bounds);
        bool fill = false;
        parseSkinAttach(element.text("attach"), fill);
        // Filling wins over a stated size. The result starts at 0, 0 because bounds are relative
        // to the parent: in a parent of 200 by 100 it is (0, 0, 200, 100), wherever that parent
        // lies.
        if (fill)
            bounds = Rect(0, 0, parentSize.getWidth(), parentSize.getHeight());
        return bounds;
    }

    // The name, title, options, visual style, controller and element of the view. Views that
    // a class or a factory made keep the controller they have.
    void applyAttributes(IView& view, SkinElement& element, IUnknown* controller, const std::string* name) {
        if (name)
            view.setAttribute(kViewName, Variant(String::fromUTF8(name->c_str())));
        if (const std::string* title = element.find("title"))
            view.setAttribute(kViewTitle, Variant(String::fromUTF8(title->c_str())));
        if (element.find("options")) {
            uint32 options = 0;
            parseSkinOptions(element.text("options"), options);
            // Replaces the common options and carries over the custom flags the view already has.
            view.setAttribute(kViewStyle, Variant(StyleFlags(options, view.getStyle().custom).toInt64()));
        }
        if (const std::string* style = element.find("style"))
            view.setVisualStyle(getStyle(MutableCString(style->c_str())));
        Variant current;
        if (controller && !view.getAttribute(current, kViewController))
            view.setAttribute(kViewController, Variant().setObject(controller));
        // Set just once, like the controller above. For an Include this runs twice, first with the
        // form and then with the Include: the second pass may replace name, title, options and
        // style, but the view keeps the form as its element.
        if (!view.getAttribute(current, kViewSkinElement))
            view.setAttribute(kViewSkinElement, Variant().setObject(static_cast<ISkinElement*>(&element)));
    }

    void buildChildren(IView& view, SkinElement& element, IUnknown* controller) {
        // Takes the view's real size, which can differ from the one its element states, so that
        // filling children match the view as made.
        const Rect size = view.getSize();
        // An element that yields no view is left out, and its siblings are still built.
        for (auto& child : element.children)
            if (AutoPtr<IView> childView = buildElement(*child, boundsIn(*child, size), controller))
                view.addChild(childView.get());
        // Rows and columns, and a view made at another size than its form's, place their
        // children at once.
        Rect design;
        // For example, a form designed at 400 by 300 but included at 500 by 300 has its children
        // laid out again here; at its own size and without rows or columns they stay at their
        // stated bounds.
        parseSkinRect(element.text("size"), design);
        const std::string& flow = element.text("layout");
        if ((!flow.empty() && flow != "attach") || design.getWidth() != size.getWidth() ||
            design.getHeight() != size.getHeight())
            layoutSkinChildren(view);
    }

    // The bounds come from the caller, not from the form, so that an Include can give the form
    // another place and size.
    AutoPtr<IView> buildForm(SkinElement& form, const Rect& bounds, IUnknown* controller) {
        auto view = adopt(CreateView(bounds));
        if (!view)
            return view;
        applyAttributes(*view, form, controller, &form.text("name"));
        buildChildren(*view, form, controller);
        return view;
    }

    // Include and Delegate return early, because their content comes from a form or from the
    // controller; child elements written inside them are not built. Other tags get a view of their
    // own and then their children.
    AutoPtr<IView> buildElement(SkinElement& element, const Rect& bounds, IUnknown* controller) {
        const std::string& tag = element.tag;
        const std::string* name = element.find("name");
        AutoPtr<IView> view;
        if (tag == "Include") {
            SkinElement* form = find(forms, element.text("form").c_str());
            if (!form)
                return nullptr;
            Rect size = bounds;
            // An Include that states neither size nor attach takes the bounds of the form itself.
            if (!element.find("size") && !element.find("attach"))
                parseSkinRect(form->text("size"), size);
            view = buildForm(*form, size, controller);
            if (view) {
                applyAttributes(*view, element, controller, name);
                // The form is already recorded as the view's element, so the Include, which holds
                // the placement in the parent, is recorded under an attribute of its own.
                view->setAttribute(kViewSkinPlacement, Variant().setObject(static_cast<ISkinElement*>(&element)));
            }
            return view;
        }
        if (tag == "Delegate") {
            // The controller makes this view. If it is null or offers no IViewFactory, the element
            // is left out.
            auto factory = queryInterfacePtr<IViewFactory>(controller);
            if (!factory)
                return nullptr;
            Variant data;
            String dataText;  // outlives the call: the variant does not hold it
            if (const std::string* text = element.find("data")) {
                dataText = String::fromUTF8(text->c_str());
                data = dataText;
            }
            view = adopt(factory->createView(MutableCString(name ? name->c_str() : ""), data, bounds));
            if (view)
                applyAttributes(*view, element, controller, name);
            return view;
        }
        // Registered classes are asked first, so one that answers for a tag is used in place of
        // the views built in below.
        if (AutoPtr<ISkinElementClass> elementClass = findSkinElementClass(tag)) {
            view = adopt(elementClass->createView(element, bounds, controller));
        } else if (tag == "Label") {
            int32 alignment = kAlignLeft | kAlignVCenter;
            const std::string& align = element.text("align");
            if (align == "center")
                alignment = kAlignCenter;
            else if (align == "right")
                alignment = kAlignRight | kAlignVCenter;
            view = createLabelView(bounds, alignment);
        } else if (tag == "ImageView") {
            view = createImageView(bounds, getImage(MutableCString(element.text("image").c_str())));
        } else {
            // A tag with no class of its own becomes a plain view, which can still hold children
            // and attributes.
            view = adopt(CreateView(bounds));
        }
        if (!view)
            return view;
        applyAttributes(*view, element, controller, name);
        buildChildren(*view, element, controller);
        return view;
    }
};

tresult Theme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    QUORIX_QUERY_INTERFACE(iid, object, ISkinCatalog)
    return Unknown::queryInterface(iid, object);
}

// Keeps no state of its own: each call makes a separate theme, and what is shared between them
// lies in currentTheme.
class ThemeManager : public System::StaticService<IThemeManager> {
public:
    const FileType& getThemeFileType() override {
        static const FileType type("Skin", "skin", "application/x-quorix-skin");
        return type;
    }

    // Opens the theme as openTheme does, but writes the reason of a failure to the debug output,
    // for callers that pass no Error. The translation table and the module are not used.
    tresult loadTheme(ITheme*& theme, const IUrl& location, const char* applicationId, ITranslationTable*,
                      ModuleRef) override {
        Error error;
        const tresult result = openTheme(theme, location, applicationId, &error);
        // A failure that filled in no error, such as running out of memory, is returned without a
        // report.
        if (result != kResultOk && error.failed()) {
            MutableCString text("The theme cannot be loaded: ");
            text.appendString(error.message, Encoding::kUTF8);
            if (!error.file.isEmpty())
                text.append(" (").appendString(error.file, Encoding::kUTF8).append(")");
            DebugReportWarning(nullptr, text.text());
        }
        return result;
    }

    // The theme stays null on every failure. A location with no skin document still succeeds and
    // gives a theme without a skin, which does not become the current one.
    tresult openTheme(ITheme*& theme, const IUrl& location, const char* applicationId, Error* error) override {
        theme = nullptr;
        if (error)
            *error = Error();
        String text;
        location.getUrl(text, false);

        // Where the skin would lie.
        AutoPtr<IUrl> skinFile;
        // The built-in theme is recognised by protocol and path together; its skin is then looked
        // up at a fixed path under the same resource location.
        const bool builtIn =
            isText(location.getProtocol(), "resource") && isText(location.getPath(), "default.skin");
        IFileSystem* files = GetFileSystem();
        if (builtIn) {
            skinFile = adopt(location.clone(nullptr));
            if (skinFile)
                skinFile->setPath(String::fromASCII("skin/skin.xml"), IUrl::kFile);
        } else if (location.isNativePath() && files->fileExists(location)) {
            // A folder is expected to hold skin.xml. An existing location of another type leaves
            // skinFile null and so gives a theme without a skin.
            if (location.getType() == IUrl::kFolder) {
                skinFile = adopt(location.clone(nullptr));
                if (skinFile)
                    skinFile->descend(String::fromASCII("skin.xml"), IUrl::kFile);
            }
        } else {
            failTheme(error, Error::kCannotOpen, "There is no theme at this location", 0,
                      MutableCString(text, Encoding::kUTF8).text());
            return kResultFailed;
        }

        AutoPtr<SkinElement> document;
        AutoPtr<IUrl> folder;
        if (skinFile && files->fileExists(*skinFile)) {
            auto stream = adopt(files->openStream(*skinFile, FileMode::kRead, 0));
            const std::string file = urlText(*skinFile);
            if (readSkinDocument(document, stream.get(), String::fromUTF8(file.c_str()), error) != kResultOk)
                return kResultFailed;
            if (document->tag != "Skin") {
                failTheme(error, Error::kWrongRoot, "The skin document's root is not Skin", document->line, file);
                return kResultFailed;
            }
            // The folder that holds the skin document is the base for the relative paths of its
            // images and menu bars. The copy leaves skinFile intact for the messages below.
            folder = adopt(skinFile->clone(nullptr));
            if (folder)
                folder->ascend();
        }

        auto made = adopt(new (std::nothrow) Theme(text, applicationId, std::move(folder)));
        if (!made)
            return kOutOfMemory;
        if (document) {
            if (!made->setSkin(std::move(document), urlText(*skinFile), error))
                return kResultFailed;
            // Comes last, so that a skin that fails to load leaves the previous theme with its
            // workspaces in place.
            made->makeCurrent();
        }
        // Hands the reference over to the caller; on the earlier returns made releases the theme
        // instead.
        theme = made.detach();
        return kResultOk;
    }
};

}  // namespace

// Without a current theme the answer is null and error is left untouched.
ISkinElement* findThemeMenuBar(const CString& documentName, Error* error) {
    return currentTheme ? currentTheme->getMenuBar(documentName, error) : nullptr;
}
}  // namespace Quorix::Gui

Quorix::IThemeManager* GetThemeManager() {
    // Made at the first call and never deleted, so the pointer stays valid until the process ends.
    static Quorix::Gui::ThemeManager* manager = new Quorix::Gui::ThemeManager;
    return manager;
}
