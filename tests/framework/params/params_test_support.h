// A recording controller and a recording observer for the parameter tests, and the event loop
// turn that delivers deferred announcements.
#pragma once

#include "quorix/object/message.h"
#include "quorix/params/parameter.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace Quorix::Test {

using Log = std::vector<std::string>;

// Delivers what is pending (deferred signals and "changed" notices).
inline void flushSignals() {
    GetSignalHandler()->flush();
}

inline std::string messageText(const IMessage& message) {
    std::string text = message.getID().text();
    for (int32 i = 0; i < message.getArgCount(); i++) {
        String argument;
        message.getArg(i).toString(argument);
        text.append(":").append(toUTF8(argument));
    }
    return text;
}

// A controller that writes "changed <name>", "edit <name> begin|end" and, as an observer,
// "notify <message>" into its log. Optionally a command handler (see handlesCommands).
class RecordingController : public Object, public IParamObserver {
public:
    bool paramChanged(IParameter* parameter) override {
        log.push_back(std::string("changed ") + parameter->getName().text());
        if (onChanged)
            onChanged(parameter);
        return true;
    }
    void paramEdit(IParameter* parameter, bool begin) override {
        log.push_back(std::string("edit ") + parameter->getName().text() + (begin ? " begin" : " end"));
    }
    void notify(ISubject* subject, const IMessage& message) override {
        subjects.push_back(subject);
        log.push_back(std::string("notify ").append(messageText(message)));
        if (observerFirst)
            observerSizes.push_back(observerFirst->size());
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    IParamObserver* asController() { return this; }

    Log log;
    std::vector<ISubject*> subjects;
    std::function<void(IParameter*)> onChanged;
    // When set, notify records how long that log was: whether others heard it first.
    const Log* observerFirst = nullptr;
    std::vector<size_t> observerSizes;
};

// Writes every message it is told ("id:arg...") into its log.
class RecordingObserver : public Object {
public:
    void notify(ISubject* subject, const IMessage& message) override {
        subjects.push_back(subject);
        log.push_back(messageText(message));
    }
    Log log;
    std::vector<ISubject*> subjects;
};

// Observes a parameter for the length of a test.
class Watch {
public:
    explicit Watch(IParameter* parameter) : subject(queryInterfaceOf<ISubject>(parameter)) {
        if (subject) {
            subject->addObserver(observer.asObserver());
            subject->release();  // the test keeps the parameter alive
        }
    }
    ~Watch() { stop(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void stop() {
        if (subject)
            subject->removeObserver(observer.asObserver());
        subject = nullptr;
    }
    // What was announced, after a turn of the event loop.
    Log flushed() {
        flushSignals();
        return observer.log;
    }
    void clear() { observer.log.clear(); }

    ISubject* subject;
    RecordingObserver observer;
};

inline std::string text(const String& s) {
    return toUTF8(s);
}

}  // namespace Quorix::Test
