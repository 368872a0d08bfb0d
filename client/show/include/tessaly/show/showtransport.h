// DAWShowTransport: the host's "show/transport". The host keeps the current item
// ("currentItemIndex", tag 1), section ("currentSectionIndex", tag 2) and jump target
// ("targetSectionIndex", tag 3) in it; their changes are signalled at once as
// "currentItemChanged" (then "propertyChanged"), "currentSectionChanged" and
// "jumpTargetChanged" with the new index.
//
// From the song position (the client transport's "primaryMediaTime", found at
// "../../transport") it keeps the local times "totalTime" (the position), "itemTime" and
// "sectionTime" (time since the start of the current item or section, their maxima the
// lengths) and "remainingTime" (to the end of the current item). Virtual children:
// "CurrentSetListItem", "NextSetListItem", "SectionList".
#pragma once

#include "quorix/client/remotecomponent.h"

namespace Quorix {
class MediaTimeParam;
class MediaTimeLengthParam;
}  // namespace Quorix

namespace Tessaly {

using namespace Quorix;

class DAWSetListComponent;

class DAWShowTransport : public RemoteComponent {
public:
    DECLARE_CLASS(DAWShowTransport, RemoteComponent)

    static constexpr int32 kSectionRepeatsTag = 0;
    static constexpr int32 kCurrentItemTag = 1;
    static constexpr int32 kCurrentSectionTag = 2;
    static constexpr int32 kTargetSectionTag = 3;

    DAWShowTransport();
    DAWShowTransport(const DAWShowTransport& other);
    ~DAWShowTransport() override;

    int32 getCurrentItemIndex() const;
    int32 getCurrentSectionIndex() const;
    int32 getTargetSectionIndex() const;

    DAWSetListComponent* getSetList() const { return setList; }
    // Set by the show component; the set list clears it when it goes.
    void setSetList(DAWSetListComponent* list) { setList = list; }
    MediaTimeParam* getSongPosition() const { return songPosition; }
    MediaTimeParam* getItemTime() const { return itemTime; }
    MediaTimeLengthParam* getRemainingTime() const { return remainingTime; }
    MediaTimeParam* getSectionTime() const { return sectionTime; }
    // The song position in seconds (0 without one).
    double getSongSeconds() const;

    void updateTimes(double position);

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    void notify(ISubject* subject, const IMessage& message) override;
    IObjectNode* findChild(const String& name) const override;

private:
    DAWSetListComponent* setList = nullptr;
    MediaTimeParam* songPosition = nullptr;  // observed; cleared when it goes
    MediaTimeParam* itemTime = nullptr;      // of the parameter list
    MediaTimeLengthParam* remainingTime = nullptr;
    MediaTimeParam* sectionTime = nullptr;

    int32 indexAt(int32 tag) const;
    void releaseSongPosition();
};

}  // namespace Tessaly
