#include "tessaly/daw/dawtransport.h"

#include "quorix/music/mediatimeparams.h"

namespace Tessaly {

DEFINE_CLASS(DAWTransport, RemoteComponent)

DAWTransport::DAWTransport(const String& name) : RemoteComponent(name) {
    auto primary = adopt(new MediaTimeParam("primaryMediaTime"));
    auto secondary = adopt(new MediaTimeParam("secondaryMediaTime"));
    secondary->setFormat(TimeFormats::kMusical);
    parameters.add(std::move(primary), kPrimaryMediaTimeTag);
    parameters.add(std::move(secondary), kSecondaryMediaTimeTag);
    bindMediaTimes();
}

DAWTransport::DAWTransport(const DAWTransport& other) : RemoteComponent(other) {
    bindMediaTimes();
}

void DAWTransport::bindMediaTimes() {
    primaryMediaTime = nativeCast<MediaTimeParam>(parameters.getParameterByTag(kPrimaryMediaTimeTag));
    secondaryMediaTime = nativeCast<MediaTimeParam>(parameters.getParameterByTag(kSecondaryMediaTimeTag));
}

void DAWTransport::setTimeContext(MediaTimeContext* context) {
    for (MediaTimeParam* time : {primaryMediaTime, secondaryMediaTime})
        if (time)
            time->setContext(context);
}

}  // namespace Tessaly
