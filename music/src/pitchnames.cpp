/*
 * Keeps a list of names, colours, flags and notation data for pitches 0 to 127, stores it as
 * attributes and answers scripted calls on it. Lookups by pitch go through an index that is
 * rebuilt on demand, so code that adds, removes or reorders entries has to invalidate it. Changes
 * are announced through signalChange, with an extra message when notation data is concerned.
 * Loading validates codes and numbers, and file access through invokeMethod is first limited to
 * certain folders. A separate settings class reads a display order and a visibility value for each
 * of the 128 positions.
 */
#include "quorix/music/pitchnames.h"

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributes.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/object/url.h"
#include "quorix/storage/archive.h"
#include "quorix/system/system.h"

#include <cstring>
#include <string>

namespace Quorix {

DEFINE_CLASS_PERSISTENT(PitchInfoList, StorableObject, "Music.PitchNameList")
DEFINE_CLASS_PERSISTENT(PitchInfoList::PitchInfoObject, Object, "Music.PitchName")
DEFINE_CLASS(PitchNameSettings, Object)

namespace {

// Names that stored documents may carry, without behaviour of their own.
MetaClass soundVariationMapPitchInfoClass(&Object::metaClass, "SoundVariationMapPitchInfo",
                                          CLASS_CREATE_FUNCTION(Object), nullptr, false);
MetaClass soundVariationProviderPitchInfoClass(&Object::metaClass, "SoundVariationProviderPitchInfo",
                                               CLASS_CREATE_FUNCTION(Object), nullptr, false);
MetaClass pitchInfoListAliasClass(&Object::metaClass, "PitchInfoListAlias", nullptr, nullptr, false);

}  // namespace

namespace {

BEGIN_TRANSLATION_SCOPE("FileType")
LOCALIZED_TEXT(kPitchNamesText, "Pitch Names")
END_TRANSLATION_SCOPE

// The notation codes; the noteheads are the codes of the category 'Head'.
const char* const kNotationCodes[] = {
    // 'NAcc', 'NDyn'
    "acce", "marc", "fpno", "ffpn", "fzdo", "ffzo", "sfdo", "sffo", "sfzo", "sffz", "sfpo", "sffp",
    // 'Comp', 'DynC', 'DynT'
    "mzsc", "actn", "acst", "acso", "mrtn", "mrst", "mrso", "dyP5", "dyP4", "dyP3", "dyP2", "dyP1", "dyMP",
    "dyMF", "dyF1", "dyF2", "dyF3", "dyF4", "dyF5", "cres", "dimi", "hpcr", "hpdi",
    // 'NLen', 'Orna'
    "stac", "stis", "tenu", "slur", "trm1", "trm2", "trm3", "itr1", "itr2", "itr3", "arpN", "arpU", "arpD",
    "glss", "port", "por0", "por1", "por2", "por3", "por4", "por5", "por6", "por7", "trll", "trlS", "trlN",
    "trlF", "ontr", "onmd", "ondm", "ontm", "ontt", "onta", "ontb", "onat", "onbt", "ontn",
    // 'Octa', 'PlTh'
    "oc1u", "oc1d", "oc2u", "oc2d", "vibr", "wvib", "circ", "plus", "lvib", "sord", "ssor", "mute", "norm",
    "arco", "pizz", "legn", "pont", "tast", "bhnd", "dnbw", "upbw", "snap", "pddn", "pdup", "hmon", "plof",
    "gtap", "gtpm", "gtlr", "gtsp",
    // 'TabS', 'Voic'
    "tab1", "tab2", "tab3", "tab4", "tab5", "tab6", "tab7", "vc01", "vc02", "vc03", "vc04", "vc05", "vc06",
    "vc07", "vc08",
    // no category
    "trHT", "trWT", "ccir", "fng1", "fng2", "fng3", "fng4", "fng5", "fngt", "pckp", "pcki", "pckm", "pcka",
    "pckc", "gts0", "gts1", "gts2", "gts3", "gts4", "gts5", "gts6", "gts7",
};
const char* const kNoteheadCodes[] = {"nhdX", "nhTr", "nhSl", "nhCX", "nhDi"};

// Packs four characters with the first in the highest byte, so "stac" becomes 0x73746163. It reads
// four bytes without a length check, so the text needs at least four characters.
uint32 codeOf(const char* text) {
    return (uint32(uint8(text[0])) << 24) | (uint32(uint8(text[1])) << 16) | (uint32(uint8(text[2])) << 8) |
           uint32(uint8(text[3]));
}

// The first four characters of a text, one byte each (fewer characters: zero bytes).
uint32 codeOfText(const String& text) {
    uint32 code = 0;
    // Only the low byte of each character counts and characters after the fourth are ignored. The
    // text "ab" gives 0x61620000, which no four-letter code in the tables equals.
    for (int32 i = 0; i < 4; i++)
        code = (code << 8) | (i < text.length() ? uint32(text.at(i) & 0xFF) : 0);
    return code;
}

// Turns a code back into text, highest byte first. Zero bytes are skipped, so the padding that
// codeOfText adds to a short text does not come back.
String textOfCode(uint32 code) {
    std::string text;
    for (int32 shift = 24; shift >= 0; shift -= 8)
        if (const char c = char((code >> shift) & 0xFF))
            text += c;
    return String::fromUTF8(text.c_str());
}

// Pairs a flag with its stored word. Only readFlags uses the table; flagsText spells the words
// itself because it applies rules between flags, so a new flag has to be added in both places.
struct FlagWord {
    uint32 flag;
    const char* word;
};
constexpr FlagWord kFlagWords[] = {
    {PitchInfo::kKeySwitch, "keyswitch"}, {PitchInfo::kActive, "active"}, {PitchInfo::kAssigned, "assigned"},
    {PitchInfo::kOneShot, "oneShot"},     {PitchInfo::kSustainable, "sustainable"}, {PitchInfo::kShow, "show"},
    {PitchInfo::kHide, "hide"},
};

// Writes the flags as words separated by spaces and settles combinations on the way: "active"
// appears only together with "keyswitch", one-shot suppresses sustainable, and hide suppresses
// show. One-shot, sustainable and show together therefore give "oneShot show", and the suppressed
// flag is gone when the text is read back.
std::string flagsText(uint32 flags) {
    std::string text;
    auto add = [&](const char* word) {
        if (!text.empty())
            text += ' ';
        text += word;
    };
    if (flags & PitchInfo::kKeySwitch) {
        add("keyswitch");
        if (flags & PitchInfo::kActive)
            add("active");
    }
    if (flags & PitchInfo::kAssigned)
        add("assigned");
    if (flags & PitchInfo::kOneShot)
        add("oneShot");
    else if (flags & PitchInfo::kSustainable)
        add("sustainable");
    if (flags & PitchInfo::kHide)
        add("hide");
    else if (flags & PitchInfo::kShow)
        add("show");
    return text;
}

// Splits at spaces and commas and collects the flags of the known words; unknown words are
// ignored. "assigned, show" works too: the space after the comma yields an empty word, which
// matches nothing. Unlike flagsText it applies no rules between flags, so "show hide" sets both.
uint32 readFlags(const std::string& text) {
    uint32 flags = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of(" ,", i);
        const std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        for (const FlagWord& w : kFlagWords)
            if (word == w.word)
                flags |= w.flag;
        if (end == std::string::npos)
            break;
        i = end + 1;
    }
    return flags;
}

// Accepts only integer and floating-point variants. For other types out keeps its old value, which
// getPitchName relies on when it presets -1.
bool readNumber(const Variant& value, int64& out) {
    if (value.isInt() || value.isFloat())
        return TimeValueReader::toInteger(value, out);
    return false;
}

}  // namespace

