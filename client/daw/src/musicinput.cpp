/*
 * Turns keys, pads, wheels and script calls into music input packets for the host. NoteSink is the
 * one way out: it records which keys are down and sends through the client root's connection.
 * MusicInputComponent owns the sink and an on-screen keyboard that plays into it, and maps its
 * parameters to notes and controllers. On idle the recorded key states are copied back to the
 * keyboard, so notes from pads and calls show there too. Held keys are released before the
 * connection or the component goes, or the host would keep them sounding.
 */
#include "tessaly/daw/musicinput.h"

#include <cmath>
#include <string>

#include "quorix/object/message.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/views/scale/notelabelview.h"
#include "tessaly/views/scale/pitchscaleview.h"

namespace Tessaly {

//------------------------------------------------------------------------------------------
// NoteSink
//------------------------------------------------------------------------------------------

NoteSink::NoteSink(DAWClientComponent* root) : connection(root ? &root->getConnection() : nullptr) {}

// Any key still down is released while the connection pointer is in place. The root must therefore
// outlive the sink, or detach() must be called first.
NoteSink::~NoteSink() {
    releaseAllKeys();
}

tresult NoteSink::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, INoteInput)
    return Object::queryInterface(iid, object);
}

bool NoteSink::noteOn(int32 pitch, float velocity, bool) {
    // Masking keeps the index inside the 128 key states: a pitch of 128 becomes 0 rather than
    // reaching past the end.
    const uint8 p = uint8(pitch & 127);
    // The state is recorded even when send() has no host to send to, so the key still shows as
    // down and is released later.
    keyStates[p] = 1;
    send(MusicInputKind::kNoteOn, p, velocity);
    return true;
}

bool NoteSink::noteOff(int32 pitch, bool) {
    const uint8 p = uint8(pitch & 127);
    keyStates[p] = 0;
    send(MusicInputKind::kNoteOff, p, 0.f);
    return true;
}

// Works through noteOff(), which clears the state and tells the host. A second call straight after
// finds no key down and returns 0.
int32 NoteSink::releaseAllKeys() {
    int32 released = 0;
    for (int32 pitch = 0; pitch < kPitchCount; pitch++)
        if (keyStates[std::size_t(pitch)] != 0) {
            noteOff(pitch, true);
            released++;
        }
    return released;
}

void NoteSink::detach() {
    // The order matters: once the connection is null, the note-offs would no longer reach the
    // host.
    releaseAllKeys();
    connection = nullptr;
}

void NoteSink::sendController(uint32 kind, float normalized) {
    send(kind, 0, normalized);
}

// Straight to the host the root is subscribed to; nothing while it is subscribed to none.
void NoteSink::send(uint32 kind, uint8 pitch, float value) {
    // A server ID of 0 stands for no subscription. The input is dropped, not queued.
    if (!connection || connection->getServerId() == 0)
        return;
    NoteInputPacket packet;
    buildMusicInputPacket(packet, kind, pitch, value);
    connection->sendPacket(&packet.header);
}

//------------------------------------------------------------------------------------------
// MusicInputComponent
//------------------------------------------------------------------------------------------

namespace {

// The default is set along with the value, so that resetting the parameter brings back the
// starting value, such as 0.5 for modulation.
void setValueAndDefault(IParameter* parameter, double value) {
    parameter->setValue(Variant(value), false);
    parameter->setDefault(Variant(value));
}

}  // namespace

MusicInputComponent::MusicInputComponent(DAWClientComponent* root)
    : RemoteComponent(String::fromASCII(kName)),
      sink(adopt(new NoteSink(root))),
      keyboard(adopt(new PitchScale(Scale::kHorizontal, sink.get()))) {
    keyboard->setZoomFactor(kKeyboardZoom);
    // The scroll parameter stays the keyboard's: a scroll bar bound to it scrolls the keyboard.
    IParameter* scroll = keyboard->getScrollParam();
    // While the scroll parameter is added the keyboard is the controller; afterwards this
    // component takes over, so the parameters that follow report to paramChanged() and paramEdit()
    // here.
    parameters.setController(static_cast<IParamObserver*>(keyboard.get()));
    parameters.add(share(scroll), Scale::kScrollTag);
    parameters.setController(this);
    setValueAndDefault(parameters.addFloat(0., 1., "velocity", kVelocity), kDefaultVelocity);
    setValueAndDefault(parameters.addFloat(0., 1., "modulation", kModulation), 0.5);
    setValueAndDefault(parameters.addFloat(-1., 1., "pitchbend", kPitchBend), 0.);
    for (int32 n = 1; n <= kPadCount; n++) {
        // Pad names count from 1 and tags from kFirstPad: "padon1" gets kFirstPad itself.
        // paramEdit() reverses this sum.
        const std::string name = "padon" + std::to_string(n);
        parameters.addParam(name.c_str(), kFirstPad - 1 + n);
    }
    IParameter* lastNote = parameters.addString("lastNote", kLastNote);
    lastNote->setFlag(ParamFlags::kPublic, true);
    lastNote->setFlag(ParamFlags::kReadOnly, true);
    setTicking(true);
}

MusicInputComponent::~MusicInputComponent() {
    // The sink is reference counted and may be held elsewhere, so its own destructor is not
    // certain to run now.
    sink->releaseAllKeys();
}

