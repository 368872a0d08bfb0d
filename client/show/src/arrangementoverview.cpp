/*
 * Fills the model that an arranger overview draws from with an arrangement's sections, chords,
 * markers and play position, and turns clicks in the view back into locate requests. A view owns
 * its model and a follower: the follower fills the model when built, then observes the data model
 * and the time model and refreshes on their signals before telling the view to redraw. A show flag
 * chosen at construction decides which lists are read and how a section click is carried out.
 * Follower and view share one model by reference, so the model has to outlive the follower.
 */
#include "tessaly/show/arrangementoverview.h"

#include <string>

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "tessaly/show/arrangementcomponent.h"

namespace Tessaly {

namespace {

// By name: a plain control with an empty rectangle, no style and an empty title, with one
// reference for the caller besides its view's.
Object* createPlainOverviewControl() {
    auto* control = new UserControl;
    control->retain();
    return control;
}

}  // namespace

// Both names lead to the plain control because the constructors below cannot work without an
// arrangement, which creation by name does not supply.
DEFINE_CLASS_RECORD(DAWTimeLineOverview, ArrangerOverview, nullptr, createPlainOverviewControl, false)
DEFINE_CLASS_RECORD(DAWShowTimeLineOverview, DAWTimeLineOverview, nullptr, createPlainOverviewControl, false)

namespace {

// The lowest byte is red: 0x00332211 gives red 0x11, green 0x22 and blue 0x33, and the top byte is
// dropped.
OverviewBlock blockOfRecord(const DAWDataItem& record) {
    // Colour bytes in memory order red, green, blue.
    const Color color(uint8(record.color), uint8(record.color >> 8), uint8(record.color >> 16));
    return OverviewBlock{record.start, record.end, color, String::fromUTF8(std::string(record.getName()).c_str()),
                         record.info};
}

}  // namespace

// Sets the position in seconds and the index of the section that holds it, or -1 when it falls in
// a gap or outside them all. The index counts in the same list that fillOverviewModel copies for
// this show value, so both must be called with the same flag.
void fillOverviewPosition(const ArrangementComponent& arrangement, ArrangerOverviewModel& model, bool show) {
    const ArrangementTimeModel& time = arrangement.getTimeModel();
    const MediaTime& cursor = time.getCursor();
    const double position = cursor.getFormat() == TimeFormats::kSeconds ? cursor.getTime() : cursor.getSeconds();
    model.position = MediaTime(time.getContext(), TimeFormats::kSeconds, position);
    model.currentSection = -1;
    const DataItemVector& sections =
        show ? arrangement.getDataModel().getSections() : arrangement.getDataModel().getArranger();
    // Start belongs to a section and end does not: with sections 0 to 10 and 10 to 20, position 10
    // gives index 1. Where sections overlap, the first in list order wins.
    for (int32 i = 0; i < sections.getCount() && model.currentSection < 0; i++)
        if (position >= sections.at(i).start && position < sections.at(i).end)
            model.currentSection = i;
}

// Rebuilds the model's lists from the data model. All three are cleared first because one of them
// is not refilled: markers stay empty in show mode, chords otherwise.
void fillOverviewModel(const ArrangementComponent& arrangement, ArrangerOverviewModel& model, bool show) {
    const DAWDataModel& data = arrangement.getDataModel();
    model.timeLine = share(&arrangement.getTimeLine());
    model.snapper = share(&arrangement.getSnapper());
    model.endSeconds = data.getSongEnd();
    model.sections.clear();
    model.chords.clear();
    model.markers.clear();
    for (const DAWDataItem& record : show ? data.getSections() : data.getArranger())
        model.sections.push_back(blockOfRecord(record));
    if (show)
        for (const DAWDataItem& record : data.getChords())
            model.chords.push_back(blockOfRecord(record));
    else
        for (const DAWDataItem& record : data.getMarkers())
            model.markers.push_back({record.start, record.kind, String::fromUTF8(std::string(record.getName()).c_str())});
    // Comes last so that the current index is found again for the new list; the old one may point
    // past its end.
    fillOverviewPosition(arrangement, model, show);
}

// Wires the model's callbacks to the arrangement, fills the model and starts observing. The view
// is only stored here, as it may still be under construction.
ArrangementFollower::ArrangementFollower(ArrangementComponent& arrangement, ArrangerOverviewModel& model, bool show,
                                         TimeLineOverviewBase& view, bool ownTimeLine)
    : arrangement(share(&arrangement)),
      model(model),
      show(show),
      view(view),
      ownTimeLine(ownTimeLine ? adopt(new TimeLine(&arrangement.getTimeContext(), 60.0, 0.01)) : nullptr) {
    // The parameter hides the member of the same name, hence this->. The callbacks keep this bare
    // pointer, so they must not run once the arrangement is gone.
    ArrangementComponent* owner = this->arrangement.get();
    model.onLocate = [owner](const MediaTime& time) { owner->getTimeModel().locate(time); };
    if (show)
        model.onSection = [owner](int32 index, bool) {
            // The list is looked up at click time, since it may have been replaced since the
            // section was drawn; an index outside it does nothing.
            const DataItemVector& sections = owner->getDataModel().getSections();
            if (index >= 0 && index < sections.getCount())
                owner->getTimeModel().locate(
                    MediaTime(owner->getTimeModel().getContext(), TimeFormats::kSeconds, sections.at(index).start));
        };
    else
        model.onSection = [owner](int32 index, bool) {
            // Command names count from 1, so index 0 sends the kLocateSection text followed by
            // "1".
            const std::string name = ArrangementComponent::kLocateSection + std::to_string(index + 1);
            owner->interpretCommand(
                CommandMsg(CString(ArrangementComponent::kCommandCategory), CString(name.c_str())));
        };
    // Filling before observing gives the view a complete model ahead of the first notification.
    refill();
    arrangement.getDataModel().addObserver(asObserver());
    arrangement.getTimeModel().addObserver(asObserver());
}

ArrangementFollower::~ArrangementFollower() {
    arrangement->getDataModel().removeObserver(asObserver());
    arrangement->getTimeModel().removeObserver(asObserver());
}

// fillOverviewModel points the model at the arrangement's time line each time, so a follower with
// its own must put that back after every refill.
void ArrangementFollower::refill() {
    fillOverviewModel(*arrangement, model, show);
    if (ownTimeLine)
        model.timeLine = ownTimeLine;
}

// The flag is set along with the begin or end packet because locate() reads it: requests between
// the two go out as kScrollLocate instead of kPosition.
void ArrangementFollower::scrubbing(bool state) {
    ArrangementTimeModel& time = arrangement->getTimeModel();
    time.setScrubbing(state);
    TimePacket packet{};
    packet.header = makePacketHeader(PacketCode::kCT);
    packet.kind = state ? TimePacketKind::kScrollBegin : TimePacketKind::kScrollEnd;
    time.sendTimePacket(packet);
}

// Loop and state signals of the time model arrive here too and refresh just the position; a signal
// from any other subject rereads everything.
void ArrangementFollower::notify(ISubject* subject, const IMessage&) {
    // The position moves many times a second: the lists are read again only when they change.
    if (subject == arrangement->getTimeModel().asSubject())
        fillOverviewPosition(*arrangement, model, show);
    else
        refill();
    // The view redraws (once, from the event loop) on "changed".
    view.notify(nullptr, Message(Signals::kChanged));
}

DAWTimeLineOverview::DAWTimeLineOverview(ArrangementComponent& arrangement, const Rect& size, bool ownTimeLine)
    : DAWTimeLineOverview(arrangement, size, ownTimeLine, false) {}

// The base and ownModel are set up before the follower, whose constructor writes into that model
// at once.
DAWTimeLineOverview::DAWTimeLineOverview(ArrangementComponent& arrangement, const Rect& size, bool ownTimeLine,
                                         bool show)
    : ArrangerOverview(size, ownModel),
      follower(adopt(new ArrangementFollower(arrangement, ownModel, show, *this, ownTimeLine))) {}

DAWTimeLineOverview::~DAWTimeLineOverview() = default;

DAWShowTimeLineOverview::DAWShowTimeLineOverview(ArrangementComponent& arrangement, const Rect& size,
                                                 bool ownTimeLine)
    : DAWTimeLineOverview(arrangement, size, ownTimeLine, true) {}

DAWShowTimeLineOverview::~DAWShowTimeLineOverview() = default;

// This and the next two overrides switch area layout, drawing and section lookup to the show
// variants together, so that a point is looked up in the same layout that is drawn.
void DAWShowTimeLineOverview::getAreas(Rect& arrangerArea, Rect& timeArea) const {
    getShowAreas(arrangerArea, timeArea);
}

void DAWShowTimeLineOverview::drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    drawShowRow(port, area, visible);
}

int32 DAWShowTimeLineOverview::sectionAt(const Point& where) const {
    return showSectionAt(where);
}

}  // namespace Tessaly
