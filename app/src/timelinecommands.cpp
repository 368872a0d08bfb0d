/*
 * Adds two console commands that work on the arrangement of the host shown in the console. One
 * reports the time line and can change its zoom, ruler format and snapping; the other moves the
 * host's position to a typed time. Both start with arrangement(), which finds the shown host's
 * panel and refills the shared session when the arrangement has changed; the session's pointers
 * may be used only after it has succeeded. A typed position goes from text to a time in bars or
 * seconds, through the snapper, and then as seconds to the time model.
 */
#include "tessaly/app/timelinecommands.h"

#include "quorix/music/mediatimecontext.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timeruler.h"
#include "tessaly/views/timeline/timesnapper.h"

#include <cmath>
#include <memory>
#include <string>

namespace Tessaly {

using namespace Quorix;

namespace {

constexpr double kLength = 300.0;      // seconds
constexpr int32 kConsoleWidth = 1024;  // the pixels the console's view stands for

// The shown host's arrangement: its time line (with the zoom and ruler format it keeps in the
// user settings) as the console's width shows it, and its snapper, the one the window's song
// strip snaps with: a switch set on either holds for both.
struct TimelineSession {
    AutoPtr<MediaTimeContext> context;  // identifies the arrangement
    AutoPtr<TimeLine> timeLine;
    AutoPtr<TimeSnapper> snapper;
};

// "SS.fff", "MM:SS.fff" or "HH:MM:SS.fff": each field but the first below 60.
bool readSeconds(const std::string& text, double& out) {
    double total = 0.0;
    size_t start = 0;
    int fields = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        const std::string field = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // An empty field, as in ":30" or "1::5", is refused, and so is a fourth field.
        if (field.empty() || ++fields > 3)
            return false;
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        // strtod must have used up the whole field. The limit of 60 spares the first field, so
        // "90:00" is valid and gives 5400 seconds.
        if (*end || !std::isfinite(value) || (fields > 1 && value >= 60.0))
            return false;
        // Each further field moves the earlier ones up by a factor of 60: "1:02:03.5" runs through
        // 1 and 62 to 3723.5.
        total = total * 60.0 + value;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // The result is written only on success; a refused text leaves the caller's value as it was.
    out = total;
    return true;
}

// The time goes in as seconds whatever the format is: assign() converts it to the format of the
// time being printed.
std::string timeText(MediaTimeContext& context, TimeFormat format, double seconds) {
    MediaTime time(&context, format, 0.0);
    time.assign(MediaTime(&context, TimeFormats::kSeconds, seconds));
    String text;
    context.format(text, time, TimeTextStyle::kPlain);
    return MutableCString(text, Encoding::kUTF8).text();
}

// Holds the session that both commands share, so that they work with the same time line and
// snapper.
class TimelineCommands {
public:
    // Returns the shown host's arrangement, or null after reporting that no host is open. Call it
    // at the start of each command, because the shown panel may have changed since the last one.
    ArrangementComponent* arrangement(ConsoleFrontEnd& console) {
        auto* client = dynamic_cast<DAWClientComponent*>(console.getShownPanel());
        if (!client) {
            console.error("no host is open");
            return nullptr;
        }
        ArrangementComponent* arrangement = client->getArrangement();
        MediaTimeContext* context = &arrangement->getTimeContext();
        // The time context's address tells one arrangement from another. While it stays the same
        // the setup below is skipped, so repeated commands don't reset the time line or the snap
        // base.
        if (session.context.get() != context) {
            session.context = share(context);
            session.timeLine = share(&arrangement->getTimeLine());
            // The zoom is read before the length and width are set and put back after them, so the
            // user's stored zoom holds whatever those two calls do to it.
            const double zoom = session.timeLine->getZoom();
            session.timeLine->setLength(kLength);
            session.timeLine->setPixelWidth(kConsoleWidth);
            session.timeLine->setZoom(zoom);
            session.snapper = share(&arrangement->getSnapper());
            session.snapper->setSnapBase(TimeSnapper::kBar);
        }
        return arrangement;
    }

