// ValueEditHelper ("ValueEdit"): shows the value of the parameter the user is editing, such as
// a channel's volume while its fader is dragged, and hides it a moment after the edit. The
// alias parameter "editValue" stands for the edited parameter and the script property
// "isValueEditing" (1 or 0) says whether the display is up.
//
// The owner reports the begin and the end of an edit (startEditing). After the end the display
// stays up for kEndGraceTime, and for kChangeGraceTime after each change of the parameter that
// arrives meanwhile; the idle timer, registered from a begin until the display ends, watches
// the time (on every idle pass; it only compares times). Every change of the display signals
// "propertyChanged". Time is the signal handler's clock.
//
//     helper->startEditing(volume, true);   // the fader is grabbed
//     helper->startEditing(volume, false);  // and let go
#pragma once

#include "quorix/gui/idletimer.h"
#include "quorix/component/component.h"

namespace Quorix {

class AliasParam;

class ValueEditHelper : public Component, public IdleTimer {
public:
    DECLARE_CLASS(ValueEditHelper, Component)

    static constexpr int32 kEditValueTag = int32(fourCC("EVal"));
    static constexpr int64 kEndGraceTime = 500;      // ms after the end of an edit
    static constexpr int64 kChangeGraceTime = 1000;  // ms after a change during the grace time

    // Named "ValueEdit", with an empty title and "editValue" without an original.
    ValueEditHelper();
    // A Component copy with the same state and an "editValue" of its own for the same
    // original; it watches the time of its own when the original's timer runs.
    ValueEditHelper(const ValueEditHelper& other);
    ~ValueEditHelper() override;

    // begin: param becomes the original of "editValue" and the timer starts. Both: the display
    // is up; an end arms the grace time.
    void startEditing(IParameter* param, bool begin);

    bool isEditing() const { return editing; }
    bool isEndPending() const { return endPending; }
    int64 getEndTime() const { return endTime; }
    AliasParam* getEditValue() const { return editValue; }

    // IUnknown: IIdleTask, then the interfaces of Component.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObserver: a "changed" of a parameter (the edited one, through "editValue") while the
    // display is up moves the end to kChangeGraceTime from now.
    void notify(ISubject* subject, const IMessage& message) override;
    // IObject: "isValueEditing", then the property paths of Component.
    bool getProperty(Variant& value, const CString& path) override;

    // IdleTimer: ends the display once the grace time after an end is over.
    void onTimer() override;
    // The loop wakes for the first pass after the grace time while an end is pending.
    int64 getNextIdleTime() override;

private:
    AliasParam* editValue = nullptr;  // the parameter list's reference
    bool editing = false;
    bool endPending = false;
    int64 endTime = 0;

    void addEditValue(IParameter* original);
};

}  // namespace Quorix
