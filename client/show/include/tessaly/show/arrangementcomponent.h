// ArrangementComponent: the song's time line of one host, the DAW client's child "Arrangement"
// made on the host's "transport" component. It owns the time model (song position, loop
// range, locates; the transport's media times share its time context) and the data model (the
// host's time-line lists), and takes the command category "Arranger".
#pragma once

#include "quorix/component/component.h"
#include "tessaly/show/arrangementtimemodel.h"
#include "tessaly/show/dawdatamodel.h"

namespace Tessaly {

class ArrangementComponent : public Component {
public:
    DECLARE_CLASS(ArrangementComponent, Component)

    static constexpr char kName[] = "Arrangement";
    static constexpr char kCommandCategory[] = "Arranger";

    explicit ArrangementComponent(Component* transport);
    // The copy shares the time model (and with it the time context) and copies the lists.
    ArrangementComponent(const ArrangementComponent& other);

    ArrangementTimeModel& getTimeModel() const { return *timeModel; }
    DAWDataModel& getDataModel() const { return *dataModel; }
    MediaTimeContext& getTimeContext() const { return *timeModel->getContext(); }

    // ICommandHandler: "Arranger", then those of Component.
    bool checkCommandCategory(const CommandMsg& message) override;

private:
    AutoPtr<ArrangementTimeModel> timeModel;
    AutoPtr<DAWDataModel> dataModel;
};

}  // namespace Tessaly
