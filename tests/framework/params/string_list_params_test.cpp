// StringParam, ListParam, MenuParam, PaletteParam and ParamObjectList: texts, entries,
// selections, announcements and copies.
#include "parameter_values.h"
#include "quorix/params/listparam.h"
#include "quorix/object/formatter.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cmath>
#include <initializer_list>

using Quorix::Test::textOf;

using namespace Quorix;
using namespace Quorix::Test;

namespace string_list_params_test {

// Runs each case on a fresh parameter and checks two channels: the controller, whose calls are
// logged during fromString, and the observers, whose "changed" notice waits for a flush. The two
// can differ: without update only the observers hear of the new text, and with kNotifyBeforeChange
// the controller is called twice while the observers still get one notice.
TEST(StringParam, TextsAreComparedExactly) {
    struct Case {
        const char* name;
        uint32 flags;
        const char* initial;
        const char* next;
        bool update;
        Log controller;
        bool announced;
    } cases[] = {
        {"new text", 0, "a", "b", true, {"changed s"}, true},
        {"same text", 0, "a", "a", true, {}, false},
        {"case matters", 0, "a", "A", true, {"changed s"}, true},
        // Texts that collate equal are still other texts.
        {"control characters after nothing", 0, "", "\x03\x03", true, {"changed s"}, true},
        {"a control character more", 0, "a", "a\x01", true, {"changed s"}, true},
        {"without update", 0, "a", "b", false, {}, true},
        {"same with signalAlways", ParamFlags::kSignalAlways, "a", "a", true, {"changed s"}, true},
        {"before and after",
         ParamFlags::kNotifyBeforeChange,
         "a",
         "b",
         true,
         {"changed s", "changed s"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingController controller;
        StringParam parameter("s");
        // The first text is set before the controller connects, and the flush below delivers its
        // notice before the Watch exists. Without that order the setup would show up in the logs
        // being compared.
        parameter.fromString(String::fromASCII(c.initial), false);
        parameter.setFlag(c.flags, true);
        parameter.connect(controller.asController(), 1);
        flushSignals();
        Watch watch(parameter.asParameter());
        parameter.fromString(String::fromASCII(c.next), c.update);
        EXPECT_EQ(textOf(parameter.asParameter()), c.next);
        EXPECT_EQ(controller.log, c.controller);
        EXPECT_EQ(watch.flushed(), c.announced ? Log{"changed"} : Log{});
    }
}

// Numbers, normalized values and steps leave the text as it is, whereas setDefault converts what
// it gets into a text.
TEST(StringParam, TakesOnlyStrings) {
    StringParam parameter("s");
    EXPECT_EQ(parameter.getType(), ParamType::kString);
    parameter.setValue(Variant("text"), false);
    parameter.setValue(Variant(int32(5)), false);
    parameter.setValue(Variant(2.5), false);
    parameter.setNormalized(1.f, false);
    parameter.increment();
    parameter.decrement();
    EXPECT_EQ(textOf(parameter.asParameter()), "text");
    EXPECT_FALSE(parameter.canIncrement());
    EXPECT_EQ(parameter.getNormalized(), 0.f);
    Variant value, min, max;
    parameter.getValue(value);
    EXPECT_TRUE(value.isString());
    EXPECT_TRUE(value.isShared());
    // A text has no range, so both ends are reported as the integer 0.
    parameter.getMin(min);
    parameter.getMax(max);
    EXPECT_EQ(min, Variant(int32(0)));
    EXPECT_EQ(max, Variant(int32(0)));

    String out;
    parameter.printValue(out, Variant(int32(99)));  // the current text, whatever the value
    EXPECT_EQ(text(out), "text");

    // Unlike setValue, which ignored the integer 5 above, the default accepts it and stores it as
    // the text "5".
    parameter.setDefault(Variant(int32(5)));
    Variant defaultValue;
    parameter.getDefault(defaultValue);
    EXPECT_EQ(text(defaultValue.asString()), "5");

    StringParam other("o");
    other.takeValue(parameter.asParameter(), false);
    EXPECT_EQ(textOf(other.asParameter()), "text");
    IntParam number(0, 10, "n");
    other.takeValue(number.asParameter(), false);  // not a text: ignored
    EXPECT_EQ(textOf(other.asParameter()), "text");

    // A clone keeps the name but neither the current text nor the default. defaultValue still
    // holds "5" from above, so the empty result shows that getDefault overwrote it. The caller
    // owns the clone and must release it.
    auto* copy = static_cast<StringParam*>(parameter.clone());
    EXPECT_EQ(textOf(copy->asParameter()), "");
    copy->getDefault(defaultValue);
    EXPECT_EQ(text(defaultValue.asString()), "");
    EXPECT_STREQ(copy->getName().text(), "s");
    copy->release();
}

//------------------------------------------------------------------------------------------
// ListParam, MenuParam, PaletteParam, ParamObjectList
//------------------------------------------------------------------------------------------

std::string entryTexts(ListParam& list) {
    // Goes through printValue, with the index as the value, so formatters and titles take part in
    // the result. Each entry gets a new String because printValue can leave its output untouched,
    // and a reused one would then repeat the previous entry's text.
    std::string joined;
    for (int32 i = 0; i < list.countEntries(); i++) {
        String out;
        list.printValue(out, Variant(i));
        joined.append(i ? "," : "").append(text(out));
    }
    return joined;
}

// Returns a new list that the caller owns; the tests hand it to adopt. The position -1 appends, so
// the entries keep the order of the texts.
ListParam* letters(const char* name, std::initializer_list<const char*> texts) {
    auto* list = new ListParam(name);
    for (const char* t : texts)
        list->appendString(String::fromASCII(t), -1);
    return list;
}

// With no entries the maximum is count - 1 = -1, below the minimum of 0, yet the value stays 0.
// That 0 is not a usable index here: the selected object is null and the searches report -1 or
// false.
TEST(ListParam, StartsEmpty) {
    ListParam list("list");
    // selected starts as 5 so that the isEmpty check below proves getSelectedValue cleared it, not
    // that it was left alone.
    Variant min, max, selected(int32(5));
    list.getMin(min);
    list.getMax(max);
    list.getSelectedValue(selected);
    EXPECT_EQ(list.getType(), ParamType::kList);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(min, Variant(int32(0)));
    EXPECT_EQ(max, Variant(int32(-1)));
    EXPECT_TRUE(selected.isEmpty());
    list.setValue(Variant(int32(3)), false);
    EXPECT_EQ(list.getIntValue(), 0);
    EXPECT_EQ(list.getSelectedObject(), nullptr);
    EXPECT_EQ(list.findNearest(Variant(1.0)), -1);
    EXPECT_FALSE(list.selectNearest(Variant(1.0), false));
    String out(String::fromASCII("kept"));
    list.printValue(out, Variant(int32(0)));
    EXPECT_EQ(text(out), "kept");  // no entry: out as it was
}

TEST(ListParam, AppendingAndSelectingTexts) {
    ListParam list("list");
    Watch watch(list.asParameter());
    for (const char* letter : {"A", "B", "C"}) {
        list.appendString(String::fromASCII(letter), -1);
        EXPECT_EQ(watch.flushed(), Log{"changed"}) << letter;
        // flushed returns the whole log so far, so it is emptied to let each append be checked for
        // its own single notice.
        watch.clear();
    }
    EXPECT_EQ(list.getIntMax(), 2);
    EXPECT_TRUE(list.selectValue(Variant("B"), false));
    EXPECT_EQ(list.getIntValue(), 1);
    // Entries are matched by exact text, so "b" does not find "B". indexOf likewise compares
    // contents: the integer 2 is not taken as a position and gives -1.
    EXPECT_FALSE(list.selectValue(Variant("b"), false));
    EXPECT_EQ(list.indexOf(Variant("C")), 2);
    EXPECT_EQ(list.indexOf(Variant(int32(2))), -1);

    // Positions from 0 to the count insert there; others append. After X goes to the front there
    // are four entries, so 7 is past the end and puts Y last, at index 4; -3 appends W in the same
    // way.
    list.appendString(String::fromASCII("X"), 0);
    list.appendString(String::fromASCII("Y"), 7);
    list.appendString(String::fromASCII("Z"), 5);  // 5 = count: at the end
    list.appendString(String::fromASCII("W"), -3);
    EXPECT_EQ(entryTexts(list), "X,A,B,C,Y,Z,W");
    EXPECT_EQ(list.getIntMax(), 6);

    list.fromString(String::fromASCII("Y"), false);
    EXPECT_EQ(list.getIntValue(), 4);
    // No entry reads exactly "y", so the selection stays on index 4.
    list.fromString(String::fromASCII("y"), false);
    EXPECT_EQ(list.getIntValue(), 4);
    String out;
    list.asParameter()->toString(out);
    EXPECT_EQ(text(out), "Y");
    Variant selected;
    list.getSelectedValue(selected);
    EXPECT_EQ(text(selected.asString()), "Y");
}

// Removing entries pulls the selection back into the range that remains and tells the observers,
// but never calls the controller, whose log is still empty at the end.
TEST(ListParam, RemovingKeepsTheSelectionInside) {
    auto list = adopt(letters("list", {"A", "B", "C"}));
    RecordingController controller;
    list->connect(controller.asController(), 1);
    list->setValue(Variant(int32(2)), false);
    flushSignals();
    Watch watch(list->asParameter());
    // The selected entry, index 2, is the one removed, so the selection falls back to the new
    // maximum, 1.
    list->removeAt(2);
    EXPECT_EQ(list->getIntValue(), 1);
    EXPECT_EQ(list->getIntMax(), 1);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    // Indexes outside the list are ignored, so two entries remain.
    list->removeAt(5);
    list->removeAt(-1);
    EXPECT_EQ(list->countEntries(), 2);
    list->removeAt(0);
    EXPECT_EQ(entryTexts(*list), "B");
    EXPECT_EQ(list->getIntValue(), 0);
    list->removeAll();
    EXPECT_EQ(list->getIntMax(), -1);
    EXPECT_EQ(list->getIntValue(), 0);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(controller.log.empty());
}

// An entry with the text "-" is a separator that stepping passes over: from 0 the step up skips
// index 1 and lands on 2. If no selectable entry lies in that direction, the selection stays where
// it is.
TEST(ListParam, SteppingSkipsSeparators) {
    auto list = adopt(letters("list", {"A", "-", "B", "-", "-"}));
    list->increment();
    EXPECT_EQ(list->getIntValue(), 2);
    list->increment();  // only separators above
    EXPECT_EQ(list->getIntValue(), 2);
    list->decrement();
    EXPECT_EQ(list->getIntValue(), 0);
    list->decrement();
    EXPECT_EQ(list->getIntValue(), 0);
}

TEST(ListParam, ValueEntries) {
    ListParam list("values");
    list.appendValue(Variant(0.0), -1);
    list.appendValue(Variant(10.0), -1);
    list.appendValue(Variant(20.0), -1);
    // The smallest distance wins: 14 is 4 away from 10 and 6 away from 20, so index 1. A tie such
    // as 15 goes to the earlier entry, values beyond the ends get the end entries, and a text that
    // is no number gives index 0.
    struct Nearest {
        Variant value;
        int32 index;
    } nearest[] = {{Variant(14.0), 1},  {Variant(15.0), 1}, {Variant(int32(16)), 2},
                   {Variant(-50.0), 0}, {Variant("x"), 0},  {Variant(1e10), 2}};
    for (const Nearest& n : nearest)
        EXPECT_EQ(list.findNearest(n.value), n.index);
    EXPECT_TRUE(list.selectNearest(Variant(19.0), false));
    EXPECT_EQ(list.getIntValue(), 2);
    EXPECT_EQ(list.indexOf(Variant(int32(10))), 1);  // an integer finds the double

    Object other;
    // addObject takes over one reference, which the list releases when the entry goes. This retain
    // supplies it, so the count is back at 1 after removeAll; without it the list would give up
    // the reference that belongs to the local object.
    other.retain();
    list.addObject(&other, -1);
    list.appendString(String::fromASCII("text"), -1);
    list.appendTitledValue(Variant(int32(7)), String::fromASCII("Seven"), -1);
    Variant value;
    list.getValueAt(value, 0);
    EXPECT_EQ(value, Variant(0.0));
    list.getValueAt(value, 3);
    ASSERT_TRUE(value.isObject());
    EXPECT_EQ(value.objectValue(), other.asUnknown());
    value.clear();
    list.getValueAt(value, 4);
    EXPECT_TRUE(value.isString());
    EXPECT_TRUE(value.isShared());
    list.getValueAt(value, 5);
    EXPECT_EQ(value, Variant(int32(7)));
    // Index 6 is one past the last entry, and value comes back empty instead of keeping the 7 read
    // before.
    list.getValueAt(value, 6);
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(entryTexts(list), "0,10,20,,text,Seven");  // a plain Object has no text
    // A titled entry prints its title but is found by its value.
    EXPECT_EQ(list.indexOf(Variant(int32(7))), 5);

    // Delivers the notices left from the appends, so the Watch sees only what setValueAt causes.
    // Two of the four calls below succeed, and their notices merge into one "changed" for the
    // turn.
    flushSignals();
    Watch watch(list.asParameter());
    EXPECT_TRUE(list.setValueAt(1, Variant(11.0)));
    EXPECT_TRUE(list.setValueAt(4, Variant(int32(3))));  // a text entry: not a string, empty text
    // An object entry refuses a new value, and so does an index past the end.
    EXPECT_FALSE(list.setValueAt(3, Variant(int32(1))));
    EXPECT_FALSE(list.setValueAt(9, Variant(int32(1))));
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    list.getValueAt(value, 1);
    EXPECT_EQ(value, Variant(11.0));
    list.getValueAt(value, 4);
    EXPECT_EQ(text(value.asString()), "");
    list.setValueAt(5, Variant(int32(8)));
    list.getValueAt(value, 5);
    EXPECT_EQ(value, Variant(int32(8)));

    EXPECT_TRUE(list.selectObject(&other, false));
    EXPECT_EQ(list.getIntValue(), 3);
    EXPECT_EQ(list.getSelectedObject(), &other);
    Object stranger;
    // Objects are found by identity: another Object does not match, and null selects nothing even
    // though the list has entries without an object.
    EXPECT_FALSE(list.selectObject(&stranger, false));
    EXPECT_FALSE(list.selectObject(nullptr, false));
    list.removeAll();
    EXPECT_EQ(other.getRetainCount(), 1u);  // the list released its entry
}

// NaN and the infinities are ignored by both setters and print nothing. A finite number that is
// too large is clamped instead: 1e300 selects the last index, 2. Normalized 0.5 of the range 0 to
// 2 gives index 1.
TEST(ListParam, NumbersThatCannotBeIndexesLeaveTheSelection) {
    auto list = adopt(letters("list", {"A", "B", "C"}));
    list->setValue(Variant(int32(1)), false);
    for (double bad : {std::nan(""), 1.0 / 0.0, -1.0 / 0.0}) {
        list->setValue(Variant(bad), true);
        list->setNormalized(float(bad), true);
        EXPECT_EQ(list->getIntValue(), 1);
        String out(String::fromASCII("kept"));
        list->printValue(out, Variant(bad));
        EXPECT_EQ(text(out), "kept");
    }
    list->setValue(Variant(1e300), false);
    EXPECT_EQ(list->getIntValue(), 2);
    list->setNormalized(0.5f, false);
    EXPECT_EQ(list->getIntValue(), 1);
}

// Prints a number with " Hz" and reads it back.
class HertzFormatter : public FormatterBase {
public:
    bool printString(String& out, const Variant& value) override {
        // Returning false makes the list fall back to the entry's own text, which is how "Off"
        // still prints.
        if (!value.isInt() && !value.isFloat())
            return false;
        value.toString(out);
        out.appendASCII(" Hz");
        return true;
    }
    bool scanString(Variant& value, const String& text) override {
        int64 number = 0;
        // Both the ending " Hz" and a readable number are required. On failure value is left
        // unset, and the list goes on to search its entry texts.
        if (!text.endsWith(String::fromASCII(" Hz")) || !text.getIntValue(number))
            return false;
        value = number;
        return true;
    }
};

TEST(ListParam, FormattersPrintAndReadEntryValues) {
    ListParam list("frequency");
    auto formatter = adopt(new HertzFormatter);
    list.setFormatter(formatter->asFormatter());
    String out;
    list.printValue(out, Variant(int32(440)));  // empty: the value itself
    EXPECT_EQ(text(out), "440 Hz");

    list.appendValue(Variant(int32(100)), -1);
    list.appendValue(Variant(int32(200)), -1);
    list.appendString(String::fromASCII("Off"), -1);
    EXPECT_EQ(entryTexts(list), "100 Hz,200 Hz,Off");  // a text entry does not print: its text
    list.fromString(String::fromASCII("200 Hz"), false);
    EXPECT_EQ(list.getIntValue(), 1);
    // This scans to 2, which equals neither 100 nor 200, so index 2, the entry "Off", is selected.
    list.fromString(String::fromASCII("2 Hz"), false);  // not an entry: the number as index
    EXPECT_EQ(list.getIntValue(), 2);
    // Moves the selection to index 0 first; otherwise it would already be on "Off" and the next
    // check would prove nothing.
    list.fromString(String::fromASCII("100 Hz"), false);
    list.fromString(String::fromASCII("Off"), false);  // does not scan: the texts are searched
    EXPECT_EQ(list.getIntValue(), 2);
    list.fromString(String::fromASCII("nothing"), false);
    EXPECT_EQ(list.getIntValue(), 2);
}

// The copy takes over the selection and gets entry objects of its own, so emptying it leaves the
// original's three entries in place.
TEST(ListParam, CopiesCloneTheEntries) {
    auto list = adopt(letters("list", {"A", "B"}));
    list->appendValue(Variant(int32(3)), -1);
    list->setValue(Variant(int32(1)), false);
    auto* copy = static_cast<ListParam*>(list->clone());
    EXPECT_EQ(entryTexts(*copy), "A,B,3");
    EXPECT_EQ(copy->getIntValue(), 1);
    EXPECT_NE(copy->getEntry(0), list->getEntry(0));
    copy->removeAll();
    EXPECT_EQ(list->countEntries(), 3);
    copy->release();

    auto* made = static_cast<ListParam*>(ListParam::metaClass.createObject());
    EXPECT_EQ(made->getIntMax(), -1);
    EXPECT_EQ(ListParam::metaClass.classID, ParamClassID::kListParam);
    made->release();
}

// The message reaches the controller through its notify method at once, without a flush, and
// carries the menu itself as the subject.
TEST(MenuParam, ExtendMenuTellsTheControllersObserver) {
    MenuParam menu("menu");
    Object items;
    menu.extendMenu(items.asUnknown());  // no controller: nothing
    RecordingController controller;
    menu.connect(controller.asController(), 1);
    auto extender = adopt(queryInterfaceOf<IMenuParameter>(menu.asParameter()));
    ASSERT_NE(extender.get(), nullptr);
    extender->extendMenu(items.asUnknown());
    EXPECT_EQ(controller.log, Log{"notify extendMenu:[OBJECT]"});
    EXPECT_EQ(controller.subjects.back(), menu.asSubject());
    auto list = adopt(queryInterfaceOf<IListParameter>(menu.asParameter()));
    EXPECT_NE(list.get(), nullptr);
    EXPECT_EQ(menu.getType(), ParamType::kList);
}

// "rangeChanged" is sent at once, so the log is read without a flush. It is sent even though the
// same palette is set again; what matters is the kMutable flag, without which the first call
// stayed silent.
TEST(PaletteParam, AnnouncesANewPaletteWhenMutable) {
    PaletteParam parameter("palette");
    Object palette;
    Watch watch(parameter.asParameter());
    parameter.setPalette(palette.asUnknown());
    EXPECT_TRUE(watch.observer.log.empty());
    EXPECT_EQ(palette.getRetainCount(), 2u);
    parameter.setFlag(ParamFlags::kMutable, true);
    parameter.setPalette(palette.asUnknown());
    EXPECT_EQ(watch.observer.log, Log{"rangeChanged"});
    EXPECT_EQ(parameter.getPalette(), palette.asUnknown());
    auto* copy = static_cast<PaletteParam*>(parameter.clone());
    EXPECT_EQ(copy->getPalette(), palette.asUnknown());
    // The palette is shared, not cloned: one reference each for the test, the original and the
    // copy. Setting the same palette twice added no extra one.
    EXPECT_EQ(palette.getRetainCount(), 3u);
    copy->release();
    parameter.setPalette(nullptr);
    EXPECT_EQ(palette.getRetainCount(), 1u);
}

// add takes over the caller's reference, hence the two retains before it, and ignores null. When
// the list goes out of scope it releases both objects, which brings their counts back to 1.
TEST(ParamObjectList, HoldsItsObjects) {
    Object a, b;
    {
        ParamObjectList list;
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.getAt(0), nullptr);
        a.retain();
        b.retain();
        list.add(a.asUnknown());
        list.add(b.asUnknown());
        list.add(nullptr);
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(list.getAt(1), b.asUnknown());
        EXPECT_EQ(list.getAt(2), nullptr);
        EXPECT_EQ(list.getAt(-1), nullptr);
        // The list does not count references: retain still returns 1. Its life is that of the
        // enclosing block, so neither this call nor queryInterface is paired with a release.
        EXPECT_EQ(list.retain(), 1u);
        void* out = nullptr;
        EXPECT_EQ(list.queryInterface(IParamObjectList::iid, &out), kResultOk);
        EXPECT_EQ(out, static_cast<IParamObjectList*>(&list));
    }
    EXPECT_EQ(a.getRetainCount(), 1u);
    EXPECT_EQ(b.getRetainCount(), 1u);
}

}  // namespace string_list_params_test
