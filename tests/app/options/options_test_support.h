// Shared set-up of the option tests: every process-wide service the options touch is put
// back after each test, and a recorder keeps the messages an object receives.
#pragma once

#include "tessaly/options/optionelements.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/configuration.h"
#include "quorix/object/url.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/settings.h"
#include "quorix/system/languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tessaly::Test {

using namespace Quorix;

// Gives each option test a clean start and a way to look at messages. OptionsTest resets the
// process-wide services when it is built and again when it is destroyed, so neither an earlier
// test nor this one leaves settings behind. Recorder copies each message into a ReceivedMessage,
// which can be read after the message itself is gone.
struct ReceivedMessage {
    std::string id;
    std::vector<Variant> arguments;
};

// Records every message it is told of.
class Recorder : public Object {
public:
    void notify(ISubject*, const IMessage& message) override {
        ReceivedMessage received{message.getID().text(), {}};
        for (int32 i = 0; i < message.getArgCount(); i++) {
            received.arguments.push_back(message.getArg(i));
            // The stored copy is kept after notify() returns, so it takes its own share of the
            // value.
            received.arguments.back().share();
        }
        messages.push_back(std::move(received));
    }

    // Returns copies in the order of arrival.
    std::vector<ReceivedMessage> withId(const char* id) const {
        std::vector<ReceivedMessage> found;
        for (const ReceivedMessage& message : messages)
            if (message.id == id)
                found.push_back(message);
        return found;
    }

    std::vector<ReceivedMessage> messages;
};

class OptionsTest : public ::testing::Test {
protected:
    OptionsTest() { reset(); }
    ~OptionsTest() override {
        // Queued signals are delivered first, while the option manager and the services still
        // exist.
        GetSignalHandler()->flush();
        UserOptionManager::shutdown();
        ConfigurationComponent::releaseInstance();
        reset();
    }

    // Static and free of test state, so the constructor and destructor can both call it.
    static void reset() {
        Settings::resetUserSettings();
        Registry::resetInstance();
        ResetColorSchemes();
        ResetLanguageManager();
        ResetFrameworkConfiguration();
        GetAlertService()->reset();
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
    }
};

}  // namespace Tessaly::Test