// Noteheads count as notation codes as well, so a technique may hold a notehead code, while a
// notehead may not hold one of the other codes.
bool isNotationCode(uint32 code) {
    for (const char* text : kNotationCodes)
        if (codeOf(text) == code)
            return true;
    return isNoteheadCode(code);
}

bool isNoteheadCode(uint32 code) {
    for (const char* text : kNoteheadCodes)
        if (codeOf(text) == code)
            return true;
    return false;
}

// Decides whether an entry is worth keeping; updateEntry, save and load all ask it. A technique, a
// notehead or flags other than show and hide do not count, so an entry with nothing but a
// technique is treated as empty.
bool PitchInfo::isEmpty() const {
    return name.isEmpty() && color == 0 && (flags & (kShow | kHide)) == 0 && !hasScorePitch();
}

//------------------------------------------------------------------------------------------
// PitchInfoObject
//------------------------------------------------------------------------------------------

bool PitchInfoList::PitchInfoObject::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    // The pitch is written in every case, the other attributes only when they differ from their
    // empty value. This fits load, which starts from a default PitchInfo and leaves missing
    // attributes at that.
    a.setInt("pitch", info.pitch);
    if (!info.name.isEmpty())
        a.setString("name", info.name);
    if (info.color != 0)
        a.setHexValue("color", info.color);
    if (info.hasScorePitch())
        a.setInt("scorePitch", info.scorePitch);
    if (info.notehead != 0)
        a.setString("notehead", textOfCode(info.notehead));
    if (info.technique != 0)
        a.setString("technique", textOfCode(info.technique));
    if (info.flags != 0)
        a.setString("flags", String::fromASCII(flagsText(info.flags).c_str()));
    return true;
}

