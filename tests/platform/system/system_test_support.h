// Recording observers and a plain subject for the system library's tests.
#pragma once

#include "uncounted.h"
#include "quorix/system/system.h"
#include "test_message.h"

#include <functional>
#include <string>
#include <vector>

namespace Quorix::Test {

// Not counted; records what it is told as "name:id" (or "name:id@subject-less").
class RecordingObserver : public Uncounted<IObserver, true> {
public:
    RecordingObserver(const char* name, std::vector<std::string>& log) : name(name), log(log) {}
    virtual ~RecordingObserver() = default;

    void notify(ISubject* subject, const IMessage& message) override {
        lastSubject = subject;
        log.push_back(name + ":" + message.getID().text());
        if (onNotify)
            onNotify(subject, message);
    }

    std::string name;
    std::vector<std::string>& log;
    ISubject* lastSubject = nullptr;
    std::function<void(ISubject*, const IMessage&)> onNotify;
};

// A subject as the signal handler sees it: only its address matters.
class TestSubject : public Uncounted<ISubject> {
public:
    void addObserver(IObserver* observer) override { GetSignalHandler()->addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler()->removeObserver(this, observer); }
    void signal(const IMessage& message) override { GetSignalHandler()->signal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler()->deferSignal(this, message); }
};

}  // namespace Quorix::Test
