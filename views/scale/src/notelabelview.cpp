/*
 * Draws a note name at every twelfth pitch of a pitch scale, as a strip of labels. The constructor
 * starts observing the scale and the destructor stops; in between, a changed message from the
 * scale invalidates the view, and the next draw asks the scale afresh for positions and names. No
 * label geometry is kept between draws.
 */
#include "tessaly/views/scale/notelabelview.h"

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"

#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/viewaccessor.h"
#include "tessaly/views/scale/scalestyle.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(NoteLabelView, UserControl, nullptr, +[]() -> Object* { return new NoteLabelView; }, false)

NoteLabelView::NoteLabelView(PitchScale* scale, const Rect& size) : UserControl(size), scale(share(scale)) {
    if (scale)
        scale->addObserver(this);
}

NoteLabelView::~NoteLabelView() {
    // The scale can outlive the view, so the view has to leave its observers here; a later message
    // would otherwise reach a destroyed object.
    if (scale)
        scale->removeObserver(this);
}

void NoteLabelView::notify(ISubject* subject, const IMessage& message) {
    if (view && scale && subject == scale->asSubject() && isMessageID(message, Quorix::Signals::kChanged))
        ViewAccessor(view).invalidate();
}

void NoteLabelView::draw(const UpdateEvent& event) {
    if (!view || !event.port)
        return;
    IGraphicsPort& port = *event.port;
    const Rect size = view->getSize();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    IVisualStyle* style = view->getVisualStyle();
    if (view->getStyle().common & 4) {
        ColorValue fore;
        getForeColor(style, fore);
        port.drawRect({0, 0, w, h}, Pen{fore.resolve(), 1.0f});
    }
    if (!scale)
        return;
    const Font font = style ? style->getFont(StyleKeys::kTextFont, getDefaultFont()) : getDefaultFont();
    ColorValue text;
    getTextColor(style, text);
    String name;
    // Eleven labels, at 0, 12 .. 120; the next C would be 132, past the last pitch.
    for (int32 p = 0; p <= 120; p += 12) {
        scale->getNoteName(name, p);
        const Rect rect(scale->pitchToPixel(p) - kLabelMargin, 0, scale->pitchToPixel(p + 1) + kLabelMargin, h - 3);
        // Centred on its C: the rectangle stands out evenly on both sides.
        port.drawString(rect, name, font, text.resolve(), kAlignHCenter);
    }
}

}  // namespace Tessaly
