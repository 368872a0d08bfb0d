// The registry of form element classes, and the drawing of the built-in Label and ImageView.
#include "skinelements.h"

#include "quorix/gui/graphics.h"

#include <map>
#include <new>

namespace Quorix::Gui {
namespace {

// Built on first use, so a registration made during static initialization finds it ready; not
// being destroyed, it releases no registered class during static destruction.
std::map<std::string, AutoPtr<ISkinElementClass>>& elementClasses() {
    static auto* classes = new std::map<std::string, AutoPtr<ISkinElementClass>>;  // lives as long as the process
    return *classes;
}

// Draws for the view that owns it (the view holds the drawer, so the drawer only borrows it).
class ElementDrawer : public Unknown, public IViewDelegate {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool onEvent(GUIEvent& event) override {
        // Drawing does not end the event: the default handling still runs afterwards, so what it
        // paints lands on top of the label or image. A drawer without a view takes no event.
        if (view && event.eventClass == kViewEventClass && event.eventType == ViewEvent::kDraw) {
            auto& update = static_cast<UpdateEvent&>(event);
            if (update.port) {
                Rect size = view->getSize();
                draw(*update.port, Rect(0, 0, size.getWidth(), size.getHeight()));
            }
        }
        return view ? view->handleEventDefault(event) : false;
    }

    IView* view = nullptr;

protected:
    virtual void draw(IGraphicsPort& port, const Rect& area) = 0;
};

tresult ElementDrawer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

class LabelDrawer : public ElementDrawer {
public:
    explicit LabelDrawer(int32 alignment) : alignment(alignment) {}

protected:
    void draw(IGraphicsPort& port, const Rect& area) override {
        // Title, font and colour are fetched at each draw, so a change shows with the next one.
        // Without a visual style the text is black in the default font.
        Variant title;
        view->getAttribute(title, kViewTitle);
        String text;
        title.toString(text);
        if (text.isEmpty())
            return;
        IVisualStyle* style = view->getVisualStyle();
        const Font font = style ? style->getFont("textfont", Font()) : Font();
        const Color color = style ? style->getColor("textcolor", Color(0, 0, 0)) : Color(0, 0, 0);
        port.drawString(area, text, font, color, alignment);
    }

private:
    int32 alignment;
};

class ImageDrawer : public ElementDrawer {
public:
    explicit ImageDrawer(IImage* image) : image(share(image)) {}

protected:
    void draw(IGraphicsPort& port, const Rect& area) override {
        // The whole image is mapped to the whole view area, whatever their proportions: a 32 by 32
        // image in a view of 100 by 20 gets all of that area. Without an image nothing is drawn
        // here.
        if (image)
            port.drawImage(image.get(), Rect(0, 0, image->getWidth(), image->getHeight()), area);
    }

private:
    AutoPtr<IImage> image;
};

AutoPtr<IView> withDrawer(const Rect& bounds, AutoPtr<ElementDrawer> drawer) {
    auto view = adopt(CreateView(bounds));
    auto host = queryInterfacePtr<IViewDelegateHost>(view.get());
    // Without a drawer or a delegate host the plain view is returned, so a form loses the picture
    // or text but keeps the view and its children.
    if (!view || !drawer || !host)
        return view;
    // Set before setDelegate, so an event sent while the delegate is being attached already finds
    // its view.
    drawer->view = view.get();
    host->setDelegate(drawer.get());
    return view;
}

}  // namespace

AutoPtr<ISkinElementClass> findSkinElementClass(const std::string& className) {
    auto& classes = elementClasses();
    auto found = classes.find(className);
    // The caller gets its own reference, so the class stays usable after it is replaced or erased
    // in the registry.
    return found != classes.end() ? found->second : nullptr;
}

AutoPtr<IView> createLabelView(const Rect& bounds, int32 alignment) {
    return withDrawer(bounds, adopt<ElementDrawer>(new (std::nothrow) LabelDrawer(alignment)));
}

AutoPtr<IView> createImageView(const Rect& bounds, IImage* image) {
    return withDrawer(bounds, adopt<ElementDrawer>(new (std::nothrow) ImageDrawer(image)));
}

}  // namespace Quorix::Gui

Quorix::tresult RegisterSkinElementClass(const char* className, Quorix::ISkinElementClass* elementClass) {
    if (!className || !className[0])
        return Quorix::kInvalidArgument;
    const std::string name(className);
    // The structure of a form is the theme's own.
    if (name == "Include" || name == "Delegate" || name == "Form")
        return Quorix::kInvalidArgument;
    auto& classes = Quorix::Gui::elementClasses();
    // Registering a name again replaces its class; a null class removes the name, and removing an
    // unknown name still succeeds.
    if (elementClass)
        classes[name] = Quorix::share(elementClass);
    else
        classes.erase(name);
    return Quorix::kResultOk;
}
