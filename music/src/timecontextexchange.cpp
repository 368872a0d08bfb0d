// The time context's storage (load, save) and the host's compact form (import, export).
#include "quorix/music/envelope.h"
#include "quorix/music/mediatimecontext.h"

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/archive.h"
#include "quorix/storage/runtime.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

namespace Quorix {

namespace {

// Storage and the compact form use the same names for different things: save puts whole map
// objects under them, while export puts queues of small elements under the first two.
constexpr char kTempoMap[] = "tempoMap";
constexpr char kTimeSignatureMap[] = "timeSignatureMap";
constexpr char kKeySignatureMap[] = "keySignatureMap";
constexpr char kTimeZoneMap[] = "timeZoneMap";

// Takes the attribute lists queued under name, in order, until the queue ends or holds
// something else; hands at most limit of them to handle.
void takeElements(Attributes& in, const CString& name, int32 limit, const std::function<void(const Attributes&)>& handle) {
    int32 taken = 0;
    Variant value;
    while (in.unqueueAttribute(name, value)) {
        // An object comes out with the queue's reference, which is ours now.
        AutoPtr<IUnknown> held = value.isObject() && !value.isShared() ? adopt(value.objectValue()) : nullptr;
        const auto* element = value.isObject() ? nativeCast<Attributes>(value.objectValue()) : nullptr;
        if (!element)
            break;
        // Elements past the limit still leave the queue but are not handled, so the loop ends at
        // the queue's end or at the first foreign value, not at the limit. That foreign value has
        // been taken off the queue by then.
        if (taken < limit) {
            taken++;
            handle(*element);
        }
        // Clear the variant while held still keeps the object alive; held lets go of it at the end
        // of the pass.
        value.clear();
    }
}

// The integer of a compact element: 0 when missing or no finite number.
int32 elementInteger(const TimeValueReader& reader, const char* name) {
    int32 value = 0;
    reader.getInteger(name, value);
    return value;
}

// A position from a host at or beyond the furthest a song shows (not-a-number is no position:
// the maps refuse it themselves).
bool isBeyondSong(double quarters) {
    return quarters >= MediaTimeContext::kMaxImportedQuarters;
}

}  // namespace

const AllowedClasses& MediaTimeContext::getAllowedClasses() {
    // The set is built on the first call and shared by later ones. C++ runs the initializer of a
    // local static once, even when threads meet here.
    static const AllowedClasses classes = [] {
        AllowedClasses allowed;
        for (const MetaClass* record :
             {&MediaTimeContext::metaClass, &TempoMap::metaClass, &TempoSegmentData::metaClass,
              &TimeSignatureMap::metaClass, &TimeSignatureMapSegment::metaClass, &KeySignatureMap::metaClass,
              &TimeZoneMap::metaClass, &TimeZone::metaClass, &EnvelopePoint::metaClass})
            allowed.addBaseClass(record);
        return allowed;
    }();
    return classes;
}

void MediaTimeContext::readAttributes(const Attributes& in) {
    const TimeValueReader reader(in);
    double rate = 0.0;
    // A missing, zero, negative or not-a-number rate becomes 44100. This must be settled before
    // the nominal rate, which falls back on it.
    record->sampleRate = reader.getNumber("sampleRate", rate) && rate > 0.0 ? rate : 44100.0;
    double nominal = 0.0;
    record->nominalSampleRate = reader.getNumber("nominalSampleRate", nominal) && nominal > 0.0 ? nominal : record->sampleRate;
    int64 type = 0;
    // The range is checked on the 64-bit value, before it is narrowed: 4294967296 is refused here
    // instead of turning into type 0 by truncation. Types outside the range become 0.
    record->frameType = reader.getInteger("frameType", type) && type >= 0 && type < kFrameTypeCount ? FrameType(type) : 0;
    double frame = 0.0;
    double time = 0.0;
    const bool hasFrame = reader.getNumber("frameOffset", frame);
    const bool hasTime = reader.getNumber("timeOffset", time);
    // A time offset that comes alone is taken as the frame offset: timeOffset 5 without
    // frameOffset gives a frame offset of 5 and a time offset of 0. writeAttributes sets both, so
    // its own output keeps them apart.
    if (hasTime && !hasFrame) {
        record->frameOffset = time;
        record->timeOffset = 0.0;
    } else {
        record->frameOffset = hasFrame ? frame : 0.0;
        record->timeOffset = hasTime ? time : 0.0;
    }
    // Cleared first, so that input without a bar offset does not leave the previous one in force.
    record->barOffset = 0;
    reader.getInteger("barOffset", record->barOffset);
}

void MediaTimeContext::writeAttributes(Attributes& out) const {
    out.setFloat("sampleRate", record->sampleRate);
    // The nominal rate is left out when it equals the sample rate, since readAttributes then falls
    // back on the sample rate and gets the same value.
    if (record->nominalSampleRate != record->sampleRate)
        out.setFloat("nominalSampleRate", record->nominalSampleRate);
    out.setInt("frameType", record->frameType);
    out.setFloat("frameOffset", record->frameOffset);
    out.setFloat("timeOffset", record->timeOffset);
    out.setInt("barOffset", record->barOffset);
}

//------------------------------------------------------------------------------------------
// Storage
//------------------------------------------------------------------------------------------

bool MediaTimeContext::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    writeAttributes(a);
    a.setObject(kTempoMap, record->tempoMap.get(), IAttributeList::kShare);
    a.setObject(kTimeSignatureMap, record->signatureMap.get(), IAttributeList::kShare);
    a.setObject(kKeySignatureMap, record->keyMap.get(), IAttributeList::kShare);
    a.setObject(kTimeZoneMap, record->zoneMap.get(), IAttributeList::kShare);
    return true;
}

