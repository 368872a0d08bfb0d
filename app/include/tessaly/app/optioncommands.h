// The console's commands for the program's options: "options [PAGE [PARAM VALUE]]" shows and
// changes the pages of the options dialog, "language CODE" chooses the language of the next
// start.
#pragma once

namespace Quorix {
class ConsoleFrontEnd;
}

namespace Tessaly {

void addOptionCommands(Quorix::ConsoleFrontEnd& console);

}  // namespace Tessaly
