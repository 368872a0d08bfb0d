// The console's music commands: "chord TEXT" reads a chord symbol and answers it as the
// program writes it, with its type and tones.
#pragma once

namespace Quorix {
class ConsoleFrontEnd;
}

namespace Tessaly {

void addMusicCommands(Quorix::ConsoleFrontEnd& console);

}  // namespace Tessaly
