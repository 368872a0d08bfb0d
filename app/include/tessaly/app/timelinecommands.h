// The console's commands for the open host's arrangement time line:
//
//   timeline                  the visible range, the zoom and the ruler's major ticks
//   timeline zoom SECONDS     seconds per pixel (kept in the user settings for the next start)
//   timeline bars|seconds     the ruler's format
//   timeline snap on|off      the switch of the arrangement's snapper, which the window's song strip
//                             snaps with too (bar lines)
//   locate TIME               moves the song position to TIME (bars.beats, such as "5.3", or
//                             seconds, such as "12.5s" or "1:02.5"), through the snapper
#pragma once

namespace Quorix {
class ConsoleFrontEnd;
}

namespace Tessaly {

void addTimelineCommands(Quorix::ConsoleFrontEnd& console);

}  // namespace Tessaly
