// The time snapper and its snap time providers.
//
// TimeSnapper moves a media time onto a nearby meaningful position: a bar line, a grid that
// adapts to a time line's zoom (bars or beats, whichever is the coarsest narrower than
// "autoSnapDistance" pixels; finer than a beat: as Quantize), the quantize grid, or a whole
// video frame; the nearest, lower or upper one, or magnetically (only when it lies within
// "magneticDistance" pixels on the time line). Adaptive, Bar and Quantize are musical: they
// snap in quarter notes whatever format the time is shown in. A base without a grid (no
// quantize grid, or base 4) never offers a grid candidate: the time is left as it is.
//
// The user's settings are two parameters, "snapEnabled" (tag 100) and "snapBase" (tag 101:
// "Adaptive", "Bar", "Quantize", "Frames"), and the providers' switches, each with its command
// in the category "Edit" ("Snap To Grid", "Snap Relative Grid"), besides "Toggle Snap".
#pragma once

#include <vector>

#include "quorix/component/component.h"
#include "quorix/music/mediatime.h"
#include "tessaly/views/timeline/quantizegrid.h"

namespace Tessaly {

class TimeLine;

// What a provider is asked with: whether an object belongs to the snapping's context.
struct ISnapContext : IUnknown {
    QUORIX_DECLARE_IID(0x3B8E61D4, 0x7C25, 0x4A9B, 0x8E, 0x12, 0x5D, 0x40, 0xA7, 0x93, 0xC6, 0x1E)

    virtual bool matches(IUnknown* object) = 0;

protected:
    ~ISnapContext() = default;
};

// One source of snap positions: a named switch with a command, stored as "<name>.enabled".
class SnapTimeProvider : public Object {
public:
    DECLARE_CLASS_ABSTRACT(SnapTimeProvider, Object)

    SnapTimeProvider(const CString& name, const String& title, const CString& commandName);

    MutableCString name;
    String title;
    MutableCString commandName;
    int32 priority = 0;  // higher first in the snapper's list
    bool enabled = false;
    bool finalPass = false;  // offers no candidate, may adjust the final result
    MutableCString required;  // a provider this one needs; empty for none
    bool defaultEnabled = false;

    // Higher priorities sort first.
    int32 compare(const Object& other) const override;
    // enabled = defaultEnabled, then the stored switch when there is one.
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // The candidate for time (in time's context), or false for none.
    virtual bool getSnapTime(MediaTime& result, const MediaTime& time, ISnapContext* context) = 0;

protected:
    CString storageKey(MutableCString& key) const;
};

// The supplier of the Quantize base's grid. Observers hear "quantizeChanged" (an integer, not
// 0 when the grid changed) whenever another grid is set.
class QuantizeProvider : public Object {
public:
    DECLARE_CLASS(QuantizeProvider, Object)

    QuantizeProvider() = default;
    explicit QuantizeProvider(QuantizeGrid* grid) : grid(share(grid)) {}
    QuantizeProvider(const QuantizeProvider& other) : Object(other), grid(other.grid) {}

    // The current grid (shared; null for none).
    virtual QuantizeGrid* getQuantizeGrid() const { return grid.get(); }
    void setQuantizeGrid(QuantizeGrid* newGrid);

private:
    AutoPtr<QuantizeGrid> grid;
};

class TimeSnapper : public Component, public ISnapContext {
public:
    DECLARE_CLASS_ABSTRACT(TimeSnapper, Component)

    // A row of the command table: the first row of a command's category whose name is empty
    // or the command's runs its handler (a row without one hands the command on).
    struct CommandRecord {
        const char* category;
        const char* name;
        bool (TimeSnapper::*handler)(const CommandMsg& message);
        int32 flags;
        const char* argument;
    };
    // "Edit": "Toggle Snap" (argument "State"), "Snap To Grid", "Snap Relative Grid"; ended by
    // a row whose category is null.
    static const CommandRecord commands[];

