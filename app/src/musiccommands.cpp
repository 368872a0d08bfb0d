#include "tessaly/app/musiccommands.h"
#include "tessaly/console/consolefrontend.h"
#include "quorix/music/chord.h"
#include "quorix/music/midimessages.h"

#include <string>

namespace Tessaly {

using namespace Quorix;

namespace {

// The text after the command's name, blanks inside kept.
std::string argumentText(const std::vector<std::string>& words, const std::string& line) {
    const size_t name = line.find(words[0]);
    const size_t begin = line.find_first_not_of(" \t", name + words[0].size());
    if (begin == std::string::npos)
        return {};
    const size_t end = line.find_last_not_of(" \t");
    return line.substr(begin, end - begin + 1);
}

// The steps along the line of fifths from the root to a tone: the nearer way, except for the
// altered fifths and the sharp ninth, which keep their letter.
int32 toneFifths(int32 semitone, uint8 degree) {
    if (semitone == 6 && degree == 5)
        return -6;  // flat fifth
    if (semitone == 8 && degree == 5)
        return 8;  // sharp fifth
    if (semitone == 3 && degree == 9)
        return 9;  // sharp ninth
    const int32 fifths = semitone * 7 % 12;
    return fifths > 6 ? fifths - 12 : fifths;
}

// "chord: Cm7 (Minor; C E♭ G B♭)"
void typedChord(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string& line) {
    const std::string text = argumentText(words, line);
    if (text.empty()) {
        console.error("usage: chord TEXT (a chord symbol such as Cm7 or F#maj7/C)");
        return;
    }
    Chord chord;
    if (!readChordText(chord, String::fromUTF8(text.c_str(), int32(text.size())))) {
        console.error(std::string("cannot read \"") + text + "\" as a chord symbol: it begins with no note (C, D#, Eb, ...)");
        return;
    }
    std::string tones;
    for (int32 semitone = 0; semitone < 12; semitone++) {
        if (chord.intervals[size_t(semitone)] == 0)
            continue;
        const int32 note = normalizeSpelledNote(chord.root + toneFifths(semitone, chord.intervals[size_t(semitone)]));
        if (!tones.empty())
            tones += ' ';
        tones += MutableCString(getSpelledNoteName(note), Encoding::kUTF8).text();
    }
    console.reply(std::string("chord: ") + std::string(MutableCString(getChordText(chord), Encoding::kUTF8).text()) + " (" +
                  getChordTypeName(chord.type) + "; " + tones + ")");
}

// One line per message: "midi: note on, channel 1: note pitch 60, velocity 1.000".
void typedMidi(ConsoleFrontEnd& console, const std::vector<std::string>& words, const std::string& line) {
    const std::string text = argumentText(words, line);
    if (text.empty()) {
        console.error("usage: midi HEX (MIDI bytes such as 90 3C 7F)");
        return;
    }
    std::vector<uint8> bytes;
    std::string reason;
    if (!readHexBytes(text, bytes, reason)) {
        console.error(std::string("cannot read MIDI bytes: ") + reason);
        return;
    }
    MidiStreamReader reader(bytes.data(), bytes.size());
    MidiEventRecord message;
    while (reader.next(message))
        console.reply(std::string("midi: ") + describeMidiMessage(message));
    if (!reader.getError().empty())
        console.error(std::string("cannot read MIDI bytes: ") + reader.getError());
}

}  // namespace

void addMusicCommands(ConsoleFrontEnd& console) {
    console.addCommand("chord", "chord TEXT", &typedChord);
    console.addCommand("midi", "midi HEX", &typedMidi);
}

}  // namespace Tessaly
