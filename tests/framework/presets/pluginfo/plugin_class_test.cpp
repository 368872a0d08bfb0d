// Plug-in classes and categories: sort order, display texts, equality, the stored form, icon names
// in the themes, and the class id of a preset's meta information.
#include "quorix/gui/gui.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/storage.h"
#include "quorix/presets/pluginfo/pluginclass.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// In the text form used below, the eight single bytes are split into a group of two and a group of
// six: A545-BB07C8A65A60.
constexpr UID kSomeClass{0x0FEE2CD6, 0xB229, 0x47A5, 0xA5, 0x45, 0xBB, 0x07, 0xC8, 0xA6, 0x5A, 0x60};

// The class id stays null, as sorting goes by texts alone. Without a title the name is what gets
// displayed and sorted.
PlugInClass makeClass(const char* category, const char* subCategory, const char* name, const char* title = "") {
    PlugInClass made(UID(), text(name), text(category));
    made.subCategory = text(subCategory);
    made.title = text(title);
    return made;
}

// compare() is tested for its direction and not for its amount, so a result such as -5 becomes -1
// before it is checked.
int sign(int32 value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

TEST(PlugInClass, SortsByCategorySubCategoryLevelAndDisplayTextIgnoringCase) {
    struct Case {
        PlugInClass a, b;
        // The expected sign of a.compare(b): -1 when a sorts first.
        int order;
    };
    // Each key decides only when the ones before it are equal. "synth" and "Synth" are equal, so
    // "B" against "a" gives 1. "Effects/EQ" and "effects/Dynamics" share their first level, so the
    // rest is ignored and the names decide; with "A" and "a" the result is 0 although the classes
    // differ. "Bass" against "Pads" settles the order before "Z" and "A" are looked at.
    const Case cases[] = {
        {makeClass("Effects", "", "Z"), makeClass("Synth", "", "A"), -1},
        {makeClass("synth", "", "B"), makeClass("Synth", "", "a"), 1},
        {makeClass("Synth", "Effects/EQ", "B"), makeClass("Synth", "effects/Dynamics", "A"), 1},
        {makeClass("Synth", "Effects/EQ", "A"), makeClass("Synth", "effects/Dynamics", "a"), 0},
        {makeClass("Synth", "Bass", "Z"), makeClass("Synth", "Pads", "A"), -1},
        // A leading "/" counts with the whole text.
        {makeClass("Synth", "/Pads", "A"), makeClass("Synth", "", "A"), 1},
        {makeClass("Synth", "/b", "A"), makeClass("Synth", "/a/x", "A"), 1},
        // The title, when set, stands for the name.
        {makeClass("Synth", "", "Zed", "Alpha"), makeClass("Synth", "", "Beta"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUTF8(c.a.name) + " / " + toUTF8(c.b.name));
        EXPECT_EQ(sign(c.a.compare(c.b)), c.order);
        // The swapped call must give the opposite sign, or sorting with compare() would depend on
        // the order of its arguments.
        EXPECT_EQ(sign(c.b.compare(c.a)), -c.order);
    }
    // Another kind of object: the same one is 0, others by address.
    PlugInCategory category;
    // A reference into the array, not a copy, because both the identity check and the address
    // check need the object's real address.
    const PlugInClass& first = cases[0].a;
    EXPECT_EQ(first.compare(first), 0);
    // The object at the lower address sorts first: if the category lies higher, the difference is
    // positive and the expected sign is -1. Both are locals, so the difference is small enough for
    // the int32 that sign() takes.
    EXPECT_EQ(sign(first.compare(category)), -sign(reinterpret_cast<const char*>(&category) -
                                                     reinterpret_cast<const char*>(&first)));
}

TEST(PlugInClass, EqualityIsByClassIdDisplayTextByTitleElseName) {
    // a and b share only the id, a and c only the texts, so the two checks below show that the id
    // alone decides.
    PlugInClass a(kSomeClass, text("A"), text("Synth"));
    PlugInClass b(kSomeClass, text("B"), text("Other"));
    PlugInClass c(UID(), text("A"), text("Synth"));
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    PlugInCategory other;
    // An object of another type is never equal to a class, whatever it contains.
    EXPECT_FALSE(a.equals(other));
    String display;
    a.toString(display);
    EXPECT_EQ(toUTF8(display), "A");
    a.title = text("Alpha");
    a.toString(display);
    EXPECT_EQ(toUTF8(display), "Alpha");
    // clone() returns a new reference of a base type, hence the cast, and adopt() takes over that
    // reference without adding one.
    auto copy = adopt(static_cast<PlugInClass*>(a.clone()));
    EXPECT_EQ(toUTF8(copy->title), "Alpha");
    ClassDescription description;
    description.classID = kSomeClass;
    description.name = text("DAW Client");
    description.category = text("ControlPanel");
    description.subCategory = text("Remote");
    a.assign(description);
    EXPECT_EQ(toUTF8(a.name), "DAW Client");
    EXPECT_EQ(toUTF8(a.subCategory), "Remote");
    // The description carries no title, so assign() leaves the old one. The display text would
    // therefore still be "Alpha" after the name has changed.
    EXPECT_EQ(toUTF8(a.title), "Alpha");
}

TEST(PlugInClass, StoredFormWritesOnlyWhatIsSetAndReadsItBack) {
    {
        PlugInClass empty;
        Attributes attributes;
        EXPECT_TRUE(empty.save(Storage(&attributes)));
        // Empty fields and a null id leave no attribute behind.
        EXPECT_EQ(attributes.countAttributes(), 0);
        // Filled beforehand to show the difference between the fields: loading from empty
        // attributes keeps the id but clears the name and the category.
        PlugInClass loaded(kSomeClass, text("x"), text("y"));
        EXPECT_TRUE(loaded.load(Storage(&attributes)));
        EXPECT_EQ(loaded.classID, kSomeClass);  // a missing id leaves it
        EXPECT_TRUE(loaded.name.isEmpty());
        EXPECT_TRUE(loaded.category.isEmpty());
    }
    PlugInClass full(kSomeClass, text("Name"), text("Synth"));
    full.subCategory = text("Pads/Warm");
    // The title is left out of the stored form, so a class that was saved and loaded shows its
    // name again.
    full.title = text("not stored");
    Attributes attributes;
    full.save(Storage(&attributes));
    EXPECT_EQ(toUTF8(attributes.getString("classID")), "{0FEE2CD6-B229-47A5-A545-BB07C8A65A60}");
    PlugInClass back;
    back.load(Storage(&attributes));
    EXPECT_EQ(back.classID, kSomeClass);
    EXPECT_EQ(toUTF8(back.subCategory), "Pads/Warm");
    EXPECT_TRUE(back.title.isEmpty());

    // A cut-off id, a text that is no id and an empty text are all treated like a missing one: the
    // id already held stays.
    for (const char* bad : {"{0FEE2CD6-B229}", "not an id", ""}) {
        SCOPED_TRACE(bad);
        Attributes malformed;
        malformed.setString("classID", text(bad));
        PlugInClass kept(kSomeClass, text("x"), text("y"));
        kept.load(Storage(&malformed));
        EXPECT_EQ(kept.classID, kSomeClass);
    }
}

// A theme that records the image names asked for and knows some of them.
class RecordingTheme : public Unknown, public ITheme {
public:
    // Both themes write into the one list passed in here, so it records the order of requests
    // across them, and the tag tells which theme was asked. The list is held by reference and must
    // outlive the theme.
    RecordingTheme(std::vector<std::string>& asked, const char* tag) : asked(asked), tag(tag) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITheme)
        return Unknown::queryInterface(iid, object);
    }
    void getLocation(String& url) override { url = String(); }
    const char* getApplicationId() override { return ""; }
    IView* createView(const CString&, IUnknown*) override { return nullptr; }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }
    IImage* getImage(const CString& name) override {
        // Recorded before the search, so that names without an image are in the list as well.
        asked.push_back(tag + std::string(name.text()));
        for (const std::string& known : images)
            if (known == name.text())
                return reinterpret_cast<IImage*>(&marker);
        return nullptr;
    }

    // Owned by the test fixture, not by the theme.
    std::vector<std::string>& asked;
    std::string tag;
    // The names this theme has an image for. Empty at first, so every request misses until a test
    // fills it.
    std::vector<std::string> images;
    // Its address stands in for an image and is no real IImage. A test may compare the result with
    // null but must not call anything on it.
    char marker = 0;
};

