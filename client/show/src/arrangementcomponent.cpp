#include "tessaly/show/arrangementcomponent.h"

#include "quorix/object/message.h"

namespace Tessaly {

// No create function: an arrangement needs its transport.
DEFINE_CLASS_RECORD(ArrangementComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(ArrangementComponent)

ArrangementComponent::ArrangementComponent(Component* transport)
    : Component(String::fromASCII(kName)),
      timeModel(adopt(new ArrangementTimeModel(transport))),
      dataModel(adopt(new DAWDataModel)) {}

ArrangementComponent::ArrangementComponent(const ArrangementComponent& other)
    : Component(other), timeModel(other.timeModel), dataModel(adopt(new DAWDataModel(*other.dataModel))) {}

bool ArrangementComponent::checkCommandCategory(const CommandMsg& message) {
    return message.category == CString(kCommandCategory) || Component::checkCommandCategory(message);
}

}  // namespace Tessaly
