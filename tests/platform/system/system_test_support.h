// Recording observers and a plain subject for the system library's tests.
#pragma once

#include "quorix/system/system.h"
#include "test_message.h"

#include <functional>
#include <string>
#include <vector>

namespace Quorix::Test {

// Not counted; records what it is told as "name:id" (or "name:id@subject-less").
class RecordingObserver : public IObserver {
public:
    RecordingObserver(const char* name, std::vector<std::string>& log) : name(name), log(log) {}
    virtual ~RecordingObserver() = default;

    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IObserver::iid || iid == IUnknown::iid) {
            *object = static_cast<IObserver*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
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
class TestSubject : public ISubject {
public:
    virtual ~TestSubject() = default;
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    void addObserver(IObserver* observer) override { GetSignalHandler()->addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler()->removeObserver(this, observer); }
    void signal(const IMessage& message) override { GetSignalHandler()->signal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler()->deferSignal(this, message); }
};

}  // namespace Quorix::Test
