// Option pages, lists and the manager; option elements; the language option.
#include "options_test_support.h"
#include "tessaly/options/localeoption.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/listparam.h"
#include "quorix/params/paramcontainer.h"

namespace Tessaly::Test {
namespace {

class PageWithElements : public UserOption {
public:
    PageWithElements() : UserOption(String::fromASCII("Page")) {
        // The elements take over the parameters' references.
        addElement(new ConfigurationElement("GUI.Controls.Slider", "mode", new IntParam(0, 3, "mode")));
        addElement(new FrameworkOptionElement("GUI.Controls.Knob", "mode", new IntParam));
    }
};

TEST_F(OptionsTest, ElementsStoreOnlyModifiedValuesAndRestoreTheStoredOnes) {
    auto page = adopt(new PageWithElements);
    IParameter* slider = page->getParameters().findParameter("mode");
    IParameter* knob = page->getParameters().findParameter("GUI.Controls.Knob.mode");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(knob, nullptr);  // an unnamed parameter is named after section and key
    EXPECT_FALSE(page->needsApply());

    slider->setValue(Variant(int64(2)), true);
    EXPECT_TRUE(page->needsApply());
    EXPECT_TRUE(page->apply());
    EXPECT_FALSE(page->needsApply());
    Variant value;
    ASSERT_TRUE(Registry::instance().getValue(value, "GUI.Controls.Slider", "mode"));
    EXPECT_EQ(value.asInt(), 2);
    EXPECT_FALSE(GetFrameworkConfiguration()->getValue(value, "GUI.Controls.Knob", "mode"));

    GetFrameworkConfiguration()->setValue("GUI.Controls.Knob", "mode", Variant(int64(1)));
    slider->setValue(Variant(int64(3)), true);
    page->opened();
    knob->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    slider->getValue(value);
    EXPECT_EQ(value.asInt(), 2);
}

Variant text(const char* ascii) {
    const String string = String::fromASCII(ascii);
    Variant value(string);
    value.share();
    return value;
}

TEST(ConfigurationElementTest, ValuesCompareByKindWithNumbersAsFloats) {
    const struct {
        Variant a;
        Variant b;
        bool same;
    } cases[] = {{Variant(int64(1)), Variant(1.0), true},
                 {Variant(int64(1)), Variant(1.5), false},
                 {text("abc"), text("ABC"), false},
                 {text("abc"), text("abc"), true},
                 {text("1"), Variant(int64(1)), false},
                 {Variant(), Variant(), true},
                 {Variant(), Variant(int64(0)), false}};
    for (const auto& c : cases)
        EXPECT_EQ(ConfigurationElement::sameValue(c.a, c.b), c.same);
}

TEST_F(OptionsTest, BoundParametersAndRegistryFollowEachOther) {
    Registry::instance().setValue("A.B", "c", Variant(int64(7)));
    ConfigurationComponent& configuration = ConfigurationComponent::instance();
    auto* param = new IntParam;
    ASSERT_TRUE(configuration.bindParameter("A.B", "c", param));
    Variant value;
    param->getValue(value);
    EXPECT_EQ(value.asInt(), 7);
    param->setValue(Variant(int64(9)), true);
    ASSERT_TRUE(Registry::instance().getValue(value, "A.B", "c"));
    EXPECT_EQ(value.asInt(), 9);
    Registry::instance().setValue("A.B", "c", Variant(int64(11)));
    param->getValue(value);
    EXPECT_EQ(value.asInt(), 11);
}

TEST_F(OptionsTest, TheLastPageIsStoredInTheUserSettingsAndRestoredByTheNextManager) {
    EXPECT_TRUE(UserOptionManager::instance().getMainList().getLastSelected().isEmpty());
    EXPECT_EQ(UserOptionManager::instance().getMainList().getName(), String::fromASCII("UserOptions"));
    UserOptionManager::instance().getMainList().setLastSelected(String::fromASCII("LocaleOption"));
    UserOptionManager::shutdown();  // as at the end of the program
    Variant stored;
    ASSERT_TRUE(Settings::getUserSettings().getAttributes(String::fromASCII("UserOptions"))->getAttribute(stored, "lastSelected"));
    EXPECT_EQ(stored.asString(), String::fromASCII("LocaleOption"));
    EXPECT_FALSE(UserOptionManager::exists());
    EXPECT_EQ(UserOptionManager::instance().getMainList().getLastSelected(), String::fromASCII("LocaleOption"));
}

TEST_F(OptionsTest, ListsCountChildrenAndReferencesAndSkipOtherChildren) {
    auto list = adopt(new UserOptionList(String::fromASCII("Extra")));
    EXPECT_EQ(list->getName(), String::fromASCII("Extra"));
    EXPECT_EQ(list->getTitle(), String::fromASCII("Extra"));
    list->addChild(adopt(new UserOption(String::fromASCII("First"))));
    list->addChild(adopt(new Component(String::fromASCII("NotAnOption"))));
    auto referenced = adopt(new UserOption(String::fromASCII("Referenced")));
    list->addOptionReference(referenced->asUserOption());
    ASSERT_EQ(list->countOptions(), 3);
    EXPECT_EQ(list->getOption(0)->getName(), String::fromASCII("First"));
    EXPECT_EQ(list->getOption(1), nullptr);
    EXPECT_EQ(list->getOption(2), referenced->asUserOption());
    EXPECT_EQ(list->getOption(3), nullptr);
    EXPECT_EQ(list->getOption(-1), nullptr);
}

TEST_F(OptionsTest, AParameterChangeIsPassedOnOnceAsChangedOfThePage) {
    auto page = adopt(new PageWithElements);
    Recorder recorder;
    page->addObserver(recorder.asObserver());
    page->getParameters().findParameter("mode")->setValue(Variant(int64(1)), true);
    GetSignalHandler()->flush();
    EXPECT_EQ(recorder.withId("changed").size(), 1u);
    recorder.messages.clear();
    page->notify(recorder.asSubject(), Message("changed"));  // not from a parameter
    EXPECT_TRUE(recorder.messages.empty());
    page->removeObserver(recorder.asObserver());
}

//------------------------------------------------------------------------------------------
// Language option
//------------------------------------------------------------------------------------------

class LocaleOptionTest : public OptionsTest {
protected:
    LocaleOptionTest() {
        GetLanguageManager()->setLanguage("en");
        GetLanguageManager()->addLanguagePack("de", String::fromASCII("German"), "/packs/German.langpack");
        GetLanguageManager()->addLanguagePack("fr", String::fromASCII("French"), "/packs/French.langpack");
        option = adopt(new LocaleOption);
        option->addLanguagePacks();
        restartSink.enable(true);
    }
    ~LocaleOptionTest() override { restartSink.enable(false); }