// The list comes before the themes because they refer to it; members are destroyed in reverse, so
// it outlives them. The themes are set for PlugInIcons as a whole, not for one object, hence the
// reset in TearDown(), which runs before the fixture releases them.
class PlugInIconTest : public ::testing::Test {
protected:
    std::vector<std::string> asked;
    AutoPtr<RecordingTheme> defaultTheme = adopt(new RecordingTheme(asked, "default "));
    AutoPtr<RecordingTheme> appTheme = adopt(new RecordingTheme(asked, "app "));

    void SetUp() override { PlugInIcons::setThemes(defaultTheme.get(), appTheme.get()); }
    void TearDown() override { PlugInIcons::setThemes(nullptr, nullptr); }
};

TEST_F(PlugInIconTest, ACategoryTriesItsFirstSubCategoryLevelThenItself) {
    struct Case {
        const char* category;
        const char* subCategory;
        std::vector<std::string> asked;
    };
    // Each name is tried in the default theme and then in the app theme before the next, more
    // general name. "Pads/Warm" contributes only "Pads". A leading slash makes the first level
    // empty, which gives the name "ClassIcon:Synth:". Without a category nothing is asked at all.
    const Case cases[] = {
        {"Synth", "Pads/Warm",
         {"default ClassIcon:Synth:Pads", "app ClassIcon:Synth:Pads", "default ClassIcon:Synth", "app ClassIcon:Synth"}},
        {"Synth", "", {"default ClassIcon:Synth", "app ClassIcon:Synth"}},
        {"Synth", "/Pads",
         {"default ClassIcon:Synth:", "app ClassIcon:Synth:", "default ClassIcon:Synth", "app ClassIcon:Synth"}},
        {"", "Pads", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.category) + "/" + c.subCategory);
        asked.clear();
        // Neither theme knows an image yet, so the search runs to its end and the list shows the
        // whole sequence.
        EXPECT_EQ(PlugInCategory(text(c.category), text(c.subCategory), String()).getIcon(), nullptr);
        EXPECT_EQ(asked, c.asked);
    }
    // Only the last of the four requests can succeed now, so an icon here proves the fallback to
    // the plain category.
    appTheme->images = {"ClassIcon:Synth"};
    asked.clear();
    EXPECT_NE(PlugInCategory(text("Synth"), text("Pads"), String()).getIcon(), nullptr);
    // The more specific name now exists in the theme asked first, so the search has to stop after
    // a single request.
    defaultTheme->images = {"ClassIcon:Synth:Pads"};
    asked.clear();
    EXPECT_NE(PlugInCategory(text("Synth"), text("Pads"), String()).getIcon(), nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"default ClassIcon:Synth:Pads"});
}

