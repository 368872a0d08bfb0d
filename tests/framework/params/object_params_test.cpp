// CommandParam, ColorParam, ImageProvider and TextModelProvider with the headless GUI services.
#include "quorix/params/objectparams.h"
#include "quorix/object/identifiers.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <limits>

using namespace Quorix;
using namespace Quorix::Test;

namespace object_params_test {

// The references an object holds now.
uint32 countOf(IUnknown* object) {
    // The count can only be read as the result of release, so a retain goes first. The pair leaves
    // the count as it was, and the release here cannot drop the last reference.
    object->retain();
    return object->release();
}

//------------------------------------------------------------------------------------------
// CommandParam
//------------------------------------------------------------------------------------------

// A controller that handles commands and records them.
class CommandController : public RecordingController, public ICommandHandler {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        // Answers for the command handler first and leaves every other id to the recording
        // controller. The parameter is connected through the plain controller pointer, so this
        // query is its way to the handler.
        QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
        return RecordingController::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    bool checkCommandCategory(const CommandMsg&) override { return true; }
    // Logs category, name and flags, so a test can tell a run ("... 0") from a check ("... 1"),
    // and gives back whatever the test put in answer.
    bool interpretCommand(const CommandMsg& message) override {
        log.push_back(std::string("command ") + message.category.text() + "/" + message.name.text() + " " +
                      std::to_string(message.flags));
        invoker = message.invoker;
        return answer;
    }
    bool answer = true;
    // Kept without a reference and used only to compare identity.
    IUnknown* invoker = nullptr;
};

// A press with update on goes through three steps: the value becomes 1 and is announced, the
// command goes to the controller, then the value falls back to 0 and is announced again.
TEST(CommandParam, SettingItCarriesOutTheCommandAndSwitchesBack) {
    CommandController controller;
    CommandParam parameter("start");
    parameter.setCommand("Transport", "Start");
    parameter.connect(controller.asController(), 1);
    // With this flag the parameter's signals also reach the controller as "notify changed". The
    // next test leaves it out, and its log holds the command alone.
    parameter.setFlag(ParamFlags::kObservedByController, true);
    Watch watch(parameter.asParameter());

    parameter.setValue(Variant(int32(1)), true);
    // The order matters: the command runs between the two notices, while the button is still on.
    // Flags of 0 mean carry out, not just check.
    EXPECT_EQ(controller.log, (Log{"notify changed", "command Transport/Start 0", "notify changed"}));
    EXPECT_EQ(controller.invoker, static_cast<IUnknown*>(parameter.asObject()));
    Variant value;
    parameter.getValue(value);
    EXPECT_EQ(value, Variant(int32(0)));
    EXPECT_EQ(watch.flushed(), Log{"changed"});  // the two notices merge in the event loop

    // Without update the button stays on and nothing runs; the next press finds it on.
    controller.log.clear();
    parameter.setValue(Variant(int32(1)), false);
    parameter.setValue(Variant(int32(1)), true);
    EXPECT_EQ(controller.log, Log{"notify changed"});
    // Now setting 1 over 1 counts as a press again. The log then holds the notice from the silent
    // set, the notice of this press, the command at index 2 and the notice of switching back.
    parameter.setFlag(ParamFlags::kSignalAlways, true);
    parameter.setValue(Variant(int32(1)), true);
    EXPECT_EQ(controller.log.back(), "notify changed");
    EXPECT_EQ(controller.log[2], "command Transport/Start 0");

    // The clone carries its own reference, which the test must release.
    auto* copy = static_cast<CommandParam*>(parameter.clone());
    EXPECT_STREQ(copy->getCategory().text(), "Transport");
    EXPECT_STREQ(copy->getCommandName().text(), "Start");
    EXPECT_EQ(copy->getType(), ParamType::kCommand);
    copy->release();
}

// updateEnabled sends the command to the handler with the check-only flag and takes the returned
// bool as the enabled state, so nothing is carried out.
TEST(CommandParam, EnabledFollowsTheCommand) {
    CommandController controller;
    CommandParam parameter("stop");
    parameter.setCommand("Transport", "Stop");
    parameter.connect(controller.asController(), 1);
    controller.answer = false;
    Watch watch(parameter.asParameter());
    parameter.updateEnabled();
    EXPECT_FALSE(parameter.isEnabled());
    EXPECT_EQ(controller.log, Log{"command Transport/Stop 1"});  // a check only
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    controller.answer = true;
    parameter.updateEnabled();
    EXPECT_TRUE(parameter.isEnabled());
}

TEST(CommandParam, WithoutAHandlerTheCommandTableAnswers) {
    ICommandTable* table = GetCommandTable();
    // The table is reached through a global function, so it is emptied before and after the test.
    // Entries left by other code would upset the record count and the indexes below.
    table->removeAll();
    RecordingController controller;  // no command handler
    CommandParam parameter("undo");
    parameter.setCommand("Edit", "Undo");
    parameter.connect(controller.asController(), 1);
    parameter.updateEnabled();
    EXPECT_FALSE(parameter.isEnabled());
    // Only now does the table know the command as enabled; the check before this found no entry
    // and disabled the parameter.
    table->setCommand("Edit", "Undo", true);
    parameter.updateEnabled();
    EXPECT_TRUE(parameter.isEnabled());
    parameter.setValue(Variant(int32(1)), true);
    // Two calls of updateEnabled left check records at 0 and 1, and the press left the executed
    // one at 2. The count is asserted because the reads by index depend on it.
    ASSERT_EQ(table->countRecords(), 3);
    CommandRecord record;
    ASSERT_TRUE(table->getRecord(record, 0));
    EXPECT_FALSE(record.execute);
    EXPECT_EQ(record.flags, CommandMsg::kCheckOnly);
    ASSERT_TRUE(table->getRecord(record, 2));
    EXPECT_TRUE(record.execute);
    EXPECT_EQ(record.flags, 0);
    EXPECT_STREQ(record.category.text(), "Edit");
    EXPECT_STREQ(record.name.text(), "Undo");
    EXPECT_TRUE(controller.log.empty());  // paramChanged is never called
    table->removeAll();
}

//------------------------------------------------------------------------------------------
// ColorParam
//------------------------------------------------------------------------------------------

uint32 colorOf(const ColorParam& parameter) {
    Color color;
    parameter.getColor(color);
    return color.argb;
}

// Numbers are taken as 64-bit integers and cut to their low 32 bits: 0x1FF102030 loses bit 32 and
// gives 0xFF102030, and 255.9 loses its fraction and gives 0xFF. A text that is no number gives 0.
TEST(ColorParam, ValuesAreTheLow32Bits) {
    ColorParam parameter("c");
    EXPECT_EQ(parameter.getType(), ParamType::kColor);
    EXPECT_EQ(colorOf(parameter), 0xFF000000u);
    struct Case {
        Variant input;
        uint32 expected;
    } cases[] = {
        {Variant(int64(0x1FF102030)), 0xFF102030u},
        {Variant(int32(-1)), 0xFFFFFFFFu},
        {Variant(255.9), 0x000000FFu},
        {Variant("4096"), 0x00001000u},
        {Variant("red"), 0u},
        {Variant(std::numeric_limits<double>::quiet_NaN()), 0u},  // refused: stays
        {Variant(std::numeric_limits<double>::infinity()), 0u},
        {Variant(1e300), 0xFFFFFFFFu},  // saturated, then the low 32 bits
    };
    // One parameter runs through all rows without a reset, so order counts: the NaN and infinity
    // rows expect 0 because "red" left 0 behind.
    for (const Case& c : cases) {
        parameter.setValue(c.input, false);
        EXPECT_EQ(colorOf(parameter), c.expected);
    }
    Variant value;
    parameter.setValue(Variant(int64(0xFF102030)), false);
    parameter.getValue(value);
    // The top bit is set, so the same 32 bits read back as the negative number -15720400.
    EXPECT_EQ(value, Variant(int32(0xFF102030u)));  // signed 32-bit

    // The reported range of 0 to 1 does not limit what setValue accepts, as the full 32-bit
    // colours above show.
    Variant min, max;
    parameter.getMin(min);
    parameter.getMax(max);
    EXPECT_EQ(min, Variant(int32(0)));
    EXPECT_EQ(max, Variant(int32(1)));
    EXPECT_EQ(parameter.getPrecision(), 1);
}

// The normalised value is the low 24 bits over 0xFFFFFF. Going back, 0.5 gives 8388607.5, cut to
// 0x7FFFFF, and the alpha byte becomes 0.
TEST(ColorParam, NormalisedValuesIgnoreAlphaAndSaturate) {
    ColorParam parameter("c");
    parameter.setValue(Variant(int32(-1)), false);
    EXPECT_EQ(parameter.getNormalized(), 1.f);
    parameter.setValue(Variant(int64(0x80000000)), false);
    EXPECT_EQ(parameter.getNormalized(), 0.f);
    struct Case {
        float normalized;
        uint32 expected;
    } cases[] = {
        {1.f, 0x00FFFFFFu},
        {0.f, 0u},
        {0.5f, 0x007FFFFFu},
        {2.f, 0x00FFFFFFu},
        {-1.f, 0u},
        {1e30f, 0x00FFFFFFu},
        {std::numeric_limits<float>::quiet_NaN(), 0x00FFFFFFu},  // refused: the colour stays
    };
    // Starts with alpha 0xFF so that the first row, 1.0 giving 0x00FFFFFF, shows the alpha being
    // cleared. The NaN row expects the colour left by the row before it.
    parameter.setValue(Variant(int32(-1)), false);
    for (const Case& c : cases) {
        parameter.setNormalized(c.normalized, false);
        EXPECT_EQ(colorOf(parameter), c.expected) << c.normalized;
    }
}

TEST(ColorParam, TextsAndColorChanges) {
    RecordingController controller;
    ColorParam parameter("c");
    parameter.connect(controller.asController(), 1);
    // Eight digits give alpha, red, green and blue; six digits leave alpha at 0xFF.
    parameter.fromString(String::fromASCII("#80102030"), true);
    EXPECT_EQ(colorOf(parameter), 0x80102030u);
    parameter.fromString(String::fromASCII("#405060"), true);  // starts from opaque black
    EXPECT_EQ(colorOf(parameter), 0xFF405060u);
    parameter.fromString(String::fromASCII("blue"), true);
    EXPECT_EQ(colorOf(parameter), 0xFF405060u);
    String long_(String::fromASCII("#"));
    for (int i = 0; i < 300; i++)
        long_.appendASCII("0");
    parameter.fromString(long_, true);
    EXPECT_EQ(colorOf(parameter), 0xFF405060u);
    // Only the two texts that parsed reached the controller. The colour name and the 301-character
    // text changed nothing and reported nothing.
    EXPECT_EQ(controller.log.size(), 2u);

    String out;
    parameter.asParameter()->toString(out);
    EXPECT_EQ(text(out), "#FF405060");
    // Prints the value passed in, not the parameter's own colour, and keeps leading zeros.
    parameter.printValue(out, Variant(int32(0x01020304)));
    EXPECT_EQ(text(out), "#01020304");

    // Delivers the signals still waiting from the texts above, so that the new watch sees only
    // what follows.
    flushSignals();
    Watch watch(parameter.asParameter());
    parameter.setColor(Color(0xFF405060u), true);  // the same: nothing, signalAlways or not
    parameter.setFlag(ParamFlags::kSignalAlways, true);
    parameter.setColor(Color(0xFF405060u), true);
    EXPECT_TRUE(watch.flushed().empty());
    EXPECT_EQ(controller.log.size(), 2u);
    // Without update the observers still get their signal, but the controller is not called.
    parameter.setColor(Color(0xFF000001u), false);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    EXPECT_EQ(controller.log.size(), 2u);

    auto* copy = static_cast<ColorParam*>(parameter.clone());
    copy->setColor(Color(0xFFFFFFFFu), false);
    EXPECT_EQ(colorOf(parameter), 0xFF000001u);  // independent colours
    EXPECT_EQ(colorOf(*copy), 0xFFFFFFFFu);
    copy->release();
}

TEST(ColorParam, StepsThroughAndObservesItsPalette) {
    IColorPalette* palette = CreateColorPalette();
    palette->addColor(Color(0xFFFF0000u));
    palette->addColor(Color(0xFF00FF00u));
    ColorParam parameter("c");
    EXPECT_FALSE(parameter.canIncrement());
    parameter.increment();  // no palette: nothing
    EXPECT_EQ(colorOf(parameter), 0xFF000000u);

    Object notAPalette;
    // An object that offers no palette interface is not taken as a palette, so stepping stays off.
    parameter.setPalette(notAPalette.asUnknown());
    EXPECT_FALSE(parameter.canIncrement());

    // This flag lets palette changes go out as rangeChanged; with it cleared further down, neither
    // a new colour nor setting the palette again is announced.
    parameter.setFlag(ParamFlags::kMutable, true);
    Watch watch(parameter.asParameter());
    parameter.setPalette(palette);
    EXPECT_EQ(parameter.getPalette(), palette);
    // One reference belongs to the test and one to the parameter.
    EXPECT_EQ(countOf(palette), 2u);
    EXPECT_EQ(watch.observer.log, Log{"rangeChanged"});  // at once
    EXPECT_TRUE(parameter.canIncrement());
    // Opaque black is not in the palette, so the first step lands on entry 0, red; the next goes
    // to green, and decrement returns to red.
    parameter.increment();
    EXPECT_EQ(colorOf(parameter), 0xFFFF0000u);
    parameter.increment();
    EXPECT_EQ(colorOf(parameter), 0xFF00FF00u);
    parameter.decrement();
    EXPECT_EQ(colorOf(parameter), 0xFFFF0000u);

    watch.clear();
    palette->addColor(Color(0xFF0000FFu));
    EXPECT_EQ(watch.observer.log, Log{"rangeChanged"});

    // A copy shares the palette but does not observe it.
    auto* copy = static_cast<ColorParam*>(parameter.clone());
    EXPECT_EQ(copy->getPalette(), palette);
    EXPECT_EQ(countOf(palette), 3u);
    Watch copyWatch(copy->asParameter());
    palette->addColor(Color(0xFF00FFFFu));
    EXPECT_TRUE(copyWatch.observer.log.empty());
    // The watch must let go before the release below, since it would otherwise outlive the copy it
    // watches.
    copyWatch.stop();
    copy->release();

    parameter.setFlag(ParamFlags::kMutable, false);
    watch.clear();
    palette->addColor(Color(0xFFFFFFFFu));
    parameter.setPalette(palette);
    EXPECT_TRUE(watch.observer.log.empty());
    // Passing null gives back the reference and also ends the observation, which the observer
    // count of 0 confirms.
    parameter.setPalette(nullptr);
    EXPECT_EQ(countOf(palette), 1u);
    auto subject = adopt(queryInterfaceOf<ISubject>(palette));
    EXPECT_EQ(GetSignalHandler()->countObservers(subject.get()), 0);
    subject.reset();
    palette->release();
}

//------------------------------------------------------------------------------------------
// ImageProvider, TextModelProvider
//------------------------------------------------------------------------------------------

TEST(ImageProvider, HoldsAnImage) {
    RecordingController controller;
    IImage* image = CreateImage(2, 2);
    ImageProvider parameter("image");
    parameter.connect(controller.asController(), 1);
    EXPECT_EQ(parameter.getType(), ParamType::kImage);
    parameter.setValue(Variant(image), true);
    EXPECT_EQ(parameter.getImage(), image);
    // The test and the parameter hold one reference each; the temporary variant is already gone.
    EXPECT_EQ(countOf(image), 2u);
    EXPECT_EQ(controller.log, Log{"changed image"});
    parameter.setImage(image, true);  // the same: nothing
    EXPECT_EQ(controller.log.size(), 1u);

    Variant value;
    parameter.getValue(value);
    ASSERT_TRUE(value.isObject());
    EXPECT_EQ(value.objectValue(), static_cast<IUnknown*>(image));
    // Emptied so that the counts below cover only the test, the parameter and the copy.
    value.clear();

    // Starts non-empty to show that printing a value that is no image clears the string.
    String out(String::fromASCII("x"));
    parameter.printValue(out, Variant(int32(1)));
    EXPECT_TRUE(out.isEmpty());

    auto* copy = static_cast<ImageProvider*>(parameter.clone());
    EXPECT_EQ(copy->getImage(), image);
    EXPECT_EQ(countOf(image), 3u);
    copy->release();

    Object notAnImage;
    // An object that is no image replaces the held one with null instead of being ignored.
    parameter.setValue(Variant(notAnImage.asUnknown()), false);
    EXPECT_EQ(parameter.getImage(), nullptr);
    // The image is put back first, so the null after fromString shows that a text drops it.
    parameter.setImage(image, false);
    parameter.fromString(String::fromASCII("1"), false);  // a text sets no image
    EXPECT_EQ(parameter.getImage(), nullptr);
    EXPECT_EQ(countOf(image), 1u);
    image->release();

    Object palette;
    parameter.setFlag(ParamFlags::kMutable, true);
    Watch watch(parameter.asParameter());
    parameter.setPalette(palette.asUnknown());
    EXPECT_EQ(watch.observer.log, Log{"rangeChanged"});
    // The palette here can be a plain object. It is declared after the parameter and so destroyed
    // before it, which is why the parameter must give up its reference first.
    parameter.setPalette(nullptr);
    EXPECT_EQ(palette.getRetainCount(), 1u);
}

TEST(TextModelProvider, TextsGoThroughTheModel) {
    RecordingController controller;
    TextModelProvider parameter("lyrics");
    parameter.connect(controller.asController(), 1);
    Watch watch(parameter.asParameter());
    // With no model there is nowhere to put the text, so it is dropped without a signal or a call
    // to the controller.
    parameter.fromString(String::fromASCII("ignored"), true);
    EXPECT_TRUE(watch.flushed().empty());
    EXPECT_TRUE(controller.log.empty());

    ITextModel* model = CreateTextModel(String::fromASCII("verse"));
    parameter.setValue(Variant(int32(3)), true);  // not an object: nothing
    EXPECT_EQ(parameter.getTextModel(), nullptr);
    parameter.setValue(Variant(model), false);
    EXPECT_EQ(parameter.getTextModel(), model);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    String out;
    parameter.asParameter()->toString(out);
    EXPECT_EQ(text(out), "verse");

    // The text is written into the shared model, so reading the model directly shows it. The
    // controller is called once, while the watch gets two entries.
    parameter.fromString(String::fromASCII("chorus"), true);
    model->getText(out);
    EXPECT_EQ(text(out), "chorus");
    EXPECT_EQ(controller.log, Log{"changed lyrics"});
    EXPECT_EQ(watch.flushed().size(), 2u);

    auto* copy = static_cast<TextModelProvider*>(parameter.clone());
    EXPECT_EQ(copy->getTextModel(), model);
    copy->release();
    Object notAModel;
    // An object without the text model interface removes the current model and its reference,
    // leaving only the test's own.
    parameter.setValue(Variant(notAModel.asUnknown()), false);
    EXPECT_EQ(parameter.getTextModel(), nullptr);
    EXPECT_EQ(countOf(model), 1u);
    model->release();
}

}  // namespace object_params_test