    void timeline(ConsoleFrontEnd& console, const std::vector<std::string>& words) {
        ArrangementComponent* shown = arrangement(console);
        if (!shown)
            return;
        TimeLine& timeLine = *session.timeLine;
        TimeRuler& ruler = timeLine.getRuler();
        if (words.size() == 3 && words[1] == "zoom") {
            char* end = nullptr;
            const double zoom = std::strtod(words[2].c_str(), &end);
            // Refuses a word without a number, a number with trailing text such as "0.1x", and the
            // "inf" and "nan" that strtod accepts. Zero and negative zooms are refused too, as
            // seconds per pixel must be positive.
            if (end == words[2].c_str() || *end || !std::isfinite(zoom) || zoom <= 0) {
                console.error("cannot read \"" + words[2] + "\" as seconds per pixel");
                return;
            }
            timeLine.setZoom(zoom);
            shown->storeSettings();
        } else if (words.size() == 2 && (words[1] == "bars" || words[1] == "seconds")) {
            if (IParameter* format = shown->findParameter("timeFormat"))
                format->setValue(Variant(int32(words[1] == "bars" ? 1 : 0)), true);
            shown->storeSettings();
        } else if (words.size() == 3 && words[1] == "snap" && (words[2] == "on" || words[2] == "off")) {
            session.snapper->setSnapEnabled(words[2] == "on");
        } else if (words.size() != 1) {
            console.error("usage: timeline [zoom SECONDS | bars | seconds | snap on|off]");
            return;
        }
        MediaTimeContext& context = *session.context;
        const double left = timeLine.getLeftEdge().getSeconds();
        // Pixels times seconds per pixel: a visible width of 1024 at zoom 0.1 puts the right edge
        // 102.4 seconds after the left one.
        const double right = left + timeLine.getVisibleWidth() * timeLine.getZoom();
        char zoom[64];
        std::snprintf(zoom, sizeof zoom, "%g", timeLine.getZoom());
        std::string ticks;
        int32 count = 0;
        // Keeps the first 40 labels but counts on past them, so that the test below can tell
        // whether some were left out: the dots appear from the 41st label.
        auto add = [&](const std::string& text) {
            if (count++ < 40)
                ticks += (ticks.empty() ? "" : " ") + text;
        };
        if (ruler.getFormat() == TimeFormats::kMusical) {
            // The bar number is the segment's startBar plus the whole bars since the segment's
            // start, plus 1 because startBar counts from 0. With startBar 8, start 32 and
            // barLength 4, position 40 gives 8 + 2 + 1 = 11. The 1e-9 keeps a quotient that
            // rounding left just under 2 from being floored to 1.
            for (RulerBeatWalk walk(ruler, 0); walk.pixel < timeLine.getVisibleWidth(); walk.next())
                if (walk.level > 0 && !walk.skipBarLabel)
                    add(std::to_string(
                        context.getTimeSignatureMap().getSegmentAt(walk.position).startBar +
                        int32(std::floor((walk.position - context.getTimeSignatureMap().getSegmentAt(walk.position).start) /
                                             context.getTimeSignatureMap().getSegmentAt(walk.position).barLength +
                                         1e-9)) +
                        1));
        } else {
            MediaTime t(&context, ruler.getFormat(), 0.0);
            // Only major ticks are listed, each turned from its tick number into a time and
            // printed as seconds.
            ruler.forEachTick(0, timeLine.getVisibleWidth(), [&](int64 tick, int32, bool major) {
                if (major)
                    add(timeText(context, TimeFormats::kSeconds, ruler.tickToTime(t, tick, false).getSeconds()));
            });
        }
        if (count > 40)
            ticks += " ...";
        console.reply("timeline: " + timeText(context, TimeFormats::kSeconds, left) + " to " +
                      timeText(context, TimeFormats::kSeconds, right) + ", zoom " + zoom + " s/px, snap " +
                      (session.snapper->isSnapEnabled() ? "on" : "off"));
        console.reply(std::string("ticks (") + (ruler.getFormat() == TimeFormats::kMusical ? "bars" : "seconds") +
                      "): " + ticks);
    }

    void locate(ConsoleFrontEnd& console, const std::vector<std::string>& words) {
        if (words.size() != 2) {
            console.error("usage: locate TIME (bars.beats such as 5.3, or seconds such as 12.5s)");
            return;
        }
        ArrangementComponent* target = arrangement(console);
        if (!target)
            return;
        MediaTimeContext& context = *session.context;
        std::string text = words[1];
        // A trailing "s" or a colon marks seconds, anything else is read as bars: "12.5s" and
        // "1:30" are seconds, "5.3" is a musical position. The "s" is cut off before the text is
        // read.
        const bool seconds = text.back() == 's' || text.find(':') != std::string::npos;
        if (text.back() == 's')
            text.pop_back();
        MediaTime time(&context, seconds ? TimeFormats::kSeconds : TimeFormats::kMusical, 0.0);
        // Only digits, dots and, for seconds, colons get through. This keeps out signs, exponents
        // and words such as "nan", which strtod in readSeconds would accept, and also a lone "s",
        // which is empty by now.
        const bool plain = !text.empty() && text.find_first_not_of(seconds ? "0123456789.:" : "0123456789.") == std::string::npos;
        bool read = plain;
        if (read && seconds) {
            double value = 0.0;
            read = readSeconds(text, value);
            time.setTime(value);
        } else if (read) {
            read = context.parse(time, String::fromUTF8(text.c_str()));
        }
        // When reading failed, time may still hold 0, so read has to be tested before the time is
        // used.
        if (!read || !std::isfinite(time.getTime()) || time.getSeconds() < 0) {
            console.error("cannot read \"" + words[1] + "\" as bars.beats or seconds");
            return;
        }
        // Snapping works on the time in the format it was typed in; the conversion to seconds
        // comes afterwards, so the reply shows the snapped position and not the typed one.
        session.snapper->snap(time, session.timeLine.get(), TimeSnapper::kNearest, 0);
        MediaTime located(&context, TimeFormats::kSeconds, 0.0);
        located.assign(time);
        // Hosts move their position on the scrubbing locate ('FCUp'); the plain position kind
        // is what they report.
        ArrangementTimeModel& model = target->getTimeModel();
        // The state found here is put back after the locate, not simply set to false, so scrubbing
        // that was already under way goes on.
        const bool scrubbing = model.isScrubbing();
        model.setScrubbing(true);
        model.locate(located);
        model.setScrubbing(scrubbing);
        console.reply("located: " + timeText(context, TimeFormats::kMusical, located.getTime()) + " (" +
                      timeText(context, TimeFormats::kSeconds, located.getTime()) + ")");
    }

private:
    TimelineSession session;
};

}  // namespace

void addTimelineCommands(ConsoleFrontEnd& console) {
    // Both handlers capture the same shared pointer. The object, and the session in it, lives as
    // long as the console keeps either of them.
    auto commands = std::make_shared<TimelineCommands>();
    console.addCommand("timeline", "timeline [zoom SECONDS | bars | seconds | snap on|off]",
                       [commands](ConsoleFrontEnd& c, const std::vector<std::string>& words, const std::string&) {
                           commands->timeline(c, words);
                       });
    console.addCommand("locate", "locate TIME",
                       [commands](ConsoleFrontEnd& c, const std::vector<std::string>& words, const std::string&) {
                           commands->locate(c, words);
                       });
}

}  // namespace Tessaly