bool PitchInfoList::PitchInfoObject::load(const Storage& storage) {
    const Attributes& a = *storage.getAttributes();
    info = PitchInfo();
    int64 number = 0;
    // The pitch is clamped while still 64 bits wide, so 200 becomes 127 and -5 becomes 0.
    // Narrowing first could turn a huge number into a valid-looking pitch.
    if (const AttributeEntry* entry = a.lookup("pitch"); entry && readNumber(entry->getValue(), number))
        info.pitch = int32(number < 0 ? 0 : number > 127 ? 127 : number);
    if (const AttributeEntry* entry = a.lookup("name"))
        entry->getValue().toString(info.name);
    if (const AttributeEntry* entry = a.lookup("color")) {
        const Variant& value = entry->getValue();
        // A colour may be stored as a number or as hexadecimal text. "FF8000" reads as 0xFF8000,
        // and a text that does not begin with a hexadecimal number gives 0, which means no colour.
        // Only the low 32 bits are kept.
        if (readNumber(value, number)) {
            info.color = uint32(number);
        } else {
            String text;
            value.toString(text);
            int64 hex = 0;
            const std::string digits = MutableCString(text, Encoding::kASCII).text();
            char* end = nullptr;
            hex = int64(std::strtoull(digits.c_str(), &end, 16));
            info.color = end != digits.c_str() ? uint32(hex) : 0;
        }
    }
    // A score pitch outside 0..127 is none, so it reads as none and saves as none.
    if (const AttributeEntry* entry = a.lookup("scorePitch"); entry && readNumber(entry->getValue(), number))
        info.scorePitch = number >= 0 && number <= 127 ? int32(number) : -1;
    String text;
    if (a.getString("notehead", text)) {
        const uint32 code = codeOfText(text);
        // An unknown code becomes 0, which save leaves out, so it disappears from the document the
        // next time the entry is saved. The technique below is handled alike.
        info.notehead = isNoteheadCode(code) ? code : 0;
    }
    if (a.getString("technique", text)) {
        const uint32 code = codeOfText(text);
        info.technique = isNotationCode(code) ? code : 0;
    }
    if (a.getString("flags", text))
        info.flags = readFlags(MutableCString(text, Encoding::kUTF8).text());
    return true;
}