TEST_F(PlugInIconTest, AClassHasOneIconNameAndNoThemeGivesNoIcon) {
    PlugInClass panel(kSomeClass, text("DAW Client"), text("ControlPanel"));
    // An empty sub-category is dropped from the name together with its colon. Once set to
    // "Remote", it stands between the category and the class name.
    EXPECT_EQ(std::string(panel.getIconName().text()), "ClassIcon:ControlPanel:DAW Client");
    panel.subCategory = text("Remote");
    EXPECT_EQ(std::string(panel.getIconName().text()), "ClassIcon:ControlPanel:Remote:DAW Client");
    defaultTheme->images = {"ClassIcon:ControlPanel:Remote:DAW Client"};
    EXPECT_NE(panel.getIcon(), nullptr);
    // The same theme twice is asked once.
    PlugInIcons::setThemes(defaultTheme.get(), defaultTheme.get());
    asked.clear();
    EXPECT_EQ(PlugInCategory(text("X"), String(), String()).getIcon(), nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"default ClassIcon:X"});
    // Without a default theme the search ends at once: the app theme is set, yet it is not asked
    // either.
    PlugInIcons::setThemes(nullptr, appTheme.get());
    asked.clear();
    EXPECT_EQ(panel.getIcon(), nullptr);
    EXPECT_TRUE(asked.empty());
}

TEST(PlugInCategory, EqualByCategoryAndSubCategoryDisplayTextFallsBack) {
    PlugInCategory a(text("Synth"), text("Pads"), text("One"));
    PlugInCategory b(text("Synth"), text("Pads"), text("Two"));
    // Differs from a only in the case of "pads". Equality is exact here, unlike the sort order of
    // classes, which ignores case.
    PlugInCategory c(text("Synth"), text("pads"), text("One"));
    // The titles "One" and "Two" differ, so the title has no part in equality.
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(c));
    struct Case {
        const char* category;
        const char* subCategory;
        const char* title;
        const char* display;
    };
    // The display text is the first of title, sub-category and category that is not empty; with
    // all three empty it is empty too.
    const Case cases[] = {{"C", "S", "T", "T"}, {"C", "S", "", "S"}, {"C", "", "", "C"}, {"", "", "", ""}};
    for (const Case& k : cases) {
        String display;
        PlugInCategory(text(k.category), text(k.subCategory), text(k.title)).toString(display);
        EXPECT_EQ(toUTF8(display), k.display);
    }
    auto copy = adopt(static_cast<PlugInCategory*>(a.clone()));
    EXPECT_EQ(toUTF8(copy->title), "One");
}

