/*
 * Moves a media time to a nearby bar, beat, quantize line, frame or provider candidate, and offers
 * this to parameters, commands, scripts, storage and a menu. The snap method checks the switch,
 * works out the two grid positions around the time from snapBase, and lets the mode choose; in
 * magnetic mode the enabled providers compete with the grid. The provider list, ordered by
 * addProvider, is shared by snapping, the toggle commands, the menu, load and save. snapBase
 * mirrors the menu parameter and must follow it. A quantize provider reports a new grid by a
 * signal that the snapper observes and passes on.
 */
#include "tessaly/views/timeline/timesnapper.h"

#include <algorithm>
#include <cmath>

#include "quorix/music/mediatimecontext.h"
#include "quorix/music/scripttimes.h"
#include "quorix/object/attributes.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/startup.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"
#include "quorix/storage/configuration.h"
#include "tessaly/views/control/viewaccessor.h"
#include "tessaly/views/timeline/timeline.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(SnapTimeProvider, Object, nullptr, nullptr, false)
DEFINE_CLASS(QuantizeProvider, Object)
DEFINE_CLASS_RECORD(TimeSnapper, Component, nullptr, CLASS_CREATE_FUNCTION(TimeSnapper), false)

namespace {

// Starting distance of the magnetic search in snap, so large that an ordinary first candidate
// beats it when the grid offers none.
constexpr double kFar = 1.7976931348623156e200;

const char* const kSnapperScope = "TimeSnapper";

// Looked up afresh for each snapper: a language chosen later reaches the next one.
String snapperText(const char* text) {
    return LocalizedString(kSnapperScope, text).getText();
}

bool registerSnapperConfiguration() {
    TimeSnapper::registerConfiguration();
    return true;
}

const Initializer snapperConfigurationInit(registerSnapperConfiguration, "TimeSnapper");

ConfigurationValue& autoSnapDistance() {
    static ConfigurationValue* value = new ConfigurationValue("TimeEdit.Snapper", "autoSnapDistance", Variant(25));  // kept until exit
    return *value;
}

ConfigurationValue& magneticDistanceValue() {
    static ConfigurationValue* value = new ConfigurationValue("TimeEdit.Snapper", "magneticDistance", Variant(25));  // kept until exit
    return *value;
}

// A switch that offers no candidate: the snapper reads whether it is on.
class SwitchProvider : public SnapTimeProvider {
public:
    using SnapTimeProvider::SnapTimeProvider;
    bool getSnapTime(MediaTime&, const MediaTime&, ISnapContext*) override { return false; }
};

// Nobody's context.
class NeutralContext : public ISnapContext {
public:
    // Answers no interface and matches nothing, so a provider in the final pass learns nothing
    // about the snapper from it.
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The object lives on the stack in snap, so the counts are constants and releasing it never
    // deletes it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    bool matches(IUnknown*) override { return false; }
};

constexpr MethodDefinition kTimeSnapperMethods[] = {
    {"snapTime", nullptr, nullptr},
    {"snapToBar", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// The comma expression stores the method table in the class record during static initialization;
// the bool exists only to give that assignment a place to run. The names in the table must agree
// with those tested in invokeMethod.
[[maybe_unused]] const bool timeSnapperMethodsAttached = (TimeSnapper::metaClass.methods = kTimeSnapperMethods, true);

// The media time inside a script argument; null for anything else.
MediaTime* boxedTimeOf(const Variant& argument) {
    // The result points into the box, so snapping through it changes the script's own object
    // instead of a copy.
    auto* box = argument.isObject() ? nativeCast<BoxedMediaTime>(argument.objectValue()) : nullptr;
    return box ? &box->time : nullptr;
}

// The mode of a script's word; nearest without one.
int32 scriptMode(const IMessage& message) {
    const Variant& word = message.getArg(1);
    return word.isString() ? TimeSnapper::modeOfWord(word.asString()) : TimeSnapper::kNearest;
}

}  // namespace

//------------------------------------------------------------------------------------------
// SnapTimeProvider
//------------------------------------------------------------------------------------------

SnapTimeProvider::SnapTimeProvider(const CString& name, const String& title, const CString& commandName)
    : name(name), title(title), commandName(commandName) {}

// Positive when the other provider has the higher priority, so a sorted list runs from high to
// low. For the two built-in ones, relative (-100) compared with grid (-90) gives -90 + 100 = 10,
// and grid comes first.
int32 SnapTimeProvider::compare(const Object& other) const {
    const auto* provider = dynamic_cast<const SnapTimeProvider*>(&other);
    return provider ? provider->priority - priority : Object::compare(other);
}

// Builds the key in the caller's buffer, for example "gridSnapper.enabled". The provider name is
// the only thing that tells entries apart, so names must be unique within a snapper and stay the
// same for stored settings to be found.
CString SnapTimeProvider::storageKey(MutableCString& key) const {
    key = name;
    key.append(".enabled");
    return key;
}

bool SnapTimeProvider::load(const Storage& storage) {
    // Reset before the read, so that a state left from earlier use is not the starting value for
    // storage that lacks the key.
    enabled = defaultEnabled;
    MutableCString key;
    storage.getAttributes()->getBool(storageKey(key), enabled);
    return true;
}

bool SnapTimeProvider::save(const Storage& storage) const {
    MutableCString key;
    storage.getAttributes()->setInt(storageKey(key), enabled ? 1 : 0);
    return true;
}

//------------------------------------------------------------------------------------------
// QuantizeProvider
//------------------------------------------------------------------------------------------

void QuantizeProvider::setQuantizeGrid(QuantizeGrid* newGrid) {
    // Setting the same grid again sends no signal. Otherwise the new grid is stored before the
    // signal, so an observer that asks for the grid while handling it gets the new one.
    if (newGrid == grid.get())
        return;
    grid = share(newGrid);
    signal(Message(CString("quantizeChanged"), Variant(int32(1))));
}

//------------------------------------------------------------------------------------------
// TimeSnapper
//------------------------------------------------------------------------------------------

constinit const TimeSnapper::CommandRecord TimeSnapper::commands[] = {
    {"Edit", "Toggle Snap", &TimeSnapper::onToggleSnap, 0, "State"},
    {"Edit", "Snap To Grid", nullptr, 0, nullptr},
    {"Edit", "Snap Relative Grid", nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

void TimeSnapper::registerConfiguration() {
    Registry::setDefaultValue(CString("TimeEdit.Snapper"), CString("autoSnapDistance"), Variant(int32(25)));
    Registry::setDefaultValue(CString("TimeEdit.Snapper"), CString("magneticDistance"), Variant(int32(25)));
    Registry::setDefaultValue(CString("TimeEdit.Snapper"), CString("gridDominance"), Variant(int32(10)));
}

// The magnetic distance is copied once, here, whereas adaptivePeriod reads autoSnapDistance again
// on each call.
TimeSnapper::TimeSnapper() : Component(String::fromASCII("TimeSnapper")), magneticDistance(magneticDistanceValue().getInt()) {
    autoSnapDistance().getInt();  // registers the default
    AutoPtr<SnapTimeProvider> grid = adopt(static_cast<SnapTimeProvider*>(
        new SwitchProvider(CString("gridSnapper"), snapperText("Snap To Grid"), CString("Snap To Grid"))));
    grid->priority = -90;
    grid->defaultEnabled = grid->enabled = true;
    // The raw pointer is taken before the move empties the AutoPtr. The list then owns the
    // provider, and gridProvider is valid only as long as the provider stays in it.
    gridProvider = grid.get();
    addProvider(std::move(grid));
    AutoPtr<SnapTimeProvider> relative = adopt(static_cast<SnapTimeProvider*>(
        new SwitchProvider(CString("relativeSnapper"), snapperText("Relative Grid"), CString("Snap Relative Grid"))));
    relative->priority = -100;
    // Names the provider this one depends on: interpretCommand switches the grid on along with the
    // relative grid, and switches the relative grid off along with the grid.
    relative->required = "gridSnapper";
    relativeProvider = relative.get();
    addProvider(std::move(relative));

    snapEnabledParam = parameters.addParam(CString("snapEnabled"), kSnapEnabledTag);
    snapBaseParam = parameters.addMenu(CString("snapBase"), kSnapBaseTag);
    if (auto* list = dynamic_cast<ListParam*>(snapBaseParam)) {
        // The current value is read before the entries are replaced by translated ones and put
        // back afterwards. The order of the entries matters, because paramChanged takes the
        // parameter's integer directly as snapBase.
        Variant value;
        list->getValue(value);
        list->removeAll();
        for (const char* entry : {"Adaptive", "Bar", "Quantize", "Frames"})
            list->appendString(snapperText(entry), -1);
        list->setValue(value, false);
    }
}

TimeSnapper::~TimeSnapper() {
    // The provider is shared and may outlive the snapper, so it must not keep a pointer to an
    // observer that is gone.
    if (quantizeProvider)
        quantizeProvider->removeObserver(asObserver());
}

void TimeSnapper::setQuantizeProvider(QuantizeProvider* provider) {
    if (provider == quantizeProvider.get())
        return;
    // The old provider is left before the assignment below gives up the reference to it. Together
    // with the early return for the same provider, this keeps one registration for one provider;
    // null just detaches.
    if (quantizeProvider)
        quantizeProvider->removeObserver(asObserver());
    quantizeProvider = share(provider);
    if (quantizeProvider)
        quantizeProvider->addObserver(asObserver());
}

void TimeSnapper::setQuantizeGrid(QuantizeGrid* grid) {
    // The temporary AutoPtr lives until the whole call has ended, long enough for
    // setQuantizeProvider to take its own reference. Each non-null grid gets a new provider, even
    // when the same grid is passed twice.
    setQuantizeProvider(grid ? adopt(new QuantizeProvider(grid)).get() : nullptr);
}

tresult TimeSnapper::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISnapContext)
    return Component::queryInterface(iid, object);
}

void TimeSnapper::addProvider(AutoPtr<SnapTimeProvider> provider) {
    // Finds the first entry with a lower priority than the new one and inserts before it. Equal
    // priorities therefore keep the order in which they were added, which also decides ties in the
    // magnetic search.
    auto at = std::find_if(providers.begin(), providers.end(),
                           [&](const AutoPtr<SnapTimeProvider>& p) { return p->compare(*provider) > 0; });
    providers.insert(at, std::move(provider));
}

SnapTimeProvider* TimeSnapper::findProvider(const CString& name) const {
    for (const AutoPtr<SnapTimeProvider>& p : providers)
        if (p->name == name)
            return p.get();
    return nullptr;
}

bool TimeSnapper::isSnapEnabled() const {
    // The switch's own state, read without a Variant.
    return snapEnabledParam->isFlag(ParamFlags::kToggleValue);
}

void TimeSnapper::setSnapEnabled(bool state) {
    snapEnabledParam->setValue(Variant(state ? 1 : 0), true);
}

void TimeSnapper::setSnapBase(int32 base) {
    snapBaseParam->setValue(Variant(base), true);
    // Set directly as well, so that snapBase is right whether or not the parameter reports the
    // change back through paramChanged.
    snapBase = base;
}

int32 TimeSnapper::modeOfWord(const String& word) {
    if (word == String::fromASCII("lower"))
        return kLower;
    if (word == String::fromASCII("upper"))
        return kUpper;
    if (word == String::fromASCII("magnetic"))
        return kMagnetic;
    return kNearest;
}

// Returns the step in quarters: a whole bar if it is narrower on screen than autoSnapDistance,
// else one beat if that is, else -1. In 4/4 with a reach of 25 pixels, 5 pixels per quarter make a
// bar of 20 and give 4.0; 10 per quarter make a bar of 40 but a beat of 10 and give 1.0; 30 per
// quarter give -1. The time must have a context, which snap checks first.
double TimeSnapper::adaptivePeriod(const MediaTime& time, const TimeLine& timeLine, double quarters) const {
    MediaTimeContext& context = *time.getContext();
    const TimeSignature s = context.getTimeSignature(quarters);
    const double left = timeLine.getLeftEdge().getMusical();
    const int32 leftPixel = timeLine.timeToPixel(timeLine.getLeftEdge());
    const int32 reach = autoSnapDistance().getInt();
    for (double p : {4.0 / s.denominator * s.numerator, 4.0 / s.denominator}) {
        // Width is measured from the left edge of the view, and widened to 64 bits so the
        // subtraction of two pixel positions cannot overflow.
        const int64 width = int64(timeLine.timeToPixel(MediaTime(&context, TimeFormats::kMusical, left + p))) - leftPixel;
        if (width < reach)
            return p;
    }
    return -1.0;
}

// Changes the time in place and tells whether it snapped. The arithmetic runs in musical or frame
// units and is converted back to the time's own format at the end. The time line may be null
// except in magnetic mode; without one, the adaptive base falls back to quantize.
bool TimeSnapper::snap(MediaTime& time, const TimeLine* timeLine, int32 mode, int32 flags) const {
    // kSnapAlways bypasses the switch altogether, so kInvertEnable has an effect only without it.
    if (!(flags & kSnapAlways)) {
        bool on = isSnapEnabled();
        if (flags & kInvertEnable)
            on = !on;
        if (!on)
            return false;
    }
    MediaTimeContext* context = time.getContext();
    if (!context)
        return false;
    // Kept as a number: a copy of the time would share its context (a count up and down).
    const double original = time.getTime();
    // Adaptive, Bar and Quantize are musical whatever the display shows.
    const TimeFormat f = snapBase == kFrames ? TimeFormats::kFrames : TimeFormats::kMusical;
    const double t = time.getAs(f);
    if (!std::isfinite(t))
        return false;
    double lower = 0.0;
    double upper = 0.0;
    bool hasGrid = true;
    bool patternGrid = false;
    if (f == TimeFormats::kMusical) {
        double barLength = 0.0;
        const double b = context->getBarStart(t, barLength);
        int32 base = snapBase;
        if (base == kAdaptive) {
            const double p = timeLine ? adaptivePeriod(time, *timeLine, t) : -1.0;
            if (p > 0) {
                // Steps are counted from the bar start, not from zero, so the grid stays aligned
                // after a change of time signature. With t = 5.3, bar start 4 and p = 1, the
                // remainder of 1.3 is 0.3, giving lower 5 and upper 6.
                lower = t - std::fmod(t - b, p);
                upper = lower + p;
            } else {
                base = kQuantize;
            }
        } else if (base == kBar) {
            lower = b;
            upper = b + barLength;
        }
        // A separate test, not an else branch, because the adaptive case above may just have
        // changed base to kQuantize.
        if (base == kQuantize) {
            MediaTime c(time);
            const QuantizeGrid* grid = getQuantizeGrid();
            if (grid && grid->snapTime(c, mode == kLower ? -1 : mode == kUpper ? 1 : 0) != 0.f) {
                // The quantize grid has already chosen its line by the direction passed in, so
                // both neighbours are set to it and the mode below can only arrive at that one
                // value. A return of 0 means the grid had nothing to offer.
                lower = upper = c.getMusical();
                patternGrid = grid->isPatternMode();
            } else {
                hasGrid = false;
            }
        } else if (base != kAdaptive && base != kBar) {
            hasGrid = false;
        }
        // Magnetic mode goes on without a grid, since providers may still offer candidates; the
        // other modes have nothing to choose from.
        if (!hasGrid && mode != kMagnetic)
            return false;
    } else {
        lower = std::floor(t);
        upper = lower + 1.0;
    }

    double result = t;
    bool snapped = true;
    switch (mode) {
    case kNearest:
        // A tie goes up: 5.5 between 5 and 6 becomes 6.
        result = std::fabs(t - lower) < std::fabs(upper - t) ? lower : upper;
        break;
    case kLower:
        result = t == upper ? upper : lower;
        break;
    case kUpper:
        // A time already on a line stays there; without this test 5.0 would jump to 6.0. The lower
        // mode does the same at the upper line.
        result = t == lower ? lower : upper;
        break;
    case kMagnetic: {
        // Whether a candidate is near enough is judged in pixels, which needs a time line.
        if (!timeLine)
            return false;
        const int32 px0 = timeLine->timeToPixel(time);
        double bestDistance = kFar;
        double best = t;
        const SnapTimeProvider* bestProvider = nullptr;
        int64 pixelDistance = INT64_MAX;
        int32 bestPixel = 0;
        if (hasGrid && snapBase != kNoGrid && gridProvider->enabled) {
            best = std::fabs(t - lower) < std::fabs(upper - t) ? lower : upper;
            bestDistance = std::fabs(best - t);
            bestPixel = timeLine->timeToPixel(MediaTime(context, f, best));
            pixelDistance = std::llabs(int64(px0) - bestPixel);
            bestProvider = gridProvider;
        }
        if (!(flags & kGridOnly)) {
            for (const AutoPtr<SnapTimeProvider>& p : providers) {
                // Providers of the final pass adjust a finished result and do not compete here.
                // The built-in switches take part in the loop but return false.
                if (!p->enabled || p->finalPass)
                    continue;
                MediaTime candidate(context, TimeFormats::kSeconds, 0.0);
                if (!p->getSnapTime(candidate, time, const_cast<TimeSnapper*>(this)))
                    continue;
                const double v = candidate.getAs(f);
                // Candidates compete by distance in the units of f, not in pixels. The comparison
                // is strict, so on a tie the grid wins over providers, and an earlier provider
                // over a later one.
                if (std::fabs(v - t) < bestDistance) {
                    best = v;
                    bestDistance = std::fabs(v - t);
                    bestPixel = timeLine->timeToPixel(candidate);
                    pixelDistance = std::llabs(int64(px0) - bestPixel);
                    bestProvider = p.get();
                }
            }
        }
        // Only the winner is tested against the pixel limit: with 25, a distance of 24 snaps and
        // 25 does not. Without any candidate the distance is still INT64_MAX, so this fails. The
        // break below leaves only the switch, and the final pass still runs.
        snapped = pixelDistance < magneticDistance;
        if (!snapped)
            break;
        result = best;
        // A line from a pattern grid gives way to a bar line close to it. The limit is half the
        // magnetic distance, in pixels from the chosen line: 25 / 2 is 12, so the bar line must be
        // at most 11 pixels away.
        if (patternGrid && bestProvider == gridProvider) {
            MediaTime bar(context, f, best);
            snapToBar(bar, kNearest);
            const double candidate = bar.getTime();
            if (candidate != best &&
                std::llabs(int64(timeLine->timeToPixel(bar)) - bestPixel) < magneticDistance / 2)
                result = candidate;
        }
        break;
    }
    default:
        break;
    }
    if (snapped)
        time.setTime(f == time.getFormat() ? result : context->convert(result, f, time.getFormat()));

    // The final pass: the first provider that adjusts results, when it is on.
    for (const AutoPtr<SnapTimeProvider>& p : providers) {
        if (!p->finalPass)
            continue;
        if (p->enabled) {
            NeutralContext neutral;
            MediaTime c(time);
            if (p->getSnapTime(c, time, &neutral)) {
                // The return value becomes true only if the provider really changed the number; a
                // provider that answers with the same time does not count as a snap.
                const double before = time.getTime();
                time.assign(c);
                if (time.getTime() != before)
                    snapped = true;
            }
        }
        // Stops at the first final-pass provider even when it is disabled, so a later one never
        // takes its place.
        break;
    }
    if (snapped && !std::isfinite(time.getTime())) {
        // A time so far out that its grid is no number: leave it as it was.
        time.setTime(original);
        return false;
    }
    return snapped;
}

// Moves the time to a bar line whatever the snap switch says. Returns true even if the time was on
// the line already, and false only without a context or for a time that is not finite.
bool TimeSnapper::snapToBar(MediaTime& time, int32 mode) {
    MediaTimeContext* context = time.getContext();
    if (!context)
        return false;
    double q = time.getMusical();
    if (!std::isfinite(q))
        return false;
    // Removes rounding errors around sixteenths (0.25 quarters) before the bar is looked up. A
    // time of 3.99995 leaves 0.24995 and becomes 4.0; left alone, it would be counted in the bar
    // before the one it is meant to start. Likewise 4.0005 becomes 4.0.
    const double r = std::fmod(q, 0.25);
    if (r < 0.001)
        q -= r;
    else if (r > 0.2499)
        q = q - r + 0.25;
    double barLength = 0.0;
    const double b = context->getBarStart(q, barLength);
    double result = q;
    if (q != b) {
        const double next = b + barLength;
        switch (mode) {
        // The exact middle goes to the next bar: in a 4/4 bar starting at 4, 6.0 becomes 8 and 5.9
        // becomes 4. The lower and upper modes allow 0.001 quarters, so a time just short of the
        // next bar, or just past this one, counts as being on it. Other modes, kMagnetic among
        // them, keep the rounded q.
        case kNearest: result = (q - b) >= (next - q) ? next : b; break;
        case kLower: result = q < next - 0.001 ? b : next; break;
        case kUpper: result = q <= b + 0.001 ? b : next; break;
        default: break;
        }
    } else {
        result = b;
    }
    time.assign(MediaTime(context, TimeFormats::kMusical, result));
    return true;
}

void TimeSnapper::markDocumentDirty() {
    SignalSource source(CString("Quorix.DocumentManager"));
    source.signal(Message(CString("DocumentDirty")));
}

// Keeps snapBase in step with the menu; a change of any parameter marks the document as changed.
bool TimeSnapper::paramChanged(IParameter* parameter) {
    if (parameter == snapBaseParam) {
        Variant value;
        parameter->getValue(value);
        snapBase = int32(value.asInt());
    }
    markDocumentDirty();
    return true;
}

bool TimeSnapper::checkCommandCategory(const CommandMsg& message) {
    return message.category == "Edit" || Component::checkCommandCategory(message);
}

// Without a "State" argument the switch is flipped; with one it is set to that state, so repeating
// the command has no further effect. A check-only message is answered before anything changes.
bool TimeSnapper::onToggleSnap(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    bool state = !isSnapEnabled();
    Variant value;
    if (IAttributeList* arguments = getCommandArguments(message); arguments && arguments->getAttribute(value, CString("State"))) {
        if (value.isString()) {
            // The text is copied out first because fromString overwrites the same Variant. If the
            // text yields neither an integer nor a float, the state becomes off.
            const String text = value.asString();
            value.fromString(text);
        }
        if (value.isInt())
            state = value.asLargeInt() != 0;
        else if (value.isFloat())
            state = std::fabs(value.asDouble()) >= 1.0;  // cut toward zero
        else
            state = false;
    }
    setSnapEnabled(state);
    return true;
}

// Tries the command table first, then the providers' toggles, then the base class. "Snap To Grid"
// has a table entry without a handler, so it falls through to the provider loop, which flips its
// switch.
bool TimeSnapper::interpretCommand(const CommandMsg& message) {
    for (const CommandRecord* record = commands; record->category; ++record) {
        if (message.category != CString(record->category))
            continue;
        if (record->name && record->name[0] && message.name != CString(record->name))
            continue;
        if (record->handler && (this->*(record->handler))(message))
            return true;
        break;
    }
    for (const AutoPtr<SnapTimeProvider>& p : providers) {
        if (p->commandName != message.name)
            continue;
        if (message.isCheckOnly())
            return true;
        // Keeps dependent switches consistent: switching one on also switches on the provider it
        // requires, and switching one off switches off those that require it. The flags are
        // written directly, so this reaches one level only, not a chain of dependencies.
        p->enabled = !p->enabled;
        if (p->enabled) {
            if (!p->required.isEmpty())
                if (SnapTimeProvider* needed = findProvider(p->required))
                    needed->enabled = true;
        } else {
            for (const AutoPtr<SnapTimeProvider>& other : providers)
                if (other->required == p->name)
                    other->enabled = false;
        }
        return true;
    }
    return Component::interpretCommand(message);
}

// The switch starts from its present state, but the base starts from 0, not from the present one.
// snapBase is assigned here directly, since the parameter is then set with false as its second
// argument.
bool TimeSnapper::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    bool on = isSnapEnabled();
    a.getBool("snapEnabled", on);
    setSnapEnabled(on);
    int32 base = 0;
    a.getInt("snapBase", base);
    snapBase = base;
    snapBaseParam->setValue(Variant(base), false);
    for (const AutoPtr<SnapTimeProvider>& p : providers)
        p->load(storage);
    return true;
}

bool TimeSnapper::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setInt("snapEnabled", isSnapEnabled() ? 1 : 0);
    a.setInt("snapBase", snapBase);
    for (const AutoPtr<SnapTimeProvider>& p : providers)
        p->save(storage);
    return true;
}

