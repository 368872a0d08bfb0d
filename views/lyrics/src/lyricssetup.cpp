/*
 * Holds the lyrics display's settings as parameters and turns their changes into messages. The
 * constructor creates the parameters, the getters read them back through numberOf, and
 * paramChanged signals what listeners must refresh. The grid list packs two settings into one
 * number, which getGridMode and getGridPeriod take apart for the ruler. Commands arrive at
 * interpretCommand, which looks up their handler in the commands table.
 */
#include "tessaly/views/lyrics/lyricssetup.h"

#include <cmath>

#include "quorix/object/attributes.h"
#include "quorix/object/boxed.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/params/listparam.h"
#include "tessaly/views/control/viewaccessor.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(LyricsDisplaySetup, Component, nullptr, CLASS_CREATE_FUNCTION(LyricsDisplaySetup), false)
DEFINE_CLASS_CLONE(LyricsDisplaySetup)

constinit const LyricsDisplaySetup::CommandRecord LyricsDisplaySetup::commands[] = {
    {"Lyrics", "Toggle Edit Mode", &LyricsDisplaySetup::onToggleEditMode, "State"},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// The sign of value picks the mode: -1 stands for note events and 0 for bars, while a positive
// value is a step in quarters, such as 0.5 for 1/8. translated marks titles that go through a
// localized string.
struct GridEntry {
    double value;
    const char* title;
    bool translated;
};
// getGridMode compares against the exact values -1.0 and 0.0, so those two entries must change
// together with it.
constexpr GridEntry kGridEntries[] = {
    {-1.0, "Note Events", true}, {0.0, "Bars", true},    {2.0, "1/2", false},    {1.0, "1/4", false},
    {0.5, "1/8", false},         {0.25, "1/16", false},  {0.125, "1/32", false},
};

// Default and starting value are separate: showRuler starts at 1 although its default is 0.
void setToggle(IParameter* p, bool storable, int32 value, int32 defaultValue) {
    p->setFlag(ParamFlags::kStorable, storable);
    p->setDefault(Variant(defaultValue));
    p->setValue(Variant(value), false);
}

}  // namespace

LyricsDisplaySetup::LyricsDisplaySetup(const String& name) : Component(name, String()) {
    ParamContainer& p = getParameters();
    // Edit mode is the one toggle here not flagged storable.
    setToggle(p.addParam(CString("editMode"), kEditMode), false, 0, 0);
    setToggle(p.addParam(CString("showRuler"), kShowRuler), true, 1, 0);
    setToggle(p.addParam(CString("showInputField"), kShowInputField), true, 0, 0);
    p.addString(CString("inputMethodContent"), kInputMethodContent);
    setToggle(p.addParam(CString("displayCentered"), kDisplayCentered), true, 0, 0);
    IParameter* ahead = p.addFloat(0.0, 4.0, CString("quartersAhead"), kQuartersAhead);
    ahead->setFlag(ParamFlags::kStorable, true);
    ahead->setPrecision(8);
    ahead->setDefault(Variant(1.0));
    ahead->setValue(Variant(0.0), false);
    IParameter* size = p.addFloat(kMinFontSize, kMaxFontSize, CString("displayFontSize"), kDisplayFontSize);
    size->setFlag(ParamFlags::kStorable, true);
    size->setDefault(Variant(15.0));
    size->setValue(Variant(15.0), false);
    IParameter* grid = p.addList(CString("gridlist"), kGridList);
    grid->setFlag(ParamFlags::kStorable, true);
    if (auto* list = dynamic_cast<ListParam*>(grid)) {
        for (const GridEntry& e : kGridEntries) {
            String title = String::fromASCII(e.title);
            if (e.translated) {
                // The two localized strings are static, so they are made once and shared by every
                // setup, while getText runs for each new list.
                static LocalizedString noteEvents("LyricsDisplaySetup", "Note Events");
                static LocalizedString bars("LyricsDisplaySetup", "Bars");
                title = (e.value < 0 ? noteEvents : bars).getText();
            }
            list->appendTitledValue(Variant(e.value), title, -1);
        }
        list->setDefault(Variant(int32(0)));
        // Selects the 1/4 entry, so a new setup starts with a grid of one tick per quarter.
        list->selectValue(Variant(1.0), false);
    }
}

IParameter* LyricsDisplaySetup::getParam(int32 tag) const {
    // The const_cast lets the const getters share this lookup. The parameter it returns can still
    // be modified, which the setters rely on.
    return const_cast<LyricsDisplaySetup*>(this)->getParameters().getParameterByTag(tag);
}

namespace {
// A missing parameter reads as 0, so the getters built on this answer false or 0 instead of
// failing.
double numberOf(IParameter* p) {
    if (!p)
        return 0.0;
    Variant v;
    p->getValue(v);
    return v.asDouble();
}
}  // namespace

bool LyricsDisplaySetup::isEditMode() const {
    return int64(numberOf(getParam(kEditMode))) != 0;
}

