// PitchScaleView: the on-screen keyboard. A scale view over a PitchScale that draws the 128
// keys through a painter and turns presses, slides and releases into key presses of the pitch
// scale, which sends them as notes to its note receiver. A press may wait a while before it
// plays (a drag in that time scrolls instead); a strip along the top may scroll instead of
// playing; sliding over the keys may play each in turn.
//
// Every key the view pressed and has not released yet is released when the view goes, so the
// receiver never keeps a note sounding for a keyboard that is gone.
#pragma once

#include "tessaly/views/scale/pitchscalepainter.h"
#include "tessaly/views/scale/scaleview.h"

#include <bitset>

namespace Tessaly {

class PitchScaleView : public ScaleView {
public:
    DECLARE_CLASS_ABSTRACT(PitchScaleView, ScaleView)

    // Sizes the scale to the view and puts middle C in the middle.
    explicit PitchScaleView(PitchScale* scale = nullptr, const Rect& size = Rect(), StyleFlags style = StyleFlags(),
                            const String& title = String());
    ~PitchScaleView() override;

    PitchScale* getPitchScale() const;
    // Built on first use: the drum painter when the drum mode parameter is on, else the keyboard.
    PitchScalePainter* getPainter();
    // The pitch under a point of the view, as the painter draws the keys.
    int32 pitchAtPosition(const Point& where);
    // A parameter whose non-zero value shows drum pads; held and observed (null: none).
    void setDrumModeParam(IParameter* parameter);
    void loadStyle();

    // IObserver
    void notify(ISubject* subject, const IMessage& message) override;

    // The scale view's help, then, for a pitch scale whose controller can select the notes of a
    // pitch, that line under the command key.
    bool getHelp(IHelpInfoBuilder& info, bool withDrag) override;

    IMouseHandler* createMouseHandler(const MouseEvent& event) override;
    ITouchHandler* createTouchHandler(const TouchEvent&) override { return nullptr; }
    IUnknown* createDragHandler(const DragEvent&) override { return nullptr; }
    void onAttached(IView* parent) override;
    void onSize(const Point& delta) override;
    void onColorSchemeChanged(const ColorSchemeEvent& event) override;
    void draw(const UpdateEvent& event) override;
    // The hover key follows the pointer (none once it leaves); each updates the help.
    bool onMouseMove(MouseEvent& event) override;
    bool onMouseLeave(MouseEvent& event) override;
    bool onTrackTooltip(TooltipEvent& event) override;

    static const CString& kPendingKeyRelease;  // "pendingKeyRelease"

    class KeyHandler;
    class ScrollHandler;

    bool centerOnSize = true;
    float scrollSection = 0;
    int32 embeddedScrollDelay = 0;
    bool glissando = true;
    Color scrollOverlay{0, 0, 0};
    Color scrollOverlayPressed{0, 0, 0};

private:
    friend class KeyHandler;
    AutoPtr<IParameter> drumModeParam;
    AutoPtr<PitchScalePainter> painter;
    bool styleLoaded = false;
    std::bitset<PitchScale::kPitchCount> heldKeys;  // pressed here, not yet released

    Rect getBounds() const;
    // The observer of the nearest controller from this view up through its parents, or null.
    IObserver* findControllerObserver() const;
    void updateLayout();
    void redraw(const Rect& rect);
    void dropPainter();
    void pressKey(int32 pitch);
    void releaseKey(int32 pitch);
    // Posted: released on the next pass of the event loop.
    void releaseKeyLater(int32 pitch);
};

// Plays the keys: at once, or after the view's delay unless a drag of 10 pixels scrolls first.
class PitchScaleView::KeyHandler : public UserControl::MouseHandler {
public:
    explicit KeyHandler(PitchScaleView* view);

    PitchScale* scale;
    int32 currentKey = -1;
    int32 embeddedScrollDelay;
    int32 startOffset = 0;
    int64 deadline = 0;
    bool scrolling = false;
    bool playing = false;
    bool glissando;

protected:
    void onBegin() override;
    bool onMove(int32 moveFlags) override;
    void onRelease(bool canceled) override;

private:
    PitchScaleView* getKeyboard() const { return static_cast<PitchScaleView*>(control); }
    void pressKey();
    void sendSelectPitch();
};

// Scrolls the keyboard by the horizontal distance dragged.
class PitchScaleView::ScrollHandler : public UserControl::MouseHandler {
public:
    explicit ScrollHandler(PitchScaleView* view);

    PitchScale* scale;
    int32 startOffset = 0;

protected:
    void onBegin() override;
    bool onMove(int32 moveFlags) override;
    void onRelease(bool canceled) override;
};

}  // namespace Tessaly
