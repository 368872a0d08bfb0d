/*
 * Ties an arrangement's time model, data model, time line and snapper together as one component
 * and gives the transport adapter access to the two models. Initialization takes the stored
 * parameters and zoom from the user settings, and termination writes them back. A change of the
 * time format parameter is passed on to the ruler and the snapper. Locate commands carry a section
 * number that is looked up in the data model's arranger list, and the section's start is handed to
 * the time model.
 */
#include "tessaly/show/arrangementcomponent.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "quorix/object/attributequeue.h"
#include "quorix/object/message.h"
#include "quorix/storage/settings.h"
#include "tessaly/show/arrangementoverview.h"
#include "tessaly/views/timeline/timeruler.h"

namespace Tessaly {

// No create function: an arrangement needs its transport.
DEFINE_CLASS_RECORD(ArrangementComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(ArrangementComponent)

ArrangementComponent::ArrangementComponent(Component* transport)
    : Component(String::fromASCII(kName)),
      timeModel(adopt(new ArrangementTimeModel(transport))),
      dataModel(adopt(new DAWDataModel)),
      transportAdapter(adopt(new ArrangementTransport(*timeModel, *dataModel))),
      timeLine(adopt(new TimeLine(timeModel->getContext(), kTimeLineLength, kTimeLineZoom))),
      snapper(adopt(new TimeSnapper)) {
    dataModel->setLyricsListener(transportAdapter.get());
    timeFormat = parameters.addInteger(0, 1, CString("timeFormat"), kTimeFormatTag);
    if (timeFormat)
        timeFormat->setFlag(ParamFlags::kStorable, true);
}

// A copy shares the time model, time line and snapper with its source, so a zoom or format change
// through one shows in both. The data model is duplicated, and the adapter is built anew to read
// that duplicate. Members initialize in declaration order, so both models must be declared before
// the adapter.
ArrangementComponent::ArrangementComponent(const ArrangementComponent& other)
    : Component(other),
      timeModel(other.timeModel),
      dataModel(adopt(new DAWDataModel(*other.dataModel))),
      transportAdapter(adopt(new ArrangementTransport(*timeModel, *dataModel))),
      timeLine(other.timeLine),
      snapper(other.snapper),
      timeFormat(parameters.getParameterByTag(kTimeFormatTag)) {
    dataModel->setLyricsListener(transportAdapter.get());
}

ArrangementComponent::~ArrangementComponent() {
    // The adapter may be held beyond the lists it reads.
    transportAdapter->detach();
}

// Zero means seconds, any other value musical time.
TimeFormat ArrangementComponent::getTimeFormat() const {
    Variant value;
    if (timeFormat)
        timeFormat->getValue(value);
    return value.asLargeInt() != 0 ? TimeFormats::kMusical : TimeFormats::kSeconds;
}

tresult ArrangementComponent::initialize(IUnknown* context) {
    const String section = String::fromASCII(kSettingsSection);
    parameters.restoreSettings(section);
    double zoom = kDefaultZoom;
    if (Attributes* settings = Settings::getUserSettings().getAttributes(section)) {
        Variant stored;
        // A stored zoom that is no positive number (a damaged file) keeps the default.
        if (settings->getAttribute(stored, CString(kZoomSetting)) && (stored.isInt() || stored.isFloat()) &&
            std::isfinite(stored.asDouble()) && stored.asDouble() > 0.0)
            zoom = stored.asDouble();
    }
    // Set even when nothing was stored, so the time line then gets the default zoom.
    timeLine->setZoom(zoom);
    return Component::initialize(context);
}

void ArrangementComponent::storeSettings() {
    Attributes* settings = Settings::getUserSettings().getAttributes(String::fromASCII(kSettingsSection));
    if (!settings)
        return;
    // The parameters are gathered in a fresh attribute set that goes in as one object under
    // "params"; the zoom is kept beside it as a plain number.
    if (parameters.countParameters() > 0) {
        auto stored = adopt(new PersistentAttributes);
        parameters.storeParameters(*stored);
        settings->setObject(CString("params"), stored->asUnknown(), Attributes::kShare);
    }
    settings->setFloat(CString(kZoomSetting), timeLine->getZoom());
}

tresult ArrangementComponent::terminate() {
    // Must run before the base class terminates, while parameters and time line are still in use.
    storeSettings();
    return Component::terminate();
}

bool ArrangementComponent::paramChanged(IParameter* parameter) {
    if (parameter && parameter->getTag() == kTimeFormatTag) {
        const TimeFormat format = getTimeFormat();
        TimeRuler& ruler = timeLine->getRuler();
        if (ruler.getFormat() != format)
            ruler.setFormat(format);
        snapper->setTimeFormat(format);
    }
    return true;
}

IView* ArrangementComponent::createView(const CString& name, const Variant& data, const Rect& bounds) {
    const bool own = data.isInt() && data.asLargeInt() == kOwnTimeLine;
    if (name == CString(kTimeLineOverview))
        return (new DAWTimeLineOverview(*this, bounds, own))->takeView().detach();
    if (name == CString(kShowTimeLineOverview))
        return (new DAWShowTimeLineOverview(*this, bounds, own))->takeView().detach();
    return nullptr;
}

bool ArrangementComponent::checkCommandCategory(const CommandMsg& message) {
    return message.category == CString(kCommandCategory) || Component::checkCommandCategory(message);
}

// Any name starting with the locate prefix is handled here and reported as handled, even if the
// number is unusable; other names go to the base class.
bool ArrangementComponent::interpretCommand(const CommandMsg& message) {
    const char* name = message.name.str();
    const std::size_t prefix = std::strlen(kLocateSection);
    if (!name || std::strncmp(name, kLocateSection, prefix) != 0)
        return Component::interpretCommand(message);
    // A check only asks whether the command is available, so the position must not move.
    if (message.isCheckOnly())
        return true;
    const char* digits = name + prefix;
    int64 number = 0;
    const auto [end, error] = std::from_chars(digits, digits + std::strlen(digits), number);
    // The whole rest of the name must be a number: "3" gives 3, while "3x", an empty rest or an
    // overflowing value gives 0, which locateSection refuses.
    if (error != std::errc() || *end != '\0')
        number = 0;
    locateSection(number);
    return true;
}

// Numbers count from 1: 3 locates to the start of the entry at index 2. The range check comes
// before the narrowing to int32.
bool ArrangementComponent::locateSection(int64 number) {
    const DataItemVector& sections = dataModel->getArranger();
    if (number < 1 || number > sections.getCount())
        return false;
    timeModel->locate(MediaTime(timeModel->getContext(), TimeFormats::kSeconds, sections.at(int32(number - 1)).start));
    return true;
}

}  // namespace Tessaly