bool MediaTimeContext::load(const Storage& storage) {
    const Attributes& a = *storage.getAttributes();
    readAttributes(a);
    // A map that is not stored, or is of another class, leaves the present one in place. This
    // holds for all four maps, so loading into a used context can mix stored and kept maps.
    if (auto* map = nativeCast<TempoMap>(a.getObject(kTempoMap)))
        record->tempoMap = share(map);
    // Kept past its own block because it decides below whether the anchors are set again, which
    // has to wait until the zone map has been read.
    auto* signatures = nativeCast<TimeSignatureMap>(a.getObject(kTimeSignatureMap));
    if (signatures)
        record->signatureMap = share(signatures);
    if (auto* map = nativeCast<KeySignatureMap>(a.getObject(kKeySignatureMap)))
        record->keyMap = share(map);
    if (auto* zones = nativeCast<TimeZoneMap>(a.getObject(kTimeZoneMap)))
        record->zoneMap = share(zones);
    // The anchors follow the zone map in force, the loaded one or the one kept: a stored
    // anchor without a stored zone map would otherwise hold on this load and be gone on the
    // next, which reads the zone map that the save writes.
    if (signatures)
        anchorToTimeZones();
    // A tempo map with an envelope takes its nodes from it, with the zones loaded.
    record->tempoMap->alignEnvelopeToTimeZones(this);
    // This comes after the alignment, so that the tempo nodes are made from the aligned points and
    // not from their old positions.
    record->tempoMap->rebuildFromEnvelope(this);
    return true;
}

void MediaTimeContext::anchorToTimeZones() {
    TimeSignatureMap& map = *record->signatureMap;
    map.beginEdit();
    // Counting starts at 1 here and in the loop below: the first segment is neither anchored nor
    // removed, so the map keeps at least that one.
    for (int32 i = 1; i < map.countWorkingSegments(); i++) {
        const double seconds = quartersToSeconds(map.getWorkingSegment(i).start);
        const TimeZone* zone = record->zoneMap->findZone(seconds);
        // The comparison is exact. At a steady 120 quarters a minute, a segment at quarter 7200
        // lies at 3600 seconds and is anchored if a zone starts right there; one at quarter 7204
        // lies at 3602 seconds, inside that zone, and loses any anchor it had.
        map.setAnchor(i, zone && zone->start == seconds);
    }
    // Nothing after the end of the last zone.
    const int32 zoneCount = record->zoneMap->countZones();
    // Without zones there is no end to respect, and DBL_MAX keeps every segment. Otherwise a
    // segment that starts exactly at the end of the last zone still stays.
    const double limit = zoneCount > 0 ? record->tempoMap->secondsToQuarters(record->zoneMap->getZone(zoneCount - 1).end) : DBL_MAX;
    for (int32 i = 1; i < map.countWorkingSegments(); i++)
        if (map.getWorkingSegment(i).start > limit) {
            // The segments are in order, so the first one past the limit takes all later ones with
            // it and the search can stop.
            map.removeFrom(i);
            break;
        }
    map.update();
    map.endEdit();
}

//------------------------------------------------------------------------------------------
// The host's compact form
//------------------------------------------------------------------------------------------

