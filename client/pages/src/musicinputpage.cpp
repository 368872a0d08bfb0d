// Notes and pads played through a panel's music input.
#include "tessaly/pages/musicinputpage.h"

#include <algorithm>
#include <cctype>

#include "quorix/object/message.h"
#include "quorix/params/mediaformatters.h"
#include "tessaly/pages/pagemodels.h"

namespace Quorix {

namespace {

constexpr char kMusicInput[] = "musicInput";

NoteError noteError(NoteError::Code code, std::string message) {
    return NoteError{code, std::move(message)};
}

// Digits only, at most three, read as a number.
bool readSmallNumber(const std::string& text, int32& number) {
    if (text.empty() || text.size() > 3)
        return false;
    number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    return true;
}

// A note letter, one accidental ('#' or 'b'), then an octave of at most two digits with an
// optional '-': the whole text, nothing after it.
bool isNoteName(const std::string& text) {
    std::size_t at = 0;
    if (text.empty() || std::string("abcdefghABCDEFGH").find(text[at++]) == std::string::npos)
        return false;
    if (at < text.size() && (text[at] == '#' || text[at] == 'b'))
        at++;
    if (at < text.size() && text[at] == '-')
        at++;
    const std::size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        at++;
    const bool octave = at > digits && at - digits <= 2;
    return at == text.size() && (octave || (digits == at && text[at - 1] != '-'));
}

Component* musicInputOf(Component& panel) {
    return panel.findChildComponent(String::fromASCII(kMusicInput));
}

}  // namespace

NoteError readPitch(const std::string& text, int32& pitch) {
    const NoteError bad = noteError(NoteError::kBadPitch, "\"" + text + "\" is no pitch: give 0 to 127 or a name like C3");
    int32 number = 0;
    if (readSmallNumber(text, number)) {
        if (number > 127)
            return bad;
        pitch = number;
        return {};
    }
    Variant note;
    if (!isNoteName(text) || !MusicNoteFormatter::scanNoteName(note, String::fromASCII(text.c_str())))
        return bad;
    const int64 value = note.asLargeInt();
    if (value < 0 || value > 127)
        return bad;
    pitch = int32(value);
    return {};
}

NoteError readVelocity(const std::string& text, float& velocity) {
    int32 number = 0;
    if (!readSmallNumber(text, number) || number < 1 || number > 127)
        return noteError(NoteError::kBadVelocity, "\"" + text + "\" is no velocity: give 1 to 127");
    velocity = float(number) / 127.f;
    return {};
}

NoteError playNote(Component& panel, int32 pitch, float velocity) {
    if (pitch < 0 || pitch > 127)
        return noteError(NoteError::kBadPitch, "the pitch " + std::to_string(pitch) + " is not 0 to 127");
    Component* input = musicInputOf(panel);
    if (!input)
        return noteError(NoteError::kNoMusicInput, "the host has no music input");
    AutoPtr<IUnknown> held = share(input->asUnknown());
    Variant played;
    const bool on = velocity < 0.f ? input->invokeMethod(played, Message("noteOn", Variant(pitch)))
                                   : input->invokeMethod(played, Message("noteOn", Variant(pitch), Variant(double(velocity))));
    if (!on || !played.asBool())
        return noteError(NoteError::kNoMusicInput, "the music input did not play the note");
    input->invokeMethod(played, Message("noteOff", Variant(pitch)));
    return {};
}

NoteError playPad(Component& panel, int32 pad) {
    if (pad < 1 || pad > kMusicInputPads)
        return noteError(NoteError::kBadPad, "there is no pad " + std::to_string(pad) + ": give 1 to 16");
    IParameter* parameter = findPageParameter(panel, std::string(kMusicInput) + "/padon" + std::to_string(pad));
    if (!parameter)
        return noteError(NoteError::kNoMusicInput, "the host has no music input");
    AutoPtr<IParameter> held = share(parameter);
    held->beginEdit();
    held->endEdit();
    return {};
}

std::string readLastNote(Component& panel) {
    return parameterText(findPageParameter(panel, std::string(kMusicInput) + "/lastNote"));
}

namespace {

constexpr int32 kFirstPadPitch = 35;

IParameter* musicInputParameter(Component& panel, const std::string& name) {
    return findPageParameter(panel, std::string(kMusicInput) + "/" + name);
}

std::string padName(int32 pad) {
    return "padon" + std::to_string(pad);
}

float inputNormalized(IParameter* parameter, float none) {
    return parameter ? parameter->getNormalized() : none;
}

}  // namespace

KeyboardPageModel readKeyboardPage(Component& panel) {
    KeyboardPageModel model;
    if (!musicInputOf(panel))
        return model;
    model.available = true;
    IParameter* velocity = musicInputParameter(panel, "velocity");
    model.velocity = inputNormalized(velocity, 0.f);
    model.pitchBend = inputNormalized(musicInputParameter(panel, "pitchbend"), 0.5f);
    model.modulation = inputNormalized(musicInputParameter(panel, "modulation"), 0.f);
    if (velocity) {
        Variant value;
        velocity->getValue(value);
        const double midi = std::clamp(value.asDouble(), 0.0, 1.0) * 127.0;
        model.velocityText = std::to_string(int32(midi + 0.5));
    }
    for (int32 pad = 1; pad <= kMusicInputPads; pad++) {
        PadCell cell;
        cell.name = padName(pad);
        cell.pitch = kFirstPadPitch - 1 + pad;
        String note;
        cell.noteName = utf8Text(MusicNoteFormatter::printNoteName(note, Variant(cell.pitch), 1));
        if (IParameter* parameter = musicInputParameter(panel, cell.name)) {
            Variant value;
            parameter->getValue(value);
            cell.pressed = value.asInt() != 0;
        }
        model.pads.push_back(std::move(cell));
    }
    model.lastNote = readLastNote(panel);
    return model;
}

AutoPtr<IView> makeKeyboardView(Component& panel, const char* name, const Rect& bounds) {
    Component* input = musicInputOf(panel);
    if (!input)
        return {};
    AutoPtr<IUnknown> held = share(input->asUnknown());
    return adopt(input->createView(CString(name), Variant(), bounds));
}

NoteError setPad(Component& panel, int32 pad, bool pressed) {
    if (pad < 1 || pad > kMusicInputPads)
        return noteError(NoteError::kBadPad, "there is no pad " + std::to_string(pad) + ": give 1 to 16");
    IParameter* parameter = musicInputParameter(panel, padName(pad));
    if (!parameter)
        return noteError(NoteError::kNoMusicInput, "the host has no music input");
    AutoPtr<IParameter> held = share(parameter);
    Variant value;
    held->getValue(value);
    if ((value.asInt() != 0) == pressed)
        return {};  // already so: a second press or release plays nothing
    if (pressed) {
        held->beginEdit();
        held->setValue(Variant(int32(1)), true);
    } else {
        held->setValue(Variant(int32(0)), true);
        held->endEdit();
    }
    return {};
}

NoteError setVelocity(Component& panel, float normalized) {
    IParameter* parameter = musicInputParameter(panel, "velocity");
    if (!parameter)
        return noteError(NoteError::kNoMusicInput, "the host has no music input");
    AutoPtr<IParameter> held = share(parameter);
    held->beginEdit();
    held->setNormalized(std::clamp(normalized, 0.f, 1.f), true);
    held->endEdit();
    return {};
}

NoteError moveWheel(Component& panel, Wheel wheel, WheelPhase phase, float normalized) {
    IParameter* parameter = musicInputParameter(panel, wheel == Wheel::kPitchBend ? "pitchbend" : "modulation");
    if (!parameter)
        return noteError(NoteError::kNoMusicInput, "the host has no music input");
    AutoPtr<IParameter> held = share(parameter);
    if (phase == WheelPhase::kGrab)
        held->beginEdit();
    held->setNormalized(std::clamp(normalized, 0.f, 1.f), true);
    if (phase == WheelPhase::kLetGo)
        held->endEdit();
    return {};
}

}  // namespace Quorix
