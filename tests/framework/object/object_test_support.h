// A recording object and the counted test message for the object framework's tests.
#pragma once

#include "quorix/object/object.h"
#include "test_message.h"

#include <string>
#include <vector>

namespace Quorix::Test {

// An Object that records the ids it is notified of.
class RecordingObject : public Object {
public:
    void notify(ISubject* subject, const IMessage& message) override {
        subjects.push_back(subject);
        ids.push_back(message.getID().text());
    }
    std::vector<ISubject*> subjects;
    std::vector<std::string> ids;
};

}  // namespace Quorix::Test
