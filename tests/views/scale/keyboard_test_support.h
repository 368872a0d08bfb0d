// Stand-ins for the keyboard tests: a note receiver that records what it hears, a pitch
// information list, and a key image with named frames.
#pragma once

#include "tessaly/views/scale/pitchscalepainter.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Tessaly::Test {

// The receiver keeps two records in step: an ordered log, which shows whether an off came before
// the next on, and a state per pitch, which shows what is still down.
struct RecordingNoteInput : Unknown, INoteInput {
    QUORIX_UNKNOWN_FORWARD(Unknown)

    std::vector<std::string> events;  // "on 61 0.8", "off 61"
    uint8 states[kPitchCount] = {};

    // The single decimal keeps float rounding out of the log: 0.8f prints as "0.8", so tests can
    // compare whole strings.
    bool noteOn(int32 pitch, float velocity, bool) override {
        char text[32];
        std::snprintf(text, sizeof text, "on %d %.1f", pitch, double(velocity));
        events.push_back(text);
        // The mask keeps the index within 0 to 127, so pitch 128 would mark state 0, while the log
        // keeps the number as it was passed.
        states[pitch & 127] = 1;
        return true;
    }
    bool noteOff(int32 pitch, bool) override {
        events.push_back("off " + std::to_string(pitch));
        states[pitch & 127] = 0;
        return true;
    }
    // Hands out the live array, not a copy, so a caller sees later note changes through the same
    // pointer.
    const uint8* getKeyStates() override { return states; }
    float getVelocity() override { return 0.8f; }
    // States are 0 or 1, so their sum is the number of pitches down; a pitch switched on twice
    // counts once.
    int32 countSounding() const {
        int32 n = 0;
        for (uint8 s : states)
            n += s;
        return n;
    }
};

// Defined in a header that more than one test file includes, so it must be inline to avoid
// duplicate definitions at link time.
inline tresult RecordingNoteInput::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, INoteInput)
    return Unknown::queryInterface(iid, object);
}

class FixedPitchInfoList : public Object, public IPitchInfoList {
public:
    QUORIX_UNKNOWN_FORWARD(Object)

    std::vector<PitchInfo> entries;

    // Entries keep the order of their adding, and duplicates stay: the lookups by pitch and by
    // name return the first match.
    void add(int32 pitch, const char* name, uint32 flags = 0, uint32 color = 0) {
        PitchInfo info;
        info.pitch = pitch;
        info.name = String::fromUTF8(name);
        info.flags = flags;
        info.color = color;
        entries.push_back(info);
    }
    void getTitle(String& title) override { title = String::fromUTF8("drums"); }
    int32 countEntries() override { return int32(entries.size()); }
    // An index out of range gives null. The pointer leads into the vector, so a later add may
    // leave it dangling.
    const PitchInfo* getEntry(int32 index) override {
        return index >= 0 && index < countEntries() ? &entries[size_t(index)] : nullptr;
    }
    const PitchInfo* getPitchInfo(int32 pitch) override {
        for (const PitchInfo& e : entries)
            if (e.pitch == pitch)
                return &e;
        return nullptr;
    }
    const PitchInfo* findPitchInfo(const String& name) override {
        for (const PitchInfo& e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }
};

inline tresult FixedPitchInfoList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPitchInfoList)
    return Object::queryInterface(iid, object);
}

// A 4 x 4 image that notes the frames it is asked for.
struct FramedImage : Unknown, IImage, IImageFrames {
    QUORIX_UNKNOWN_FORWARD(Unknown)

    std::vector<std::string> frames;
    Color pixels[16];

    int32 getWidth() override { return 4; }
    int32 getHeight() override { return 4; }
    const Color* getPixels() override { return pixels; }
    bool setPixel(int32, int32, const Color&) override { return false; }
    // Logs the name and switches nothing: the size and pixels stay the same for all frames, and
    // repeated requests are logged again.
    void setCurrentFrame(const CString& name) override { frames.push_back(name.text()); }
};

inline tresult FramedImage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImage)
    QUORIX_QUERY_INTERFACE(iid, object, IImageFrames)
    return Unknown::queryInterface(iid, object);
}

}  // namespace Tessaly::Test