    void choose(int64 index) { option->getLanguageList().setValue(Variant(index), true); }
    int64 selected() {
        Variant value;
        option->getLanguageList().getValue(value);
        return value.asLargeInt();
    }

    AutoPtr<LocaleOption> option;
    Recorder application;
    SignalSink restartSink{"Quorix.Application", application.asObserver()};
};

TEST_F(LocaleOptionTest, TheListHoldsEnglishAndThePacksWithTheCurrentSelected) {
    ListParam& list = option->getLanguageList();
    ASSERT_EQ(list.countEntries(), 3);
    const char* titles[] = {"English", "German", "French"};
    for (int32 i = 0; i < 3; i++) {
        String text;
        list.getEntry(i)->toString(text);
        EXPECT_EQ(text, String::fromASCII(titles[i]));
    }
    EXPECT_EQ(selected(), 0);
}

TEST_F(LocaleOptionTest, ChoosingAnotherLanguageAsksForOneRestart) {
    option->setRestartOnChange(true);
    choose(1);
    const auto requests = application.withId("RequestRestart");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].arguments[0].asString(),
              String::fromASCII("Language will be changed next time you start $APPNAME."));
    EXPECT_EQ(GetAlertService()->countShown(), 0);
    MutableCString code;
    GetLanguageManager()->getLanguage(code);
    EXPECT_STREQ(code.text(), "de");
    EXPECT_EQ(GetLanguageManager()->getActivePack(), GetLanguageManager()->getLanguagePack(0));
}

TEST_F(LocaleOptionTest, WithoutRestartOfferTheChangeIsOnlyAnnounced) {
    choose(2);
    EXPECT_TRUE(application.withId("RequestRestart").empty());
    ASSERT_EQ(GetAlertService()->countShown(), 1);
    String text;
    int32 type = -1;
    ASSERT_TRUE(GetAlertService()->getShown(text, type, 0));
    EXPECT_EQ(text, String::fromASCII("Language will be changed next time you start $APPNAME."));
    EXPECT_EQ(type, int32(IAlertService::kInformation));
}

TEST_F(LocaleOptionTest, ChoosingTheCurrentLanguageSwitchesAgainWithoutAsking) {
    option->setRestartOnChange(true);
    Recorder locales;
    SignalSink localeSink("Quorix.Locales", locales.asObserver());
    localeSink.enable(true);
    option->getLanguageList().setValue(Variant(int64(1)), false);  // shown, not chosen
    choose(0);
    EXPECT_TRUE(application.withId("RequestRestart").empty());
    EXPECT_EQ(GetAlertService()->countShown(), 0);
    EXPECT_EQ(locales.withId("ApplicationLanguageChanged").size(), 1u);
    localeSink.enable(false);
}

TEST_F(LocaleOptionTest, TheSelectionFollowsSwitchesMadeElsewhere) {
    option->setRestartOnChange(true);
    GetLanguageManager()->setActivePack(GetLanguageManager()->getLanguagePack(1));
    EXPECT_EQ(selected(), 2);
    GetLanguageManager()->setLanguage("de");  // without a pack: the entry of that code
    EXPECT_EQ(selected(), 1);
    GetLanguageManager()->setLanguage("it");  // no entry: bound into the list
    EXPECT_EQ(selected(), 0);
    GetLanguageManager()->setActivePack(GetLanguageManager()->getLanguagePack(1));
    GetLanguageManager()->setLanguage("en");
    EXPECT_EQ(selected(), 0);
    EXPECT_TRUE(application.withId("RequestRestart").empty());
}

TEST_F(LocaleOptionTest, SelectLanguageCommandsChooseAndCheckTheEntry) {
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Select Language", "2")));
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(option->interpretCommand(CommandMsg("Select Language", "none")));
    EXPECT_EQ(selected(), 0);
}

}  // namespace
}  // namespace Tessaly::Test