//------------------------------------------------------------------------------------------
// PitchInfoList
//------------------------------------------------------------------------------------------

const PitchInfo* PitchInfoList::getEntry(int32 index) const {
    return index >= 0 && index < countEntries() ? &entries[size_t(index)] : nullptr;
}

// Looks the pitch up in a table of 128 positions that is filled on the first call after a change.
// The unsigned comparison rejects negative pitches along with those above 127. The result points
// into entries, so it must not be kept across a call that adds to, reorders or reloads the list.
const PitchInfo* PitchInfoList::findEntryForPitch(int32 pitch) const {
    if (uint32(pitch) > 127)
        return nullptr;
    if (!pitchIndexValid) {
        pitchIndex.fill(-1);
        // Later entries overwrite earlier ones, so of two entries with the same pitch the last is
        // found. updateEntry and findEntryByName stop at the first match instead.
        for (size_t i = 0; i < entries.size(); i++)
            if (uint32(entries[i].pitch) <= 127)
                pitchIndex[size_t(entries[i].pitch)] = int16(i);
        pitchIndexValid = true;
    }
    const int16 index = pitchIndex[size_t(pitch)];
    return index < 0 ? nullptr : &entries[size_t(index)];
}

const PitchInfo* PitchInfoList::findEntryByName(const String& name) const {
    for (const PitchInfo& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Rebuilds the list in the order of the given pitches, of which there must be 128; pitches without
// an entry are skipped. If the number of collected entries differs from the list, nothing changes
// and the result is false: with entries at 36, 38 and 40, an order naming only 36 and 38 collects
// two of three and is refused.
bool PitchInfoList::applyOrder(const int32 pitches[128]) {
    std::vector<PitchInfo> ordered;
    for (int32 i = 0; i < 128; i++)
        if (const PitchInfo* entry = findEntryForPitch(pitches[i]))
            ordered.push_back(*entry);
    if (ordered.size() != entries.size())
        return false;
    bool same = true;
    for (size_t i = 0; i < entries.size() && same; i++)
        same = entries[i].pitch == ordered[i].pitch;
    // An order that is already in place counts as success but sends no signal.
    if (same)
        return true;
    entries = std::move(ordered);
    // The index stores positions in entries, and these have just moved.
    pitchIndexValid = false;
    signalChange(false);
    return true;
}

// Appends without looking for an existing entry of the same pitch and without signalling;
// updateEntry and load do the signalling after their calls. A full list gives false.
bool PitchInfoList::addEntry(const PitchInfo& entry) {
    pitchIndexValid = false;
    if (countEntries() >= kMaxEntries)
        return false;
    if ((entry.flags & PitchInfo::kKeySwitch) && entry.name.isEmpty()) {
        PitchInfo named = entry;
        named.name = String::fromASCII("Key Switch ");
        // A key switch without a name is numbered by its place in the list, so with four entries
        // present the next becomes "Key Switch 5".
        named.name.appendIntValue(countEntries() + 1);
        entries.push_back(named);
    } else {
        entries.push_back(entry);
    }
    return true;
}

void PitchInfoList::visitEntries(const std::function<void(const String&)>& titleVisitor,
                                 const std::function<void(const PitchInfo&)>& entryVisitor) const {
    if (titleVisitor)
        titleVisitor(title);
    if (entryVisitor)
        for (const PitchInfo& entry : entries)
            entryVisitor(entry);
}

// Changes the first entry with the same pitch, limited to the parts selected by mask, or adds a
// new one. The pitch itself is never altered here, so the index stays valid for an existing entry.
// The return value is 0 on every path and says nothing about whether something changed.
int32 PitchInfoList::updateEntry(const PitchInfo& entry, int32 mask) {
    for (PitchInfo& existing : entries) {
        if (existing.pitch != entry.pitch)
            continue;
        bool changed = false;
        if ((mask & kUpdateName) && existing.name != entry.name) {
            existing.name = entry.name;
            changed = true;
        }
        if ((mask & kUpdateColor) && existing.color != entry.color) {
            existing.color = entry.color;
            changed = true;
        }
        if ((mask & kUpdateVisibility) && existing.getVisibility() != entry.getVisibility()) {
            // Both visibility bits are cleared before one is set, so show and hide cannot remain
            // together and the other flags survive. If the given entry has both, show is taken.
            existing.flags = (existing.flags & ~uint32(PitchInfo::kShow | PitchInfo::kHide)) |
                             (entry.flags & PitchInfo::kShow ? uint32(PitchInfo::kShow)
                              : entry.flags & PitchInfo::kHide ? uint32(PitchInfo::kHide) : 0u);
            changed = true;
        }
        if ((mask & kUpdateNotation) && (existing.scorePitch != entry.scorePitch || existing.notehead != entry.notehead ||
                                         existing.technique != entry.technique)) {
            existing.scorePitch = entry.scorePitch;
            existing.notehead = entry.notehead;
            existing.technique = entry.technique;
            // This signal includes the general change message, so it also covers a name, colour or
            // visibility changed above.
            signalChange(true);
            return 0;
        }
        if (changed)
            signalChange(false);
        return 0;
    }
    // Nothing is added for a pitch that has no entry when the new data is empty. An existing entry
    // that becomes empty stays in the list, but save leaves it out.
    if (entry.isEmpty())
        return 0;
    addEntry(entry);
    signalChange(entry.hasScorePitch());
    return 0;
}

// Both messages are deferred rather than sent on the spot. "notationDataChanged" comes in addition
// to the general change, for listeners that depend on score pitch, notehead or technique.
void PitchInfoList::signalChange(bool notation) {
    deferChanged();
    if (notation)
        deferSignal(adopt<IMessage>(new Message(CString("notationDataChanged"))));
}

const FileType& PitchInfoList::getPitchListFileType() {
    // The initialiser runs once, on the first call, so the description keeps the translation that
    // was current at that moment.
    static const FileType* type = [] {
        auto* made = new FileType(nullptr, "pitchlist", "application/x.veltrona-pitchlist+xml");  // kept until exit
        made->description = kPitchNamesText.getText();
        return made;
    }();
    return *type;
}

bool PitchInfoList::getFormat(FileType& format) const {
    format = getPitchListFileType();
    return true;
}

// Permits a native path only if its extension is "pitchlist", in upper or lower case, and it lies
// in one of the four folders listed below. On refusal, reason tells which of the two conditions
// failed.
bool PitchInfoList::isPermittedLocation(const IUrl& location, String& reason) {
    reason.empty();
    String extension;
    if (!location.isNativePath() || !location.getExtension(extension) ||
        extension.compare(String::fromASCII("pitchlist"), StringFlags::kIgnoreCase) != 0) {
        reason = String::fromASCII("a pitch list is a file with the extension \"pitchlist\"");
        return false;
    }
    const uint32 folders[] = {ISystem::kContentLocation, ISystem::kAppsLocation, ISystem::kSharedAppsLocation,
                              ISystem::kSettingsLocation};
    for (const uint32 kind : folders) {
        Url folder;
        // A folder that the system cannot supply, or supplies with an empty path, is skipped and
        // permits nothing.
        if (GetSystem()->getLocation(folder, kind) && !folder.getPath().isEmpty() && folder.contains(location))
            return true;
    }
    reason = String::fromASCII("a pitch list is saved and loaded only in the content folder or the application's folders");
    return false;
}

bool PitchInfoList::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    if (!title.isEmpty())
        a.setString("title", title);
    // Key switches and empty entries are not stored, and load applies the same filter to what it
    // reads. The new object is passed with kTakeOver, so it is not released here.
    for (const PitchInfo& entry : entries)
        if (!(entry.flags & PitchInfo::kKeySwitch) && !entry.isEmpty())
            a.queueObject(CString(), new PitchInfoObject(entry), IAttributeList::kTakeOver);
    return true;
}

// Replaces the title and all entries instead of merging. Entries beyond kMaxEntries are dropped
// because the result of addEntry is not checked. The signal includes notation since old or new
// entries may carry such data.
bool PitchInfoList::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    title.empty();
    a.getString("title", title);
    entries.clear();
    pitchIndexValid = false;
    while (auto stored = adopt(static_cast<PitchInfoObject*>(a.unqueueObject(CString(), &PitchInfoObject::metaClass))))
        if (!(stored->info.flags & PitchInfo::kKeySwitch) && !stored->info.isEmpty())
            addEntry(stored->info);
    signalChange(true);
    return true;
}

