/*
 * Turns the song position into times relative to the current set list item and section. initialize
 * finds the position in a transport component elsewhere in the object tree, observes it and
 * creates the time parameters. From then on notify drives the work: a new position or index
 * recomputes the times, and an index change is also signalled with its value. Parts of the set
 * list can be reached as named children too. The observer must be removed before songPosition is
 * dropped, which releaseSongPosition does; only the position's own destruction skips it.
 */
#include "tessaly/show/showtransport.h"

#include "quorix/music/mediatimeparams.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "tessaly/show/showdocument.h"

namespace Tessaly {

namespace {

// Relative to this component: two levels up, then the child "transport".
constexpr char kSongTransportPath[] = "../../transport";
constexpr char kSongPositionName[] = "primaryMediaTime";
constexpr char kCurrentSetListItem[] = "CurrentSetListItem";
constexpr char kNextSetListItem[] = "NextSetListItem";
constexpr char kSectionListChild[] = "SectionList";

// Falls back to -1 rather than 0, because 0 is a valid index: a missing parameter or a value that
// is no number must not look like the first item.
int32 transportParamInt(IParameter* parameter) {
    if (!parameter)
        return -1;
    Variant value;
    parameter->getValue(value);
    if (value.isInt())
        return int32(value.intValue());
    if (value.isFloat())
        return int32(value.floatValue());
    return -1;
}

}  // namespace

DEFINE_CLASS(DAWShowTransport, RemoteComponent)

DAWShowTransport::DAWShowTransport() = default;

DAWShowTransport::DAWShowTransport(const DAWShowTransport& other) : RemoteComponent(other) {}

DAWShowTransport::~DAWShowTransport() {
    // The position can outlive this object and would otherwise keep an observer that no longer
    // exists.
    releaseSongPosition();
}

int32 DAWShowTransport::indexAt(int32 tag) const {
    return transportParamInt(const_cast<ParamContainer&>(parameters).getParameterByTag(tag));
}

int32 DAWShowTransport::getCurrentItemIndex() const {
    return indexAt(kCurrentItemTag);
}

int32 DAWShowTransport::getCurrentSectionIndex() const {
    return indexAt(kCurrentSectionTag);
}

int32 DAWShowTransport::getTargetSectionIndex() const {
    return indexAt(kTargetSectionTag);
}

double DAWShowTransport::getSongSeconds() const {
    // Without a position, or with a value that is no number, the time is 0.
    if (!songPosition)
        return 0.;
    Variant value;
    songPosition->getValue(value);
    return value.isFloat() ? value.floatValue() : value.isInt() ? double(value.intValue()) : 0.;
}

void DAWShowTransport::releaseSongPosition() {
    // Calling this again does nothing, since the pointer is null after the first call; terminate
    // followed by the destructor removes the observer once.
    if (songPosition)
        songPosition->removeObserver(asObserver());
    songPosition = nullptr;
}

tresult DAWShowTransport::initialize(IUnknown* context) {
    // A repeated initialize first drops the earlier position, so this object is not left observing
    // it.
    releaseSongPosition();
    auto* transport = dynamic_cast<Component*>(nativeObjectCast(lookupChild(String::fromASCII(kSongTransportPath))));
    if (transport)
        songPosition = nativeCast<MediaTimeParam>(transport->findParameter(kSongPositionName));
    MediaTimeContext* timeContext = nullptr;
    if (songPosition) {
        songPosition->addObserver(asObserver());
        timeContext = songPosition->getContext();
    }
    // "totalTime" marks whether the time parameters were added before; if so, only its alias is
    // pointed at the position found now. They are created even when no transport was found, with a
    // null time context.
    if (!parameters.findParameter("totalTime")) {
        if (IAliasParam* alias = parameters.addAlias("totalTime", 0))
            alias->setOriginal(songPosition);
        auto item = adopt(new MediaTimeParam("itemTime", timeContext));
        auto remaining = adopt(new MediaTimeLengthParam("remainingTime", item.get()));
        auto section = adopt(new MediaTimeParam("sectionTime", timeContext));
        // The raw pointers must be taken before the moves below, which empty the local owners. The
        // container owns the parameters from then on.
        itemTime = item.get();
        remainingTime = remaining.get();
        sectionTime = section.get();
        parameters.add(std::move(item), 0);
        parameters.add(std::move(remaining), 0);
        parameters.add(std::move(section), 0);
    } else if (auto alias = queryInterfacePtr<IAliasParam>(parameters.findParameter("totalTime"))) {
        alias->setOriginal(songPosition);
    }
    for (int32 tag : {kCurrentItemTag, kCurrentSectionTag, kTargetSectionTag})
        if (IParameter* index = parameters.getParameterByTag(tag))
            index->setFlag(ParamFlags::kObservedByController, true);
    return RemoteComponent::initialize(context);
}

tresult DAWShowTransport::terminate() {
    releaseSongPosition();
    // Clears the alias as well, which would otherwise still refer to the position just released.
    if (auto alias = queryInterfacePtr<IAliasParam>(parameters.findParameter("totalTime")))
        alias->setOriginal(nullptr);
    return RemoteComponent::terminate();
}

void DAWShowTransport::updateTimes(double position) {
    // Starting every bound at position makes all lengths and times 0 when there is no set list,
    // item or section. For an item from 60 to 180 and a section from 70 to 90, position 75 gives
    // item time 15 of 120, remaining time 105 and section time 5 of 20.
    double itemStart = position, itemEnd = position, sectionStart = position, sectionEnd = position;
    if (setList) {
        if (DAWSetListItemComponent* item = setList->getItem(getCurrentItemIndex())) {
            itemStart = item->start;
            itemEnd = item->end;
        }
        if (DAWSection* section = setList->getSectionList().getSection(getCurrentSectionIndex())) {
            sectionStart = section->start;
            sectionEnd = section->end;
        }
    }
    // The position is observed before initialize creates the time parameters, so a message could
    // arrive while there is nothing to update.
    if (!itemTime)
        return;
    // The maximum goes first, so that the new value meets the new item's length and not the
    // previous one's. The value is not clamped here: a position before the start gives a negative
    // time.
    itemTime->setMax(Variant(itemEnd - itemStart));
    itemTime->setValue(Variant(position - itemStart), false);
    if (remainingTime) {
        remainingTime->setMax(Variant(itemEnd - itemStart));
        remainingTime->setValue(Variant(itemEnd - position), false);
    }
    if (sectionTime) {
        sectionTime->setMax(Variant(sectionEnd - sectionStart));
        sectionTime->setValue(Variant(position - sectionStart), false);
    }
}

void DAWShowTransport::notify(ISubject* subject, const IMessage& message) {
    if (songPosition && subject == static_cast<ISubject*>(songPosition)) {
        // The position is going away by itself, so the pointer is just cleared, with no call back
        // into it.
        if (isMessageID(message, Signals::kDestroyed))
            songPosition = nullptr;
        else if (isMessageID(message, Signals::kChanged))
            updateTimes(getSongSeconds());
        return;
    }
    if (isMessageID(message, Signals::kChanged)) {
        for (int32 tag : {kCurrentItemTag, kCurrentSectionTag, kTargetSectionTag}) {
            IParameter* index = parameters.getParameterByTag(tag);
            if (!index || subject != queryBorrowed<ISubject>(index).get())
                continue;
            // Carries -1 when the index has no usable number, so receivers must expect that as
            // "none".
            const Variant value(transportParamInt(index));
            if (tag == kCurrentItemTag) {
                signal(Message(ShowSignals::kCurrentItemChanged, value));
                // Only the current item also announces a property change; the section and the jump
                // target send just their own signal.
                signal(Message(Signals::kPropertyChanged));
            } else if (tag == kCurrentSectionTag) {
                signal(Message(ShowSignals::kCurrentSectionChanged, value));
            } else {
                signal(Message(ShowSignals::kJumpTargetChanged, value));
            }
            // The times depend on the item and section bounds, so a new index changes them even
            // while the position stands still.
            if (songPosition)
                updateTimes(getSongSeconds());
            return;
        }
    }
    RemoteComponent::notify(subject, message);
}

IObjectNode* DAWShowTransport::findChild(const String& name) const {
    // The three names below are answered here even when the result is null; they do not fall
    // through to the base lookup.
    if (name == String::fromASCII(kCurrentSetListItem)) {
        DAWSetListItemComponent* item = setList ? setList->getItem(getCurrentItemIndex()) : nullptr;
        return item ? item->asObjectNode() : nullptr;
    }
    if (name == String::fromASCII(kNextSetListItem)) {
        const int32 current = getCurrentItemIndex();
        // Without the test for current >= 0, an index of -1 would make item 0 the next one
        // although nothing is current. With current at 2, item 3 is asked for.
        DAWSetListItemComponent* item = setList && current >= 0 ? setList->getItem(current + 1) : nullptr;
        return item ? item->asObjectNode() : nullptr;
    }
    if (name == String::fromASCII(kSectionListChild))
        return setList ? setList->getSectionList().asObjectNode() : nullptr;
    return RemoteComponent::findChild(name);
}

}  // namespace Tessaly