bool TimeSnapper::invokeMethod(Variant& result, const IMessage& message) {
    // Arguments of other kinds do nothing (and the call still succeeds).
    if (isMessageID(message, CString("snapTime"))) {
        // Arguments are the boxed time, the mode word and the time line. snapTime needs the time
        // line even for modes that could do without one, and passes no flags, so the snap switch
        // applies to scripts too.
        MediaTime* time = boxedTimeOf(message.getArg(0));
        const Variant& line = message.getArg(2);
        const TimeLine* timeLine = line.isObject() ? nativeCast<TimeLine>(line.objectValue()) : nullptr;
        if (time && timeLine)
            result.setBool(snap(*time, timeLine, scriptMode(message), 0));
        return true;
    }
    if (isMessageID(message, CString("snapToBar"))) {
        if (MediaTime* time = boxedTimeOf(message.getArg(0)))
            result.setBool(snapToBar(*time, scriptMode(message)));
        return true;
    }
    return Component::invokeMethod(result, message);
}

IUnknown* TimeSnapper::getObject(const CString& name, const UID& iid) {
    if (name == "Quantize")
        return quantizeProvider ? quantizeProvider->asUnknown() : nullptr;
    return Component::getObject(name, iid);
}

void TimeSnapper::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, CString("quantizeChanged"))) {
        const Variant& changed = message.getArg(0);
        if (!changed.isInt() && !changed.isFloat())
            return;
        // The same reading of numbers as in onToggleSnap: a float counts only from 1.0 up in size,
        // so 0.5 means no change.
        const bool any = changed.isInt() ? changed.asLargeInt() != 0 : std::fabs(changed.asDouble()) >= 1.0;
        if (any && snapBase == kQuantize)
            signal(Message(CString("applyQuantize")));
        return;
    }
    if (isMessageID(message, ParamSignals::kExtendMenu) && isSameObject(subject, snapBaseParam)) {
        auto menu = message.getArgCount() > 0 ? queryInterfacePtr<IMenu>(message.getArg(0).objectValue()) : nullptr;
        if (!menu)
            return;
        MenuItem separator;
        separator.flags = MenuItem::kSeparator;
        menu->addItem(separator);
        for (const AutoPtr<SnapTimeProvider>& p : providers) {
            MenuItem item;
            item.title = p->title;
            item.category = CString("Edit");
            // Category and name form the command that interpretCommand matches to this provider,
            // so choosing the item flips its switch. Items follow the provider order, highest
            // priority first.
            item.name = p->commandName;
            item.flags = p->enabled ? MenuItem::kChecked : 0;
            menu->addItem(item);
        }
        // A handler already present is kept; the snapper takes the menu's commands only when
        // nobody else does.
        if (!menu->getHandler())
            menu->setHandler(asCommandHandler());
        return;
    }
    Component::notify(subject, message);
}

}  // namespace Tessaly
