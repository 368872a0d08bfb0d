// ArrangementComponent: the song's time line of one host, the DAW client's child "Arrangement"
// made on the host's "transport" component. It owns the time model (song position, loop
// range, locates; the transport's media times share its time context) and the data model (the
// host's time-line lists), and takes the command category "Arranger".
//
// The time line and the snapper are those of the arrangement's views ("TimeLineOverview" and
// "ShowTimeLineOverview", made by createView). "timeFormat" (tag 100, storable) chooses what the
// time line's ruler and the snapper show: 0 seconds, 1 musical bars; it and the time line's
// zoom are kept in the user settings' section "Arrangement" ("params", "timeLineZoomFactor"),
// read at initialize and written at terminate.
//
// "Locate Arranger Section <n>" asks the host to move the song position to the start of the
// n-th arranger record (counted from 1); a number that names no record (or no number) sends
// nothing. The command counts as handled either way.
#pragma once

#include "quorix/component/component.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "tessaly/show/dawdatamodel.h"
#include "tessaly/show/lyricsregionlist.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timesnapper.h"

namespace Tessaly {

class ArrangementComponent : public Component {
public:
    DECLARE_CLASS(ArrangementComponent, Component)

    static constexpr char kName[] = "Arrangement";
    static constexpr char kCommandCategory[] = "Arranger";
    static constexpr char kLocateSection[] = "Locate Arranger Section ";
    static constexpr char kSettingsSection[] = "Arrangement";
    static constexpr char kZoomSetting[] = "timeLineZoomFactor";
    static constexpr double kDefaultZoom = 0.02;
    // The time line's range (seconds) and its zoom (seconds a pixel) until initialize sets it.
    static constexpr double kTimeLineLength = 300.0;
    static constexpr double kTimeLineZoom = 300.0 / 1024.0;
    static constexpr int32 kTimeFormatTag = 100;
    static constexpr char kTimeLineOverview[] = "TimeLineOverview";
    static constexpr char kShowTimeLineOverview[] = "ShowTimeLineOverview";
    // createView's data for an overview with a time line of its own, for a strip that fits
    // the song to its width without changing the arrangement's zoom.
    static constexpr int32 kOwnTimeLine = 1;

    explicit ArrangementComponent(Component* transport);
    // The copy shares the time model (and with it the time context), the time line and the
    // snapper, and copies the lists (with an adapter of its own on them).
    ArrangementComponent(const ArrangementComponent& other);
    ~ArrangementComponent() override;

    ArrangementTimeModel& getTimeModel() const { return *timeModel; }
    DAWDataModel& getDataModel() const { return *dataModel; }
    MediaTimeContext& getTimeContext() const { return *timeModel->getContext(); }
    // The views' door to lyrics, position, loop and set list: the data model's lyrics listener.
    ArrangementTransport& getTransportAdapter() const { return *transportAdapter; }

    TimeLine& getTimeLine() const { return *timeLine; }
    TimeSnapper& getSnapper() const { return *snapper; }
    // The format "timeFormat" chooses: seconds (0) or musical (2).
    TimeFormat getTimeFormat() const;

    // Locates the start of the arranger's section number (from 1); false when there is none.
    bool locateSection(int64 number);

    // Writes "timeFormat" and the time line's zoom into the user settings now (terminate does).
    void storeSettings();

    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool paramChanged(IParameter* parameter) override;
    // "TimeLineOverview" (the song's sections, markers and position) and "ShowTimeLineOverview"
    // (the show's sections and chords), each owned by the view returned; null for other names.
    // With the data kOwnTimeLine the view draws on a time line of its own (same time context).
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;

    // ICommandHandler: "Arranger", then those of Component.
    bool checkCommandCategory(const CommandMsg& message) override;
    // ICommandHandler: "Locate Arranger Section <n>", then those of Component.
    bool interpretCommand(const CommandMsg& message) override;

private:
    AutoPtr<ArrangementTimeModel> timeModel;
    AutoPtr<DAWDataModel> dataModel;
    AutoPtr<ArrangementTransport> transportAdapter;
    AutoPtr<TimeLine> timeLine;
    AutoPtr<TimeSnapper> snapper;
    IParameter* timeFormat = nullptr;  // of the parameter list
};

}  // namespace Tessaly
