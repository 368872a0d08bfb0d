// ArrangementComponent: the song's time line of one host, the DAW client's child "Arrangement"
// made on the host's "transport" component. It owns the time model (song position, loop
// range, locates; the transport's media times share its time context) and the data model (the
// host's time-line lists), and takes the command category "Arranger".
//
// "Locate Arranger Section <n>" asks the host to move the song position to the start of the
// n-th arranger record (counted from 1); a number that names no record (or no number) sends
// nothing. The command counts as handled either way.
#pragma once

#include "quorix/component/component.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "tessaly/show/dawdatamodel.h"
#include "tessaly/show/lyricsregionlist.h"

namespace Tessaly {

class ArrangementComponent : public Component {
public:
    DECLARE_CLASS(ArrangementComponent, Component)

    static constexpr char kName[] = "Arrangement";
    static constexpr char kCommandCategory[] = "Arranger";
    static constexpr char kLocateSection[] = "Locate Arranger Section ";

    explicit ArrangementComponent(Component* transport);
    // The copy shares the time model (and with it the time context) and copies the lists.
    ArrangementComponent(const ArrangementComponent& other);

    ArrangementTimeModel& getTimeModel() const { return *timeModel; }
    DAWDataModel& getDataModel() const { return *dataModel; }
    MediaTimeContext& getTimeContext() const { return *timeModel->getContext(); }
    // The door to the lyrics: the data model's lyrics listener.
    ArrangementTransport& getTransportAdapter() const { return *transportAdapter; }

    // ICommandHandler: "Arranger", then those of Component.
    bool checkCommandCategory(const CommandMsg& message) override;
    // ICommandHandler: "Locate Arranger Section <n>", then those of Component.
    bool interpretCommand(const CommandMsg& message) override;

private:
    AutoPtr<ArrangementTimeModel> timeModel;
    AutoPtr<DAWDataModel> dataModel;
    AutoPtr<ArrangementTransport> transportAdapter;
};

}  // namespace Tessaly
