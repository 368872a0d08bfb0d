#include "quorix/music/mediatime.h"

#include "quorix/music/mediatimecontext.h"

#include <cmath>
#include <utility>

namespace Quorix {

namespace {

struct FrameTypeEntry {
    double rate;
    bool dropFrame;
};

constexpr FrameTypeEntry kFrameTypes[] = {
    {24.0, false},           {25.0, false},           {30.0, false},  {30.0, true},
    {30000.0 / 1001.0, false}, {30000.0 / 1001.0, true}, {75.0, false}, {24000.0 / 1001.0, false},
    {25000.0 / 1001.0, false}, {50.0, false},           {60000.0 / 1001.0, true}, {60000.0 / 1001.0, false},
    {60.0, true},            {60.0, false},
};
constexpr int32 kFrameTypeCount = int32(sizeof(kFrameTypes) / sizeof(kFrameTypes[0]));

}  // namespace

double getFrameTypeRate(FrameType type) {
    return type >= 0 && type < kFrameTypeCount ? kFrameTypes[type].rate : 25.0;
}

bool isDropFrameType(FrameType type) {
    return type >= 0 && type < kFrameTypeCount && kFrameTypes[type].dropFrame;
}

int32 getWholeFrameRate(FrameType type) {
    return int32(std::round(getFrameTypeRate(type)));
}

// MediaTime

MediaTime::MediaTime(MediaTimeContext* context, TimeFormat format, double time)
    : context(AutoPtr<MediaTimeContext>::share(context)), format(format), time(time) {}

MediaTime::MediaTime(const MediaTime& other) = default;
MediaTime::MediaTime(MediaTime&& other) noexcept = default;
MediaTime& MediaTime::operator=(const MediaTime& other) = default;
MediaTime& MediaTime::operator=(MediaTime&& other) noexcept = default;
MediaTime::~MediaTime() = default;

double MediaTime::getAs(TimeFormat f) const {
    if (f == format)
        return time;
    return context ? context->convert(time, format, f) : 0.0;
}

void MediaTime::setMusical(double quarters) {
    if (format == TimeFormats::kMusical)
        time = quarters;
    else if (context)
        time = context->convert(quarters, TimeFormats::kMusical, format);
}

MediaTime& MediaTime::assign(const MediaTime& other) {
    time = other.getAs(format);
    return *this;
}

}  // namespace Quorix