bool PitchInfoList::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (method == CString("getPitchName")) {
        const Variant& argument = message.getArg(0);
        int64 pitch = -1;
        readNumber(argument, pitch);
        // The range is checked on the 64-bit value, since 4294967332 narrowed to 32 bits would
        // pass as pitch 36. A pitch without an entry yields an empty name, and the call still
        // counts as handled.
        const PitchInfo* entry = pitch >= 0 && pitch <= 127 ? findEntryForPitch(int32(pitch)) : nullptr;
        result.fromString(entry ? entry->name : String());
        return true;
    }
    // Checks the location before StorableObject gets to handle the call. A missing argument object
    // or a refused location ends here with the result false, while the return value true marks the
    // message as handled. A permitted call falls through to the base class.
    if (method == CString("saveToFile") || method == CString("loadFromFile")) {
        const Variant& argument = message.getArg(0);
        auto location = adopt(argument.isObject() ? queryInterfaceOf<IUrl>(argument.objectValue()) : nullptr);
        String reason;
        if (!location || !isPermittedLocation(*location, reason)) {
            result.setBool(false);
            return true;
        }
    }
    return StorableObject::invokeMethod(result, message);
}

const AllowedClasses& PitchInfoList::getAllowedClasses() const {
    static const AllowedClasses* allowed = new AllowedClasses(&PitchInfoObject::metaClass);  // kept until exit
    return *allowed;
}

