// Actions that write what they do into a trace, a hand-driven clock and an observer that
// records the journal's signals.
#pragma once

#include "quorix/actions/actionjournal.h"
#include "quorix/object/message.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorix::Test {

using Trace = std::vector<std::string>;

// Time of the journal under test: set by hand.
class ManualClock : public IActionClock {
public:
    int64 ticks = 100000;
    DateTime localTime{2026, 3, 4, 5, 6, 7, 8};

    int64 getTicks() override { return ticks; }
    void getLocalTime(DateTime& time) override { time = localTime; }
    void advance(int64 milliseconds) { ticks += milliseconds; }
};

// Sets *slot to value and back: do and undo swap the two. Writes "do/undo/redo <name>".
// Two moves of the same slot merge: the older keeps the value to go back to and takes the
// newer's target at once.
class MoveAction : public Action {
public:
    DECLARE_CLASS(MoveAction, Action)

    MoveAction(int* slot, int value, const char* name, Trace* trace, const char* description = "Move")
        : Action(String::fromASCII(description)), slot(slot), value(value), name(name), trace(trace) {}
    MoveAction() : MoveAction(nullptr, 0, "", nullptr) {}
    MoveAction(const MoveAction&) = default;

    bool doExecute() override {
        log("do");
        return swap();
    }
    bool doUndo() override {
        log("undo");
        swap();
        return true;
    }
    bool doRedo() override {
        log("redo");
        swap();
        return true;
    }
    bool merge(Action* newer) override {
        auto* move = dynamic_cast<MoveAction*>(newer);
        if (!mergeable || !move || move->slot != slot)
            return Action::merge(newer);
        *slot = move->value;
        log("merge");
        return true;
    }

    bool mergeable = true;
    // Run inside doExecute (a nested edit, say).
    std::function<void()> onExecute;

private:
    int* slot;
    int value;
    std::string name;
    Trace* trace;

    bool swap() {
        if (onExecute) {
            auto call = std::move(onExecute);
            call();
        }
        if (!slot)
            return false;
        std::swap(*slot, value);
        return *slot != value;
    }
    void log(const char* what) {
        if (trace)
            trace->push_back(std::string(what) + " " + name);
    }
};



// Records "<signal> <description of the argument>" for every signal of the subject it observes.
class SignalRecorder : public Object {
public:
    explicit SignalRecorder(Object* subject = nullptr) : subject(subject) {
        if (subject)
            subject->addObserver(asObserver());
    }
    ~SignalRecorder() override {
        if (subject)
            subject->removeObserver(asObserver());
    }

    void notify(ISubject*, const IMessage& message) override {
        std::string line = message.getID().text();
        if (auto* action = nativeCast<Action>(message.getArg(0).objectValue()))
            line += " " + toUTF8(action->getDescription());
        lines.push_back(line);
        if (onSignal)
            onSignal(message);
    }

    Object* subject;
    Trace lines;
    std::function<void(const IMessage&)> onSignal;
};

}  // namespace Quorix::Test