bool MediaTimeContext::exportTimeContext(Attributes& out, const MediaTime* within) const {
    writeAttributes(out);
    // Without a time to look around, or when no zone is found for it, the window stays open and
    // the positions go out unshifted.
    double windowStart = 0.0;
    double windowEnd = DBL_MAX;
    double shift = 0.0;
    if (within)
        if (const TimeZone* zone = record->zoneMap->findZone(within->getSeconds())) {
            windowStart = convert(zone->start, TimeFormats::kSeconds, TimeFormats::kMusical);
            windowEnd = convert(zone->start + kTimeZoneWindow, TimeFormats::kSeconds, TimeFormats::kMusical);
            // Positions count from the start of the zone. If the zone starts at quarter 7200, the
            // shift is -7200 and a tempo at quarter 7204 goes out as 4.
            shift = -windowStart;
        }

    // The queue is put in place before the loop, so the host finds the name even when no segment
    // falls inside the window. The same goes for the time signatures below.
    out.setObject(kTempoMap, new AttributeQueue, IAttributeList::kTakeOver);
    TempoSegmentInfo tempo;
    for (int32 i = 0; getTempoSegment(tempo, i); i++) {
        if (tempo.start < windowStart)
            continue;
        // The window includes its start and excludes its end. Stopping here relies on the segments
        // coming in ascending order.
        if (tempo.start >= windowEnd)
            break;
        auto element = adopt(new Attributes);
        element->setFloat("ppq", tempo.start + shift);
        element->setFloat("tempo", tempo.tempo);
        // detach gives our reference to the queue, which takes it over; element is empty
        // afterwards.
        out.queueObject(kTempoMap, element.detach(), IAttributeList::kTakeOver);
    }

    out.setObject(kTimeSignatureMap, new AttributeQueue, IAttributeList::kTakeOver);
    TimeSignature signature;
    double start = 0.0;
    for (int32 i = 0; getTimeSignatureSegment(signature, start, i); i++) {
        if (start < windowStart)
            continue;
        if (start >= windowEnd)
            break;
        auto element = adopt(new Attributes);
        element->setFloat("ppq", start + shift);
        element->setInt("num", signature.numerator);
        element->setInt("denom", signature.denominator);
        out.queueObject(kTimeSignatureMap, element.detach(), IAttributeList::kTakeOver);
    }
    return true;
}

bool MediaTimeContext::importTimeContext(Attributes& in) {
    // Only the plain values and the tempo and time signature maps are replaced; key signatures and
    // time zones stay as they are. The two queues in the input are used up by the reading.
    readAttributes(in);

    // The scope keeps the tempo edit open until the function returns, which is after the time
    // signature edit has ended below.
    TempoMap::EditScope tempoEdit(*record->tempoMap);
    record->tempoMap->reset();
    std::vector<TempoMap::TempoChange> changes;
    takeElements(in, kTempoMap, kMaxMapEntries, [&](const Attributes& element) {
        const TimeValueReader reader(element);
        // A missing position or tempo is read as 0 and passed on; what becomes of such an entry is
        // decided in setTempos.
        changes.push_back({reader.getElementNumber("ppq", 0.0), reader.getElementNumber("tempo", 0.0)});
    });
    // Entries beyond the song go before the map is built, and their number is kept for the
    // warning, which covers both maps at once.
    const size_t cutTempos = std::erase_if(changes, [](const TempoMap::TempoChange& c) { return isBeyondSong(c.position); });
    record->tempoMap->setTempos(std::move(changes));

    TimeSignatureMap& signatures = *record->signatureMap;
    signatures.beginEdit();
    signatures.reset();
    std::vector<TimeSignatureMap::SignatureChange> signatureChanges;
    takeElements(in, kTimeSignatureMap, kMaxMapEntries, [&](const Attributes& element) {
        const TimeValueReader reader(element);
        signatureChanges.push_back(
            {reader.getElementNumber("ppq", 0.0), elementInteger(reader, "num"), elementInteger(reader, "denom")});
    });
    const size_t cutSignatures = std::erase_if(
        signatureChanges, [](const TimeSignatureMap::SignatureChange& c) { return isBeyondSong(c.position); });
    if (cutTempos > 0 || cutSignatures > 0)
        reportWarning("The host's time context was cut: %zu tempo and %zu time signature entries lie beyond %.0f quarter notes\n",
                      cutTempos, cutSignatures, kMaxImportedQuarters);
    // The number of changes made can be lower than the number given, because the work spent on
    // them is limited by kImportWork.
    const size_t made = signatures.setTimeSignatures(signatureChanges, kImportWork);
    // A change inside a bar moves the segments after it: none stays beyond the song.
    for (int32 i = 1; i < signatures.countWorkingSegments(); i++)
        if (isBeyondSong(signatures.getWorkingSegment(i).start)) {
            signatures.removeFrom(i);
            signatures.update();
            break;
        }
    // The list has already lost the entries beyond the song, so this warning does not count them a
    // second time.
    if (made < signatureChanges.size())
        reportWarning("The host's time signatures were cut after %zu of %zu: their order costs more than the import allows\n",
                      made, signatureChanges.size());
    // The edit ends after the last cut, so that building the map and trimming it belong to one
    // edit.
    signatures.endEdit();
    return true;
}

}  // namespace Quorix
