// The report line of the library: NembraSetReportFunction's function, or nothing.
#pragma once

namespace Nembra {

void reportLine(const char* text);

}  // namespace Nembra
