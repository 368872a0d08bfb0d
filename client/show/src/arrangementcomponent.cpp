#include "tessaly/show/arrangementcomponent.h"

#include <charconv>
#include <cstring>

#include "quorix/object/message.h"

namespace Tessaly {

// No create function: an arrangement needs its transport.
DEFINE_CLASS_RECORD(ArrangementComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(ArrangementComponent)

ArrangementComponent::ArrangementComponent(Component* transport)
    : Component(String::fromASCII(kName)),
      timeModel(adopt(new ArrangementTimeModel(transport))),
      dataModel(adopt(new DAWDataModel)),
      transportAdapter(adopt(new ArrangementTransport(timeModel->getContext()))) {
    dataModel->setLyricsListener(transportAdapter.get());
}

ArrangementComponent::ArrangementComponent(const ArrangementComponent& other)
    : Component(other),
      timeModel(other.timeModel),
      dataModel(adopt(new DAWDataModel(*other.dataModel))),
      transportAdapter(other.transportAdapter) {}

bool ArrangementComponent::checkCommandCategory(const CommandMsg& message) {
    return message.category == CString(kCommandCategory) || Component::checkCommandCategory(message);
}

bool ArrangementComponent::interpretCommand(const CommandMsg& message) {
    const char* name = message.name.str();
    const std::size_t prefix = std::strlen(kLocateSection);
    if (!name || std::strncmp(name, kLocateSection, prefix) != 0)
        return Component::interpretCommand(message);
    if (message.isCheckOnly())
        return true;
    const char* digits = name + prefix;
    int64 number = 0;
    const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), number);
    if (error != std::errc() || *end != '\0')
        number = 0;
    const DataItemVector& sections = dataModel->getArranger();
    if (number >= 1 && number <= sections.getCount())
        timeModel->locate(MediaTime(timeModel->getContext(), TimeFormats::kSeconds, sections.at(int32(number - 1)).start));
    return true;
}

}  // namespace Tessaly
