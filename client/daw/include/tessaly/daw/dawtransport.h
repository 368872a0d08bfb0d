// DAWTransport: the client's "transport" component (the model names the class). Besides the
// host's transport parameters it holds the song position as two media times of the host's
// time context: "primaryMediaTime" in seconds and "secondaryMediaTime" in bars and beats, which
// print and edit the position in any time format. They are local: nothing goes to the host.
#pragma once

#include "quorix/client/remotecomponent.h"

namespace Quorix {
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

    explicit DAWTransport(const String& name = String());
    // Shares the parameters, the media times among them, as component copies do.
    DAWTransport(const DAWTransport& other);

    MediaTimeParam* getPrimaryMediaTime() const { return primaryMediaTime; }
    MediaTimeParam* getSecondaryMediaTime() const { return secondaryMediaTime; }
    // Both media times follow the context (the formats stay).
    void setTimeContext(MediaTimeContext* context);

private:
    MediaTimeParam* primaryMediaTime = nullptr;  // of the component's parameters
    MediaTimeParam* secondaryMediaTime = nullptr;

    void bindMediaTimes();
};

}  // namespace Tessaly
