// The arrangement's overviews, as ArrangementComponent::createView makes them: the arranger
// overview ("TimeLineOverview": the song's arranger sections, markers, loop and position) and
// the show's track overview ("ShowTimeLineOverview": the show's sections with their playback
// modes over the chords). Both draw with the arrangement's time line and snapper, follow its
// data model and time model (retained and observed while the view lives), locate through the
// time model and take a tap on a section as "Locate Arranger Section <n>" (the arranger) or a
// locate to the section's start (the show). A scroll gesture tells the host it scrubs: a time
// packet 'FCBe' when it begins, its locates as 'FCUp', and 'FCEn' when it ends.
#pragma once

#include "tessaly/views/timeline/arrangeroverview.h"

namespace Tessaly {

class ArrangementComponent;

// The arrangement's lists as an overview's model: sections (the arranger list, or for the
// show the "Sect" list), chords (show only), markers, end, position and the current section.
void fillOverviewModel(const ArrangementComponent& arrangement, ArrangerOverviewModel& model, bool show);
// Only the position and the current section.
void fillOverviewPosition(const ArrangementComponent& arrangement, ArrangerOverviewModel& model, bool show);

namespace Detail {
// Built before the view that keeps a reference to it.
struct OwnOverviewModel {
    ArrangerOverviewModel ownModel;
};
}  // namespace Detail

// Follows one arrangement: observes its data model (the lists read again) and time model (the
// position and current section), and redraws when they change. With a time line of its own the
// model keeps that one; otherwise it draws on the arrangement's.
class ArrangementFollower : public Object {
public:
    ArrangementFollower(ArrangementComponent& arrangement, ArrangerOverviewModel& model, bool show,
                        TimeLineOverviewBase& view, bool ownTimeLine = false);
    ~ArrangementFollower() override;
    void notify(ISubject* subject, const IMessage& message) override;
    void refill();
    // A scroll gesture of the view begins or ends.
    void scrubbing(bool state);

private:
    AutoPtr<ArrangementComponent> arrangement;
    ArrangerOverviewModel& model;
    bool show;
    TimeLineOverviewBase& view;
    AutoPtr<TimeLine> ownTimeLine;  // null: the arrangement's
};

// Made by name (the class registry), DAWTimeLineOverview and DAWShowTimeLineOverview give a
// plain UserControl (empty rectangle, no style, empty title): the real views are the
// arrangement's, made by its createView.
class DAWTimeLineOverview : private Detail::OwnOverviewModel, public ArrangerOverview {
public:
    DECLARE_CLASS_ABSTRACT(DAWTimeLineOverview, ArrangerOverview)

    DAWTimeLineOverview(ArrangementComponent& arrangement, const Rect& size, bool ownTimeLine = false);
    ~DAWTimeLineOverview() override;

    ArrangementFollower& getFollower() const { return *follower; }
    void onScrollBegin() override { follower->scrubbing(true); }
    void onScrollEnd() override { follower->scrubbing(false); }

protected:
    // show: the model holds the show's sections and chords.
    DAWTimeLineOverview(ArrangementComponent& arrangement, const Rect& size, bool ownTimeLine, bool show);

private:
    AutoPtr<ArrangementFollower> follower;
};

// The arranger overview drawing the show's strip: the whole view is the arranger row, the
// sections (with their playback modes) in its upper half over the chords; no ruler, loop bar
// or markers.
class DAWShowTimeLineOverview : public DAWTimeLineOverview {
public:
    DECLARE_CLASS_ABSTRACT(DAWShowTimeLineOverview, DAWTimeLineOverview)

    DAWShowTimeLineOverview(ArrangementComponent& arrangement, const Rect& size, bool ownTimeLine = false);
    ~DAWShowTimeLineOverview() override;

    void drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) override;
    void drawTimeArea(IGraphicsPort&, const Rect&, const Rect&) override {}
    void getAreas(Rect& arrangerArea, Rect& timeArea) const override;
    int32 sectionAt(const Point& where) const override;
};

}  // namespace Tessaly