int32 MusicInputComponent::getPadPitch(int32 pad) {
    // Pad 1 plays kFirstPadPitch and the next pad one semitone higher; a number outside 1 to
    // kPadCount gives -1.
    return pad >= 1 && pad <= kPadCount ? kFirstPadPitch - 1 + pad : -1;
}

// Velocity is kept for the pads' next notes and sends nothing by itself. The wheels go out at once
// as normalized values, so a pitch bend at rest in its -1 to 1 range is sent as 0.5.
bool MusicInputComponent::paramChanged(IParameter* parameter) {
    switch (parameter ? parameter->getTag() : -1) {
        case kVelocity: {
            Variant value;
            parameter->getValue(value);
            velocity = float(value.asDouble());
            break;
        }
        case kPitchBend:
            sink->sendController(MusicInputKind::kPitchBend, parameter->getNormalized());
            break;
        case kModulation:
            sink->sendController(MusicInputKind::kModulation, parameter->getNormalized());
            break;
        default:
            break;
    }
    return true;
}

void MusicInputComponent::paramEdit(IParameter* parameter, bool begin) {
    const int32 tag = parameter ? parameter->getTag() : -1;
    // The start of an edit presses the pad and its end lifts it, so a note lasts as long as the
    // pad is held. Tag kFirstPad gives pad 1.
    if (tag >= kFirstPad && tag < kFirstPad + kPadCount) {
        const int32 pitch = getPadPitch(tag - kFirstPad + 1);
        if (begin)
            sink->noteOn(pitch, velocity, true);
        else
            sink->noteOff(pitch, true);
    }
    else if (tag == kPitchBend && !begin) {
        // The wheel springs back to its centre, which the host hears.
        parameter->setNormalized(0.5f, true);
    }
}

tresult MusicInputComponent::terminate() {
    // Done before the base class terminates, while the connection can still carry the note-offs.
    sink->releaseAllKeys();
    return RemoteComponent::terminate();
}

namespace {

// A pitch argument 0 .. 127, else -1.
int32 pitchArgument(const Variant& value) {
    // Only an integer counts as a pitch; a float such as 60.0 gives -1.
    if (!value.isInt())
        return -1;
    const int64 pitch = value.asLargeInt();
    return pitch >= 0 && pitch < NoteSink::kPitchCount ? int32(pitch) : -1;
}

}  // namespace

// The return value says that the method is known, and result says whether its arguments were
// accepted. A noteOn with pitch 200 thus returns true with a result of false, and plays nothing.
bool MusicInputComponent::invokeMethod(Variant& result, const IMessage& message) {
    if (isMessageID(message, "noteOn")) {
        const int32 pitch = pitchArgument(message.getArg(0));
        const Variant& given = message.getArg(1);
        // An empty velocity argument takes the sink's present velocity. A given one must be a
        // number from 0 to 1; the comparisons also turn down NaN.
        const double played = given.isEmpty() ? double(sink->getVelocity()) : given.asDouble();
        const bool valid = pitch >= 0 && (given.isEmpty() || given.isInt() || given.isFloat()) &&
                           played >= 0.0 && played <= 1.0;
        if (valid)
            sink->noteOn(pitch, float(played), true);
        result = Variant(valid);
        return true;
    }
    if (isMessageID(message, "noteOff")) {
        const int32 pitch = pitchArgument(message.getArg(0));
        if (pitch >= 0)
            sink->noteOff(pitch, true);
        result = Variant(pitch >= 0);
        return true;
    }
    if (isMessageID(message, "releaseAll")) {
        result = Variant(sink->releaseAllKeys());
        return true;
    }
    return RemoteComponent::invokeMethod(result, message);
}

IView* MusicInputComponent::createView(const CString& name, const Variant&, const Rect& bounds) {
    AutoPtr<IView> view;
    if (name == "KeyboardView")
        view = (new PitchScaleView(keyboard.get(), bounds, StyleFlags(kKeyboardViewStyle), String()))->takeView();
    else if (name == "KeyboardDisplay")
        view = (new NoteLabelView(keyboard.get(), bounds))->takeView();
    // The caller receives the reference. An unknown view name gives null.
    return view.detach();
}

void MusicInputComponent::onIdle(int64 now) {
    INoteInput* input = keyboard->getNoteInput();
    const uint8* keys = input ? input->getKeyStates() : nullptr;
    // All pitches are written on each idle call, so a key released since the last one is cleared
    // as well. Without a note input the whole keyboard shows as up.
    for (int32 pitch = 0; pitch < PitchScale::kPitchCount; pitch++)
        keyboard->setKeyState(pitch, keys && keys[pitch] != 0 ? 1 : 0);
    RemoteComponent::onIdle(now);
}

namespace {

AutoPtr<Component> makeMusicInput(DAWClientComponent& root) {
    return adopt<Component>(new MusicInputComponent(&root));
}

// The DAW client roots made from now on get their music input.
struct MusicInputMakerRegistration {
    // Runs during static initialization, so the maker is in place before later code creates a
    // client root.
    MusicInputMakerRegistration() { MusicInputComponent::registerMaker(); }
} musicInputMakerRegistration;

}  // namespace

// Reads the present parts, changes one and writes them back, so makers registered for other parts
// are kept.
void MusicInputComponent::registerMaker() {
    DAWClientParts parts = DAWClientComponent::getParts();
    parts.makeMusicInput = &makeMusicInput;
    DAWClientComponent::setParts(parts);
}

}  // namespace Tessaly