void LyricsDisplaySetup::setEditMode(bool on) {
    getParam(kEditMode)->setValue(Variant(on ? 1 : 0), false);
}

bool LyricsDisplaySetup::isShowRuler() const {
    return int64(numberOf(getParam(kShowRuler))) != 0;
}

bool LyricsDisplaySetup::isDisplayCentered() const {
    return int64(numberOf(getParam(kDisplayCentered))) != 0;
}

float LyricsDisplaySetup::getDisplayFontSize() const {
    return float(numberOf(getParam(kDisplayFontSize)));
}

void LyricsDisplaySetup::setDisplayFontSize(float size) {
    // NaN and infinities are dropped here and leave the current size in place.
    if (!std::isfinite(size))
        return;
    getParam(kDisplayFontSize)->setValue(Variant(double(size)), true);
}

double LyricsDisplaySetup::getQuartersAhead() const {
    return numberOf(getParam(kQuartersAhead));
}

// The valid flag is needed because 0.0 is a real selection (bars) as well as the result for a
// missing list, an empty list or a value that is not a number.
double LyricsDisplaySetup::selectedGridValue(bool& valid) const {
    valid = false;
    auto* list = dynamic_cast<ListParam*>(getParam(kGridList));
    if (!list || list->countEntries() == 0)
        return 0.0;
    Variant v;
    list->getSelectedValue(v);
    if (!v.isInt() && !v.isFloat())
        return 0.0;
    valid = true;
    return v.asDouble();
}

int32 LyricsDisplaySetup::getGridMode() const {
    bool valid = false;
    const double value = selectedGridValue(valid);
    // Without a usable selection this answers kDivision and getGridPeriod answers 1.0, which
    // together make a plain quarter grid.
    if (!valid)
        return kDivision;
    if (value == 0.0)
        return kBars;
    if (value == -1.0)
        return kNoteEvents;
    return kDivision;
}

double LyricsDisplaySetup::getGridPeriod() const {
    bool valid = false;
    const double value = selectedGridValue(valid);
    // Bars and note events have no fixed step. They get 1.0 because LyricsRulerPainter::drawTicks
    // draws nothing for a step that is not positive; it then works out the real step itself.
    if (!valid || value <= 0.0)
        return 1.0;
    return value;
}

bool LyricsDisplaySetup::paramChanged(IParameter* param) {
    switch (param->getTag()) {
    case kGridList:
        signal(Message(CString("rhythmicGridChanged")));
        break;
    case kShowInputField:
        // Focus is requested when the field is switched on, not when it is hidden.
        if (int64(numberOf(param)) != 0)
            if (auto* content = dynamic_cast<Object*>(getParam(kInputMethodContent)))
                content->signal(Message(CString("requestFocus")));
        break;
    case kInputMethodContent: {
        Variant v;
        param->getValue(v);
        // The text is copied before the parameter is emptied, and the signal goes out last.
        // Listeners get the text from the message and find the parameter already cleared for the
        // next input.
        const String text = v.asString();
        param->setValue(Variant(String()), false);
        signal(Message(CString("textInput"), Variant(text)));
        break;
    }
    case kDisplayCentered:
    case kDisplayFontSize:
    case kEditMode:
    case kShowRuler:
        signal(Message(CString("displayStyleChanged")));
        break;
    default:
        break;
    }
    return true;
}

bool LyricsDisplaySetup::checkCommandCategory(const CommandMsg& message) {
    // With children present, every category is accepted, not just "Lyrics".
    return message.category == "Lyrics" || countChildren() > 0;
}

bool LyricsDisplaySetup::onToggleEditMode(const CommandMsg& message) {
    // A check asks whether the command is available, so it must leave the mode unchanged.
    if (message.isCheckOnly())
        return true;
    bool state = !isEditMode();
    Variant value;
    // Without a "State" argument the mode flips. With one it is set outright, so repeating the
    // command with State 1 keeps edit mode on.
    if (IAttributeList* arguments = getCommandArguments(message);
        arguments && arguments->getAttribute(value, CString("State"))) {
        if (value.isString()) {
            // Text is parsed into a number first, so "1" works like 1. The copy keeps the source
            // intact while value is overwritten. Whatever is still not a number afterwards turns
            // edit mode off.
            const String text = value.asString();
            value.fromString(text);
        }
        state = (value.isInt() || value.isFloat()) && value.asLargeInt() != 0;
    }
    setEditMode(state);
    return true;
}

bool LyricsDisplaySetup::interpretCommand(const CommandMsg& message) {
    // The table ends at the record with a null category. A record with an empty name would match
    // every command of its category.
    for (const CommandRecord* record = commands; record->category; ++record) {
        if (message.category != CString(record->category))
            continue;
        if (record->name && record->name[0] && message.name != CString(record->name))
            continue;
        if ((this->*(record->handler))(message))
            return true;
        // Only the first matching record is tried. If its handler declines, the command goes on to
        // the base class.
        break;
    }
    return Component::interpretCommand(message);
}

}  // namespace Tessaly
