// Symbolic control events: music symbols on the time line (articulations, dynamics, hairpins,
// octave signs, trills, vibrato and other playing instructions) named by four-character codes;
// the symbols that act over a span have a length. Their list counts its change reports. The
// display names of music symbols form the translation scope "MusicSymbols".
#pragma once

#include "quorix/music/musicalevents.h"
#include "quorix/music/timeevent.h"

namespace Quorix {

class LocalizedString;

class SymbolicControlEvent : public NoteGroupEvent {
public:
    DECLARE_CLASS(SymbolicControlEvent, NoteGroupEvent)
    // Placement bits of the flags.
    static constexpr uint32 kAbove = 0x400;
    static constexpr uint32 kBelow = 0x800;

    SymbolicControlEvent() = default;
    // Keeps group, symbols, length and flags (not selected); no id, vertical 0.
    SymbolicControlEvent(const SymbolicControlEvent& other);

    int32 iid = -1;
    uint32 symbol = 0;
    uint32 endSymbol = 0;
    double length = 0.0;
    int32 vertical = 0;  // neither stored nor copied

    // Whether a symbol acts over a span: none (0), crescendo and diminuendo, their hairpins,
    // octave signs, slurs, trills and vibrato.
    static bool isSpanSymbol(uint32 code);

    bool hasLength() const override { return isSpanSymbol(symbol); }
    double getEndTime() const override { return hasLength() ? start + length : start; }
    // Only a span symbol takes an end after its start.
    void setEndTime(double end) override;
    int32 getID() const override { return iid; }
    void setID(int32 id) override { iid = id; }
    int32 getVertical() const override { return vertical; }
    void setVertical(int32 value) override { vertical = value; }

    // After those of the note group ("start", "group"): "symbol", "length", "iid", "endSymbol", "above" / "below" (never both).
    using NoteGroupEvent::save;
    bool save(const Storage& storage) const override;
    bool save(const OutputStorage& storage) const override;
    bool load(const Storage& storage) override;

    // 'SymC' records: the symbol and the length (0 for a symbol without one).
    uint32 getType() override;
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override;
};

class SymbolicControlEventList : public TimeEventWithIDList {
public:
    DECLARE_CLASS(SymbolicControlEventList, TimeEventWithIDList)

    SymbolicControlEventList() = default;
    SymbolicControlEventList(const SymbolicControlEventList& other)
        : TimeEventWithIDList(other), changeCount(other.changeCount) {}

    // Every "changed" signalled through the list counts.
    uint32 getChangeCount() const { return changeCount; }
    void signal(const IMessage& message) override;

    // A new event for every stored set.
    TimeEvent* createEvent(Attributes* set) const override;

private:
    uint32 changeCount = 0;
};

// The display names of music symbols ("Tenuto" ... "String 7"), in UTF-8.
int32 countMusicSymbolNames();
LocalizedString& getMusicSymbolName(int32 index);

}  // namespace Quorix
