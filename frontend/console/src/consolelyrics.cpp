// The console's "lyrics": the lines of the shown host's lyrics (the panel's property "lyrics",
// one "<start in seconds>\t<text>" line per line of the lyrics), each with its time as
// minutes, seconds and hundredths; then the line sung at the song position with the word sung in
// brackets (the panel's property "sungLyricLine").
#include "tessaly/console/consolefrontend.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace Quorix {

namespace {

std::string lyricsTime(const std::string& seconds) {
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    if (end == seconds.c_str() || !std::isfinite(value))
        return seconds;
    const long long hundredths = std::llround(std::fabs(value) * 100.0);
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld:%02lld.%02lld", value < 0 ? "-" : "", hundredths / 6000,
                  hundredths / 100 % 60, hundredths % 100);
    return text;
}

}  // namespace

void ConsoleFrontEnd::listLyrics(const std::vector<std::string>& words, const std::string&) {
    if (words.size() > 1) {
        error("usage: lyrics");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    Variant value;
    const std::string text =
        panel->getProperty(value, "lyrics") ? std::string(MutableCString(value.asString(), Encoding::kUTF8).text()) : "";
    if (text.empty()) {
        reply("the host has sent no lyrics");
        return;
    }
    reply("lyrics:");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        std::string shown(2, ' ');
        shown.append(lyricsTime(line.substr(0, tab)));
        if (tab != std::string::npos)
            shown.append(1, ' ').append(line, tab + 1, std::string::npos);
        reply(shown);
    }
    const std::string sung = panel->getProperty(value, "sungLyricLine")
                                 ? std::string(MutableCString(value.asString(), Encoding::kUTF8).text())
                                 : "";
    if (!sung.empty())
        reply("sung: " + sung);
}

}  // namespace Quorix
