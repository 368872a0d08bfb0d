// The console's music commands: "chord TEXT" reads a chord symbol and answers it as the
// program writes it, with its type and tones; "midi HEX" decodes MIDI bytes into the events
// they carry, one line per message, and tells why bytes that are no MIDI do not read.
#pragma once

namespace Quorix {
class ConsoleFrontEnd;
}

namespace Tessaly {

void addMusicCommands(Quorix::ConsoleFrontEnd& console);

}  // namespace Tessaly
