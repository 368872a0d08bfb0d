// DAWTransport: the client's "transport" component (the model names the class). Besides the
// host's transport parameters it holds the song position as two media times of the host's
// time context: "primaryMediaTime" in seconds and "secondaryMediaTime" in bars and beats, which
// print and edit the position in any time format. They are local: nothing goes to the host.
//
// Between initialize and terminate the media times follow the host's time texts "primaryTime"
// (tag 10) and "secondaryTime" (tag 11): a changed text is read as a time of the media time's
// format. A song position packet, whose texts the arrangement's time model writes, then gives
// each media time its exact time (followHostPosition); the text shown with it is not read
// again.
#pragma once

#include "quorix/client/remotecomponent.h"
#include "quorix/protocol/packets.h"

namespace Quorix {
class MediaTime;
class MediaTimeContext;
class MediaTimeParam;
}  // namespace Quorix

namespace Tessaly {

using namespace Quorix;

class DAWTransport : public RemoteComponent {
public:
    DECLARE_CLASS(DAWTransport, RemoteComponent)

    // Tags of the two media times: after the model's parameters, whose tags count from 0.
    static constexpr int32 kPrimaryMediaTimeTag = 100;
    static constexpr int32 kSecondaryMediaTimeTag = 101;
    // The model's time texts.
    static constexpr int32 kPrimaryTimeTag = 10;
    static constexpr int32 kSecondaryTimeTag = 11;

    explicit DAWTransport(const String& name = String());
    // Shares the parameters, the media times among them, as component copies do.
    DAWTransport(const DAWTransport& other);

    MediaTimeParam* getPrimaryMediaTime() const { return primaryMediaTime; }
    MediaTimeParam* getSecondaryMediaTime() const { return secondaryMediaTime; }
    // Both media times follow the context (the formats stay).
    void setTimeContext(MediaTimeContext* context);

    // The song position of a host's time packet: each media time takes the time of the first
    // entry of its own format, else of the first entry of another format (converted through
    // the context); without one it keeps what its text gives. Call it after the texts of the
    // packet are written. Nothing goes to the host.
    void followHostPosition(const ControlPacket& packet);

    // IComponent: binds and observes the time texts; terminate stops observing them.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    // IObserver: "changed" of a time text; the rest as RemoteComponent.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    MediaTimeParam* primaryMediaTime = nullptr;  // of the component's parameters
    MediaTimeParam* secondaryMediaTime = nullptr;
    IParameter* timeTexts[2] = {nullptr, nullptr};  // observed between initialize and terminate
    String shownTexts[2];                           // written with their exact times

    void bindMediaTimes();
    MediaTimeParam* mediaTime(int32 which) const { return which == 0 ? primaryMediaTime : secondaryMediaTime; }
    void observeTexts(bool state);
};

}  // namespace Tessaly
