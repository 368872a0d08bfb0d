// The options model that the window's options sheet runs on, over a page of the main list: its
// rows as the page's parameters (kind, value, fixed, a toggle's state, a range's place), a text
// handed to a row as the typed "option" command hands it, with the reason for each refusal, and
// the run's end closing the page without its changes.
#include "tessaly/app/optionsdialogmodel.h"
#include "tessaly/options/optionelements.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/settings.h"

#include "scoped_variable.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;
using namespace Tessaly;

namespace options_dialog_model_test {

class ModelPage : public UserOption {
public:
    ModelPage() : UserOption(String::fromASCII("ModelPage"), String::fromASCII("General\nModel")) {
        addElement(new ConfigurationElement("Model", "on", new Parameter("on")));
        addElement(new ConfigurationElement("Model", "level", new IntParam(0, 8, "level")));
        addElement(new ConfigurationElement("Model", "name", new StringParam("name")));
        auto* fixed = new IntParam(0, 4, "fixed");
        fixed->enable(false);
        addElement(new ConfigurationElement("Model", "fixed", fixed));
    }
};

class OptionsDialogModelTest : public ::testing::Test {
protected:
    OptionsDialogModelTest() {
        reset();
        UserOptionManager::instance().getMainList().addChild(share(page.get()));
    }
    ~OptionsDialogModelTest() override {
        UserOptionManager::shutdown();
        ConfigurationComponent::releaseInstance();
        reset();
    }
    static void reset() {
        Settings::resetUserSettings();
        Registry::resetInstance();
    }
    std::string stored(const char* key) {
        Variant found;
        String text;
        if (!Registry::instance().getValue(found, "Model", key))
            return "(none)";
        found.toString(text);
        return OptionEditing::utf8(text);
    }

    Quorix::Test::TemporaryFolder root{"tessaly-options-model"};
    Quorix::Test::ScopedVariable settings{"TESSALY_SETTINGS_DIR", root.path + "/settings"};
    AutoPtr<ModelPage> page = adopt(new ModelPage);
};

TEST_F(OptionsDialogModelTest, RowsAreThePagesParametersAsTheSheetShowsThem) {
    std::unique_ptr<OptionsDialogModel> model = makeOptionsDialogModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->countPages(), 1);
    EXPECT_EQ(model->getTabTitle(0), "Model");
    EXPECT_EQ(model->getSelected(), 0);
    model->setToggle(0, true);
    model->stepRange(1, 2);
    const std::vector<OptionsDialogRow> rows = model->getRows();
    ASSERT_EQ(rows.size(), 4u);
    const struct {
        const char* title;
        OptionsRowKind kind;
        const char* value;
        bool fixed, on;
        float position;
    } expected[] = {
        {"on", OptionsRowKind::kToggle, "1", false, true, 1.f},
        {"level", OptionsRowKind::kRange, "2", false, true, 0.25f},
        {"name", OptionsRowKind::kText, "", false, false, 0.f},
        {"fixed", OptionsRowKind::kRange, "0", true, false, 0.f},
    };
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(rows[i].title, expected[i].title);
        EXPECT_EQ(rows[i].kind, expected[i].kind);
        EXPECT_EQ(rows[i].value, expected[i].value);
        EXPECT_EQ(rows[i].fixed, expected[i].fixed);
        EXPECT_EQ(rows[i].on, expected[i].on);
        EXPECT_FLOAT_EQ(rows[i].position, expected[i].position);
    }
    model->close();
    EXPECT_EQ(stored("on"), "(none)") << "closing drops what was not applied";
}

TEST_F(OptionsDialogModelTest, ATextGoesToItsRowOrIsRefusedWithTheReason) {
    std::unique_ptr<OptionsDialogModel> model = makeOptionsDialogModel();
    ASSERT_TRUE(model);
    const struct {
        int32 row;
        const char* text;
        OptionsTextError::Code code;
        const char* inMessage;  // a part of the reason
        const char* value;      // of the row afterwards
    } cases[] = {
        {2, "Studio A", OptionsTextError::kNone, "", "Studio A"},
        {1, "5", OptionsTextError::kNone, "", "5"},
        {1, "loud", OptionsTextError::kBadValue, "takes a number", "5"},
        {0, "maybe", OptionsTextError::kBadValue, "on or off", "0"},
        {3, "2", OptionsTextError::kFixed, "cannot be changed", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.text);
        const OptionsTextError error = model->setText(c.row, c.text);
        EXPECT_EQ(error.code, c.code);
        EXPECT_NE(error.message.find(c.inMessage), std::string::npos) << error.message;
        EXPECT_EQ(model->getRows()[size_t(c.row)].value, c.value);
    }
    for (int32 row : {-1, 4})
        EXPECT_EQ(model->setText(row, "1").code, OptionsTextError::kNoRow) << row;
    EXPECT_TRUE(model->canApply());
    model->apply();
    EXPECT_EQ(stored("name"), "Studio A");
    EXPECT_EQ(stored("level"), "5");
    model->close();
    const OptionsTextError closed = model->setText(2, "Later");
    EXPECT_EQ(closed.code, OptionsTextError::kNotTaken);
    EXPECT_FALSE(closed.message.empty());
    EXPECT_EQ(stored("name"), "Studio A");
}

TEST_F(OptionsDialogModelTest, WithoutPagesThereIsNoRun) {
    UserOptionManager::instance().getMainList().removeAllChildren();
    EXPECT_FALSE(makeOptionsDialogModel());
}

}  // namespace options_dialog_model_test
