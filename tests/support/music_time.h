// Time contexts for the tests of the music model and its users: a new context, signatures and
// tempos set in one edit, time zones, and times as text.
#pragma once

#include "quorix/music/mediatimecontext.h"
#include "test_text.h"

#include <initializer_list>
#include <string>

namespace Quorix::Test {

inline AutoPtr<MediaTimeContext> newTimeContext() {
    return adopt(new MediaTimeContext);
}

struct SignatureChange {
    double position;
    int32 numerator;
    int32 denominator;
};

// The map from 4/4 with the changes applied in order.
inline void setSignatures(MediaTimeContext& context, std::initializer_list<SignatureChange> changes) {
    TimeSignatureMap& map = context.getTimeSignatureMap();
    map.beginEdit();
    map.reset();
    for (const SignatureChange& change : changes)
        map.setTimeSignature(change.position, change.numerator, change.denominator);
    map.endEdit();
}

struct TempoChange {
    double position;
    double secondsPerQuarter;
};

// The default tempo with the changes applied in order.
inline void setTempos(MediaTimeContext& context, std::initializer_list<TempoChange> changes) {
    TempoMap& map = context.getTempoMap();
    TempoMap::EditScope edit(map);
    map.reset();
    for (const TempoChange& change : changes)
        map.setTempo(change.position, change.secondsPerQuarter);
}

struct ZoneSpan {
    double start;
    double end;
};

inline void setTimeZones(MediaTimeContext& context, std::initializer_list<ZoneSpan> zones) {
    TimeZoneMap& map = context.getTimeZoneMap();
    map.removeAll();
    for (const ZoneSpan& zone : zones)
        map.addZone(TimeZone(zone.start, zone.end, String::fromASCII("zone")));
}

inline std::string formatTime(const MediaTime& time, int32 style = TimeTextStyle::kPadded) {
    String text;
    time.getContext()->format(text, time, style);
    return toUTF8(text);
}

}  // namespace Quorix::Test