TEST(PresetMetaInfoClassID, WritesTheClassIdTextUnderClassID) {
    Attributes metaInfo;
    PresetMetaInfo::setClassID(metaInfo, kSomeClass);
    // The second call must overwrite the first, which is why one attribute is expected below.
    PresetMetaInfo::setClassID(metaInfo, kSomeClass);
    EXPECT_EQ(metaInfo.countAttributes(), 1);
    // The key is "Class:ID" here, while the stored form of a class uses "classID".
    EXPECT_EQ(toUTF8(metaInfo.getString("Class:ID")), "{0FEE2CD6-B229-47A5-A545-BB07C8A65A60}");
}

// The vendor comes from the plug-in manager's description of the class: its "Class:Vendor"
// attribute when that is a text, else nothing.
TEST(PlugInClass, TheVendorIsTheClassAttributeOfThePlugInManagersDescription) {
    // Four ids for four situations: a vendor given as text, a vendor given as a number, no vendor,
    // and a class that is never registered.
    constexpr UID kTextVendor{0x5A1E0001, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    constexpr UID kNumberVendor{0x5A1E0002, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    constexpr UID kNoVendor{0x5A1E0003, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
    constexpr UID kNotInstalled{0x5A1E0004, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04};
    auto factory = adopt(new ClassFactory);
    // Set so that a mix-up would show: a class without a vendor of its own must give an empty text
    // and not "Module Vendor".
    factory->factoryInfo.texts[FactoryInfo::kVendor] = text("Module Vendor");
    auto textVendor = adopt(new Attributes);
    textVendor->setString("Class:Vendor", text("Acme"));
    auto numberVendor = adopt(new Attributes);
    numberVendor->setInt("Class:Vendor", 7);
    // The descriptions differ only in id and name, so the attributes passed along at registration
    // are all that can change the vendor.
    auto make = [](const UID& id, const char* name) {
        ClassDescription description;
        description.classID = id;
        description.name = text(name);
        description.category = text("Synth");
        return description;
    };
    ASSERT_TRUE(factory->registerClass(make(kTextVendor, "A"), nullptr, nullptr, textVendor.get()));
    ASSERT_TRUE(factory->registerClass(make(kNumberVendor, "B"), nullptr, nullptr, numberVendor.get()));
    ASSERT_TRUE(factory->registerClass(make(kNoVendor, "C"), nullptr));
    // Registers with the plug-in manager that GetPlugInManager() hands out, so the factory has to
    // be unregistered at the end and must stay alive until then.
    ASSERT_EQ(GetPlugInManager()->registerFactory(factory->unknown()), kResultOk);
    struct Case {
        UID id;
        const char* vendor;
    };
    // A number is not converted to "7" but counts as no vendor. An unknown id and a null id give
    // an empty text as well, not an error.
    const Case cases[] = {{kTextVendor, "Acme"}, {kNumberVendor, ""}, {kNoVendor, ""}, {kNotInstalled, ""}, {UID(), ""}};
    for (const Case& c : cases) {
        // The name and the category match no registered class exactly, so the description can only
        // be found by the id.
        PlugInClass plugIn(c.id, text("x"), text("Synth"));
        EXPECT_EQ(toUTF8(plugIn.getVendor()), c.vendor);
    }
    PlugInClassDescription description;
    ASSERT_TRUE(GetPlugInManager()->describeClass(description, kTextVendor));
    PlugInClass assigned;
    assigned.title = text("kept");
    // A description from the manager is taken over like a plain one: name and category are
    // replaced and the title is kept.
    assigned.assign(description);
    EXPECT_EQ(toUTF8(assigned.name), "A");
    EXPECT_EQ(toUTF8(assigned.category), "Synth");
    EXPECT_EQ(toUTF8(assigned.title), "kept");
    EXPECT_EQ(GetPlugInManager()->unregisterFactory(factory->unknown()), kResultOk);
}

}  // namespace