    enum Base : int32 { kAdaptive = 0, kBar = 1, kQuantize = 2, kFrames = 3, kNoGrid = 4 };
    enum Mode : int32 { kNearest = 0, kLower = 1, kUpper = 2, kMagnetic = 3 };
    enum Flags : int32 {
        kInvertEnable = 1 << 3,  // the switch counts inverted
        kGridOnly = 1 << 30,     // magnetic snapping asks no provider
        kSnapAlways = int32(1u << 31),
    };
    static constexpr int32 kSnapEnabledTag = 100;
    static constexpr int32 kSnapBaseTag = 101;

    TimeSnapper();
    ~TimeSnapper() override;

    QUORIX_UNKNOWN_FORWARD(Component)

    // Snaps time in place; false (time unchanged) when snapping is off, the base has no grid
    // here, or a magnetic snap finds nothing within reach. The time line is needed for the
    // Adaptive base and magnetic mode (without one they find nothing).
    bool snap(MediaTime& time, const TimeLine* timeLine, int32 mode, int32 flags) const;
    // The nearest, lower or upper bar line (after rounding to sixteenths within 0.001).
    static bool snapToBar(MediaTime& time, int32 mode);

    bool isSnapEnabled() const;
    void setSnapEnabled(bool state);
    int32 getSnapBase() const { return snapBase; }
    void setSnapBase(int32 base);
    // The format the owner shows its times in (seconds or musical); set by the owner.
    TimeFormat getTimeFormat() const { return timeFormat; }
    void setTimeFormat(TimeFormat format) { timeFormat = format; }
    int32 getMagneticDistance() const { return magneticDistance; }
    void setMagneticDistance(int32 pixels) { magneticDistance = pixels; }
    // The supplier of the Quantize base's grid (shared and observed; null for none). While
    // the base is Quantize, its "quantizeChanged" with a value other than 0 makes the snapper
    // signal "applyQuantize".
    void setQuantizeProvider(QuantizeProvider* provider);
    QuantizeProvider* getQuantizeProvider() const { return quantizeProvider.get(); }
    // A provider of this grid alone.
    void setQuantizeGrid(QuantizeGrid* grid);
    QuantizeGrid* getQuantizeGrid() const { return quantizeProvider ? quantizeProvider->getQuantizeGrid() : nullptr; }

    // The providers in their order (owned).
    const std::vector<AutoPtr<SnapTimeProvider>>& getProviders() const { return providers; }
    SnapTimeProvider* findProvider(const CString& name) const;
    // Takes the provider into the list by its priority.
    void addProvider(AutoPtr<SnapTimeProvider> provider);

    // The base as a mode word: "lower", "upper", "magnetic", anything else nearest.
    static int32 modeOfWord(const String& word);

    // Component
    using Component::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool paramChanged(IParameter* parameter) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    // "Quantize": the quantize provider.
    IUnknown* getObject(const CString& name, const UID& iid) override;
    // "quantizeChanged" from the quantize provider; "extendMenu" from the "snapBase"
    // parameter: a separator, then each provider's command, checked while it is on.
    void notify(ISubject* subject, const IMessage& message) override;
    // Script methods on boxed media times, changed in place: "snapTime"(time, mode word, time
    // line) and "snapToBar"(time, mode word); the result tells whether the time was snapped.
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // ISnapContext: none of its own.
    bool matches(IUnknown*) override { return false; }

    // Sets the configuration defaults of snapping ("TimeEdit.Snapper": "autoSnapDistance" 25,
    // "magneticDistance" 25, "gridDominance" 10); a start-up hook calls it.
    static void registerConfiguration();

private:
    int32 magneticDistance;
    std::vector<AutoPtr<SnapTimeProvider>> providers;
    AutoPtr<QuantizeProvider> quantizeProvider;  // observed
    IParameter* snapEnabledParam = nullptr;
    IParameter* snapBaseParam = nullptr;
    int32 snapBase = kAdaptive;
    TimeFormat timeFormat = TimeFormats::kSeconds;
    SnapTimeProvider* gridProvider = nullptr;      // in providers
    SnapTimeProvider* relativeProvider = nullptr;  // in providers

    bool onToggleSnap(const CommandMsg& message);
    double adaptivePeriod(const MediaTime& time, const TimeLine& timeLine, double quarters) const;
    void markDocumentDirty();
};

}  // namespace Tessaly
