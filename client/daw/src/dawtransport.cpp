/*
 * Keeps two media times, a primary and a secondary one, in line with the host's position. The
 * host's time arrives in two ways: as numbers in a control packet, and as display texts whose
 * parameters are observed. The packet is the exact source, so the text that belongs to it is
 * remembered and its later change is skipped; a different text is parsed into the media time
 * instead. Observation starts in initialize() and must end in terminate().
 */
#include "tessaly/daw/dawtransport.h"

#include "quorix/music/mediatimeparams.h"
#include "quorix/object/identifiers.h"
#include "tessaly/show/arrangementtimemodel.h"

namespace Tessaly {

DEFINE_CLASS(DAWTransport, RemoteComponent)

DAWTransport::DAWTransport(const String& name) : RemoteComponent(name) {
    auto primary = adopt(new MediaTimeParam("primaryMediaTime"));
    auto secondary = adopt(new MediaTimeParam("secondaryMediaTime"));
    // The format is set while the local pointer still holds the parameter; the moves below hand it
    // to the list.
    secondary->setFormat(TimeFormats::kMusical);
    parameters.add(std::move(primary), kPrimaryMediaTimeTag);
    parameters.add(std::move(secondary), kSecondaryMediaTimeTag);
    bindMediaTimes();
}

DAWTransport::DAWTransport(const DAWTransport& other) : RemoteComponent(other) {
    bindMediaTimes();
}

// The members are plain pointers into the parameter list, which owns the objects. Both
// constructors call this, so a copy works on its own two times.
void DAWTransport::bindMediaTimes() {
    primaryMediaTime = nativeCast<MediaTimeParam>(parameters.getParameterByTag(kPrimaryMediaTimeTag));
    secondaryMediaTime = nativeCast<MediaTimeParam>(parameters.getParameterByTag(kSecondaryMediaTimeTag));
}

void DAWTransport::setTimeContext(MediaTimeContext* context) {
    for (MediaTimeParam* time : {primaryMediaTime, secondaryMediaTime})
        if (time)
            time->setContext(context);
}

void DAWTransport::observeTexts(bool state) {
    for (IParameter* text : timeTexts)
        if (auto subject = adopt(queryInterfaceOf<ISubject>(text)))
            state ? subject->addObserver(asObserver()) : subject->removeObserver(asObserver());
}

tresult DAWTransport::initialize(IUnknown* context) {
    timeTexts[0] = parameters.getParameterByTag(kPrimaryTimeTag);
    timeTexts[1] = parameters.getParameterByTag(kSecondaryTimeTag);
    observeTexts(true);
    return RemoteComponent::initialize(context);
}

tresult DAWTransport::terminate() {
    // Observers are removed through timeTexts, so this has to come before the pointers are
    // cleared.
    observeTexts(false);
    timeTexts[0] = timeTexts[1] = nullptr;
    return RemoteComponent::terminate();
}

void DAWTransport::followHostPosition(const ControlPacket& packet) {
    for (int32 which = 0; which < 2; which++) {
        MediaTimeParam* media = mediaTime(which);
        if (!media)
            continue;
        const TimeFormat own = media->getTime().getFormat();
        // The time's own format is tried first, then the others in this order; the first one the
        // packet can supply wins. With a musical time and a packet that holds just seconds, the
        // first try fails, the second succeeds and the loop ends. If none fits, the time stays as
        // it is.
        const TimeFormat formats[] = {own, TimeFormats::kSeconds, TimeFormats::kSamples, TimeFormats::kMusical,
                                      TimeFormats::kFrames};
        for (TimeFormat format : formats) {
            MediaTime time(media->getTime().getContext(), format, 0.0);
            if (!readPacketTime(time, packet))
                continue;
            // The new position is assigned into a copy of the held time, which is then set without
            // notification.
            MediaTime held = media->getTime();
            held.assign(time);
            media->setTime(held, false);
            // The text's "changed" comes later: it must not replace the exact time.
            if (IParameter* text = timeTexts[which])
                text->toString(shownTexts[which]);
            break;
        }
    }
}

void DAWTransport::notify(ISubject* subject, const IMessage& message) {
    for (int32 which = 0; which < 2; which++) {
        // Interface pointers are compared, so the text parameter is asked for its ISubject before
        // it is matched with the sender.
        if (!subject || !timeTexts[which] || subject != queryBorrowed<ISubject>(timeTexts[which]).get())
            continue;
        if (!isMessageID(message, Signals::kChanged))
            return;
        String text;
        timeTexts[which]->toString(text);
        if (text == shownTexts[which])
            return;  // its exact time is held already
        // Forgets the packet's text once another has arrived. If the display goes from A to B and
        // back to A, the second A is parsed again instead of being taken for the time already
        // held.
        shownTexts[which] = String();
        if (MediaTimeParam* media = mediaTime(which))
            media->fromString(text, false);
        return;
    }
    RemoteComponent::notify(subject, message);
}

}  // namespace Tessaly
