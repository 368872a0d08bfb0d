// Notes and pads played through a panel's music input.
#include "tessaly/pages/musicinputpage.h"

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

}  // namespace Quorix
