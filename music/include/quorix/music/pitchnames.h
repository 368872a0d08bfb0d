// Pitch name lists: names, colours, sound-variation flags and score notation for up to 128
// MIDI pitches, stored as documents of their own ("pitchlist"). Scripts ask "getPitchName";
// their "saveToFile" and "loadFromFile" reach only pitch list files in the user's content
// folder and the application's own folders.
#pragma once

#include "quorix/storage/storableobject.h"

#include <array>
#include <functional>
#include <vector>

namespace Quorix {

struct PitchInfo {
    enum Flags : uint32 {
        kKeySwitch = 0x1,
        kActive = 0x2,
        kAssigned = 0x4,
        kOneShot = 0x8,
        kSustainable = 0x10,
        kShow = 0x20,
        kHide = 0x40,
    };

    int32 pitch = 0;
    String name;
    uint32 color = 0;
    uint32 flags = 0;
    int32 scorePitch = -1;  // any value outside 0..127 is none
    uint32 notehead = 0;    // four-character codes, 0 none
    uint32 technique = 0;

    bool hasScorePitch() const { return uint32(scorePitch) <= 127; }
    // No name, no colour, neither shown nor hidden, no score pitch: never stored or added.
    bool isEmpty() const;
    // 1 shown, 2 hidden, 0 neither.
    int32 getVisibility() const { return (flags & kShow) ? 1 : (flags & kHide) ? 2 : 0; }
};

// Whether a code is one of the notation codes (any category), or a notehead code.
bool isNotationCode(uint32 code);
bool isNoteheadCode(uint32 code);

class PitchInfoList : public StorableObject {
public:
    DECLARE_CLASS(PitchInfoList, StorableObject)
    static constexpr int32 kMaxEntries = 128;

    // The stored form of one entry ("Music.PitchName").
    class PitchInfoObject : public Object {
    public:
        DECLARE_CLASS(PitchInfoObject, Object)
        PitchInfoObject() = default;
        explicit PitchInfoObject(const PitchInfo& info) : info(info) {}
        PitchInfoObject(const PitchInfoObject& other) = default;

        PitchInfo info;

        using Object::save;
        bool save(const Storage& storage) const override;
        bool load(const Storage& storage) override;
    };

    PitchInfoList() = default;
    PitchInfoList(const PitchInfoList& other) = default;

    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }
    int32 countEntries() const { return int32(entries.size()); }
    const PitchInfo* getEntry(int32 index) const;
    const PitchInfo* findEntryForPitch(int32 pitch) const;
    const PitchInfo* findEntryByName(const String& name) const;
    // Reorders the entries by the pitches' order; false, nothing changed, when an entry's pitch
    // is not among them.
    bool applyOrder(const int32 pitches[128]);

    // Appends (a key switch without a name is named "Key Switch N"); false when the list is full.
    bool addEntry(const PitchInfo& entry);
    // The title, then every entry in order.
    void visitEntries(const std::function<void(const String& title)>& titleVisitor,
                      const std::function<void(const PitchInfo& entry)>& entryVisitor) const;
    enum UpdateMask : int32 { kUpdateName = 1, kUpdateColor = 2, kUpdateVisibility = 4, kUpdateNotation = 8 };
    // Merges the entry into the first of the same pitch (the parts the mask names), or adds it.
    int32 updateEntry(const PitchInfo& entry, int32 mask);

    // "Pitch Names", "pitchlist", "application/x.veltrona-pitchlist+xml".
    static const FileType& getPitchListFileType();
    bool getFormat(FileType& format) const override;

    // Where scripts may save and load a pitch list: a native file with the extension
    // "pitchlist" inside the user's content folder or the application's own folders. False
    // with the reason otherwise.
    static bool isPermittedLocation(const IUrl& location, String& reason);

    using StorableObject::load;
    using StorableObject::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // "getPitchName" (pitch); "saveToFile" and "loadFromFile" only at permitted locations.
    bool invokeMethod(Variant& result, const IMessage& message) override;

protected:
    const AllowedClasses& getAllowedClasses() const override;

private:
    String title;
    std::vector<PitchInfo> entries;
    mutable std::array<int16, 128> pitchIndex{};
    mutable bool pitchIndexValid = false;

    void signalChange(bool notation);
};

// A display order and a visibility value for the 128 pitches; loaded only.
class PitchNameSettings : public Object {
public:
    DECLARE_CLASS(PitchNameSettings, Object)

    PitchNameSettings();
    PitchNameSettings(const PitchNameSettings& other) = default;

    bool useSettingsOrder = false;
    std::array<int32, 128> order{};
    std::array<int32, 128> visibility{};

    using Object::load;
    bool load(const Storage& storage) override;
};

}  // namespace Quorix