//------------------------------------------------------------------------------------------
// PitchNameSettings
//------------------------------------------------------------------------------------------

PitchNameSettings::PitchNameSettings() {
    for (int32 k = 0; k < 128; k++)
        order[size_t(k)] = k;
}

// Resets everything first, so values absent from the storage end up as defaults and not as
// leftovers of an earlier load.
bool PitchNameSettings::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    for (int32 k = 0; k < 128; k++) {
        order[size_t(k)] = k;
        visibility[size_t(k)] = 0;
    }
    useSettingsOrder = false;
    int64 number = 0;
    if (const AttributeEntry* entry = a.lookup("useSettingsOrder"); entry && readNumber(entry->getValue(), number))
        useSettingsOrder = number != 0;
    for (int32 k = 0; k < 128; k++) {
        // Positions are stored by sequence, not by a key: the first queued object belongs to
        // position 0, the next to 1. Reading stops when the queue runs out, so with three objects
        // the positions 3 to 127 keep their own number as order and 0 as visibility.
        auto position = adopt(static_cast<Attributes*>(a.unqueueObject(CString(), &Attributes::metaClass)));
        if (!position)
            break;
        if (const AttributeEntry* entry = position->lookup("order"); entry && readNumber(entry->getValue(), number))
            order[size_t(k)] = TimeValueReader::saturate32(number);
        if (const AttributeEntry* entry = position->lookup("visibility"); entry && readNumber(entry->getValue(), number))
            visibility[size_t(k)] = TimeValueReader::saturate32(number);
    }
    return true;
}

}  // namespace Quorix
