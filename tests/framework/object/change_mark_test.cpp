// An object keeps whether and where its change notice waits in the object itself. The notices
// must still coalesce, keep their order, go with their object and survive the handler's own
// reshuffles (compaction, the clock going back) exactly as before.
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Quorix;

namespace {

using MarkLog = std::vector<std::string>;

// A set of named objects with one observer that writes "name" for every notice it is told, and
// may act on the first notice of a name (once).
class MarkScene {
public:
    explicit MarkScene(const std::vector<std::string>& names) : observer(*this) {
        for (const std::string& name : names)
            add(name);
    }
    ~MarkScene() {
        for (auto& [name, object] : objects)
            if (object)
                object->removeObserver(observer.asObserver());
    }
    MarkScene(const MarkScene&) = delete;
    MarkScene& operator=(const MarkScene&) = delete;

    Object& operator[](const std::string& name) { return *objects.at(name); }
    void add(const std::string& name) {
        objects[name] = adopt(new Object);
        objects[name]->addObserver(observer.asObserver());
        names[objects[name]->asSubject()] = name;
    }
    // The object goes (its last reference released).
    void destroy(const std::string& name) {
        AutoPtr<Object> object = std::move(objects.at(name));
        object->removeObserver(observer.asObserver());
        names.erase(object->asSubject());
    }
    // Releases the object's last reference on another thread.
    void destroyOnOtherThread(const std::string& name) {
        AutoPtr<Object> object = std::move(objects.at(name));
        object->removeObserver(observer.asObserver());
        names.erase(object->asSubject());
        std::thread other([taken = std::move(object)]() mutable { taken.reset(); });
        other.join();
    }
    void onFirstNotice(const std::string& name, std::function<void()> action) {
        actions[name] = std::move(action);
    }

    MarkLog log;

private:
    class Observer : public Object {
    public:
        explicit Observer(MarkScene& scene) : scene(scene) {}
        void notify(ISubject* subject, const IMessage& message) override {
            if (message.getID() != CString(Signals::kChanged))
                return;
            auto found = scene.names.find(subject);
            const std::string name = found != scene.names.end() ? found->second : "?";
            scene.log.push_back(name);
            auto action = scene.actions.find(name);
            if (action != scene.actions.end()) {
                std::function<void()> once = std::move(action->second);
                scene.actions.erase(action);
                once();
            }
        }

    private:
        MarkScene& scene;
    };

    Observer observer;
    std::map<std::string, AutoPtr<Object>> objects;
    std::map<ISubject*, std::string> names;
    std::map<std::string, std::function<void()>> actions;
};

class ChangeMarkTest : public ::testing::Test {
protected:
    ISignalHandler* handler = GetSignalHandler();

    void SetUp() override {
        handler->setTime(1000);
        handler->flush();  // this thread delivers from now on
        ASSERT_EQ(handler->countPending(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(handler->countPending(), 0) << "a case left entries behind";
        handler->useSystemClock();
    }
};

struct MarkCase {
    const char* name;
    std::function<void(MarkScene&, ISignalHandler*)> act;  // queues, and may flush on its own
    MarkLog firstFlush;                                    // what the next flush delivers
    MarkLog secondFlush;                                   // and the one after it
};

TEST_F(ChangeMarkTest, NoticesOfObjectsCoalesceKeepOrderAndGoWithTheirObject) {
    const MarkCase cases[] = {
        {"a pending notice makes the next redundant",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["b"].deferChanged();
             s["a"].deferChanged();
         },
         {"a", "b"},
         {}},
        {"the plain form and the object's own coalesce",
         [](MarkScene& s, ISignalHandler* h) {
             s["a"].deferChanged();
             h->deferChanged(s["a"].asSubject());
             s["b"].deferChanged();
             h->deferChanged(s["b"].asSubject());
             s["b"].deferChanged();
         },
         {"a", "b"},
         {}},
        {"an object destroyed while its notice waits is not told",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["b"].deferChanged();
             s.destroy("a");
             s["c"].deferChanged();
         },
         {"b", "c"},
         {}},
        {"an object destroyed on another thread is not told",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["b"].deferChanged();
             s.destroyOnOtherThread("a");
             s["c"].deferChanged();
         },
         {"b", "c"},
         {}},
        {"cancelled through the object, a new notice queues behind the others",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["b"].deferChanged();
             s["a"].cancelSignals();
             s["a"].deferChanged();
         },
         {"b", "a"},
         {}},
        {"cancelled through the plain form, a new notice queues behind the others",
         [](MarkScene& s, ISignalHandler* h) {
             s["a"].deferChanged();
             s["b"].deferChanged();
             h->cancelSignals(s["a"].asSubject());
             s["a"].deferChanged();
         },
         {"b", "a"},
         {}},
        {"a delivered notice holds nothing back",
         [](MarkScene& s, ISignalHandler* h) {
             s["a"].deferChanged();
             h->flush();
             s["b"].deferChanged();
             s["a"].deferChanged();
         },
         {"a", "b", "a"},
         {}},
        {"changed again while it is told: told again in the next flush",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] { s["a"].deferChanged(); });
             s["a"].deferChanged();
             s["b"].deferChanged();
         },
         {"a", "b"},
         {"a"}},
        {"a change of a pending object while another is told is redundant",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] { s["b"].deferChanged(); });
             s["a"].deferChanged();
             s["b"].deferChanged();
         },
         {"a", "b"},
         {}},
        {"a change of an object told earlier in the same flush waits for the next",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("b", [&s] { s["a"].deferChanged(); });
             s["a"].deferChanged();
             s["b"].deferChanged();
         },
         {"a", "b"},
         {"a"}},
        {"an object destroyed by an earlier notice of the flush is not told",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] { s.destroy("b"); });
             s["a"].deferChanged();
             s["b"].deferChanged();
             s["c"].deferChanged();
         },
         {"a", "c"},
         {}},
        {"a flush inside a notice tells each waiting object once",
         [](MarkScene& s, ISignalHandler* h) {
             s.onFirstNotice("a", [h] { h->flush(); });
             s["a"].deferChanged();
             s["b"].deferChanged();
             s["c"].deferChanged();
         },
         {"a", "b", "c"},
         {}},
        {"an observer added to a waiting object during the flush hears it",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] {
                 s.add("d");
                 s["d"].deferChanged();
             });
             s["a"].deferChanged();
             s["b"].deferChanged();
         },
         {"a", "b"},
         {"d"}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarkScene scene({"a", "b", "c"});
        c.act(scene, handler);
        handler->flush();
        EXPECT_EQ(scene.log, c.firstFlush);
        scene.log.clear();
        handler->flush();
        EXPECT_EQ(scene.log, c.secondFlush);
    }
}

// Objects that die before any flush make the handler close the gaps in its pending notices: the
// survivors' marks must still find their notices (to coalesce, and to cancel them).
TEST_F(ChangeMarkTest, SurvivorsOfManyDeadObjectsKeepTheirNotices) {
    std::vector<std::string> names;
    for (int i = 0; i < 200; i++)
        names.push_back("o" + std::to_string(i));
    MarkScene scene(names);
    for (const std::string& name : names)
        scene[name].deferChanged();
    const std::vector<std::string> kept = {"o17", "o120", "o150", "o199"};
    for (const std::string& name : names)
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            scene.destroy(name);
    EXPECT_EQ(handler->countPending(), 4);
    for (const std::string& name : kept)
        scene[name].deferChanged();  // still pending: redundant
    scene.destroy("o120");
    scene[kept[0]].cancelSignals();
    scene[kept[0]].deferChanged();  // queues anew, after the others
    EXPECT_EQ(handler->countPending(), 3);
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"o150", "o199", "o17"}));
}

// The manual clock going back moves waiting notices into the timed queue; an object changed
// again meanwhile still gets one notice, at its time.
TEST_F(ChangeMarkTest, NoticeOfAnObjectWaitsOnceWhenTheClockGoesBack) {
    MarkScene scene({"a", "b"});
    scene["a"].deferChanged();
    handler->setTime(900);
    handler->flush();
    EXPECT_TRUE(scene.log.empty());
    scene["a"].deferChanged();  // the waiting one makes it redundant
    scene["b"].deferChanged();
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"b"}));
    handler->setTime(1000);
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"b", "a"}));
    scene["a"].deferChanged();
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"b", "a", "a"}));
}

// An object changed on another thread queues into the shared queue; this thread's later change
// of it is redundant, and it is told once.
TEST_F(ChangeMarkTest, ChangeOnAnotherThreadCoalescesWithThisThreads) {
    MarkScene scene({"a", "b"});
    Object& a = scene["a"];
    std::thread other([&a] { a.deferChanged(); });
    other.join();
    a.deferChanged();
    scene["b"].deferChanged();
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"a", "b"}));
    scene["b"].deferChanged();
    std::thread again([&scene] { scene["b"].deferChanged(); });
    again.join();
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"a", "b", "b"}));
}

// An object changed turn after turn (a fader's parameter) is delivered to its observers as they
// are at each turn: observers that come and go between turns or during one, on this thread or
// another, and an object that dies and is followed by a new one.
class TurnScene {
public:
    // Observers named by a letter; each writes "observer:object" for every notice it is told.
    class Listener : public Object {
    public:
        Listener(TurnScene& scene, std::string name) : scene(scene), name(std::move(name)) {}
        void notify(ISubject* subject, const IMessage& message) override {
            if (message.getID() != CString(Signals::kChanged))
                return;
            auto found = scene.objectNames.find(subject);
            scene.log.push_back(name + ":" + (found != scene.objectNames.end() ? found->second : "?"));
            if (onNotice)
                std::exchange(onNotice, nullptr)();
        }
        std::function<void()> onNotice;  // once, on the next notice

    private:
        TurnScene& scene;
        std::string name;
    };

    TurnScene() {
        for (const char* name : {"x", "y", "z"})
            listeners[name] = adopt(new Listener(*this, name));
        make("a");
        make("b");
    }
    ~TurnScene() {
        while (!watching.empty()) {
            const auto [listenerName, objectName] = watching.back();
            unwatch(listenerName, objectName);
        }
    }
    TurnScene(const TurnScene&) = delete;
    TurnScene& operator=(const TurnScene&) = delete;

    Object& operator[](const std::string& name) { return *objects.at(name); }
    Listener& listener(const std::string& name) { return *listeners.at(name); }

    void make(const std::string& name) {
        objects[name] = adopt(new Object);
        objectNames[objects[name]->asSubject()] = name;
    }
    // The object goes with its last reference; its observers are dropped with it.
    void kill(const std::string& name) {
        objectNames.erase(objects.at(name)->asSubject());
        watching.erase(std::remove_if(watching.begin(), watching.end(),
                                      [&name](const auto& pair) { return pair.second == name; }),
                       watching.end());
        objects.erase(name);
    }
    void watch(const std::string& listenerName, const std::string& objectName) {
        (*this)[objectName].addObserver(listener(listenerName).asObserver());
        watching.emplace_back(listenerName, objectName);
    }
    void unwatch(const std::string& listenerName, const std::string& objectName) {
        (*this)[objectName].removeObserver(listener(listenerName).asObserver());
        auto found = std::find(watching.begin(), watching.end(), std::make_pair(listenerName, objectName));
        if (found != watching.end())
            watching.erase(found);
    }

    MarkLog log;

private:
    std::map<std::string, AutoPtr<Listener>> listeners;
    std::map<std::string, AutoPtr<Object>> objects;
    std::map<ISubject*, std::string> objectNames;
    std::vector<std::pair<std::string, std::string>> watching;
};

struct TurnCase {
    const char* name;
    std::function<void(TurnScene&)> before;  // before the first turn
    std::vector<MarkLog> turns;              // what each turn (a change of "a", a flush) delivers
    std::function<void(TurnScene&, int)> between = nullptr;  // after the turn of that number
};

TEST_F(ChangeMarkTest, ObjectChangedTurnAfterTurnReachesItsObserversOfThatTurn) {
    using Scene = TurnScene;
    const TurnCase cases[] = {
        {"an observer added between turns hears the next turn",
         [](Scene& s) { s.watch("x", "a"); },
         {{"x:a"}, {"x:a", "y:a"}, {"x:a", "y:a"}},
         [](Scene& s, int turn) {
             if (turn == 0)
                 s.watch("y", "a");
         }},
        {"an observer removed between turns is not told again",
         [](Scene& s) {
             s.watch("x", "a");
             s.watch("y", "a");
         },
         {{"x:a", "y:a"}, {"y:a"}, {}, {"z:a"}},
         [](Scene& s, int turn) {
             if (turn == 0)
                 s.unwatch("x", "a");
             if (turn == 1)
                 s.unwatch("y", "a");
             if (turn == 2)
                 s.watch("z", "a");
         }},
        {"an observer that leaves during its notice is told no more; the others are",
         [](Scene& s) {
             s.watch("x", "a");
             s.watch("y", "a");
             s.listener("x").onNotice = [&s] { s.unwatch("x", "a"); };
         },
         {{"x:a", "y:a"}, {"y:a"}}},
        {"an observer that removes the next one during its notice: the next is not told",
         [](Scene& s) {
             s.watch("x", "a");
             s.watch("y", "a");
             s.listener("x").onNotice = [&s] { s.unwatch("y", "a"); };
         },
         {{"x:a"}, {"x:a"}}},
        {"an observer added during a notice hears from the next turn on",
         [](Scene& s) {
             s.watch("x", "a");
             s.listener("x").onNotice = [&s] { s.watch("z", "a"); };
         },
         {{"x:a"}, {"x:a", "z:a"}}},
        {"observers of another object changed in the same turns stay apart",
         [](Scene& s) {
             s.watch("x", "a");
             s.watch("y", "b");
         },
         {{"x:a"}, {"y:b", "z:b", "x:a"}, {"y:b", "z:b", "x:a"}},
         [](Scene& s, int turn) {
             s["b"].deferChanged();
             if (turn == 0)
                 s.watch("z", "b");
         }},
        {"observers changed on another thread between turns",
         [](Scene& s) { s.watch("x", "a"); },
         {{"x:a"}, {"y:a"}},
         [](Scene& s, int turn) {
             if (turn == 0) {
                 std::thread other([&s] {
                     s.unwatch("x", "a");
                     s.watch("y", "a");
                 });
                 other.join();
             }
         }},
        {"an object that dies is followed by a new one with observers of its own",
         [](Scene& s) { s.watch("x", "a"); },
         {{"x:a"}, {"y:a"}, {"y:a"}},
         [](Scene& s, int turn) {
             if (turn == 0) {
                 s.kill("a");
                 s.make("a");
                 s.watch("y", "a");
             }
         }},
        {"an object that dies unobserved is followed by an observed one",
         [](Scene&) {},
         {{}, {"x:a"}},
         [](Scene& s, int turn) {
             if (turn == 0) {
                 s.kill("a");
                 s.make("a");
                 s.watch("x", "a");
             }
         }},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        TurnScene scene;
        c.before(scene);
        for (size_t turn = 0; turn < c.turns.size(); turn++) {
            SCOPED_TRACE("turn " + std::to_string(turn));
            scene["a"].deferChanged();
            handler->flush();
            EXPECT_EQ(scene.log, c.turns[turn]);
            scene.log.clear();
            if (c.between)
                c.between(scene, static_cast<int>(turn));
        }
    }
}

// Many objects changed in one turn, more than the notice queue first has room for, some of them
// again while they wait and some changed anew by their own notices: each is told once per turn,
// in the order of its first change.
TEST_F(ChangeMarkTest, ManyObjectsChangedInOneTurnAreToldOnceInOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 100; i++)
        names.push_back("o" + std::to_string(i));
    MarkScene scene(names);
    scene.onFirstNotice("o10", [&scene] { scene["o3"].deferChanged(); });
    for (int round = 0; round < 2; round++)
        for (const std::string& name : names)
            scene[name].deferChanged();
    handler->flush();
    EXPECT_EQ(scene.log, MarkLog(names.begin(), names.end()));
    scene.log.clear();
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"o3"}));
}

// A flush with one notice pending takes a shorter path than one with several. Each case runs
// alone and again behind a notice of "z" queued first: the two must tell the same, "z" aside.
TEST_F(ChangeMarkTest, OneWaitingNoticeIsToldAsAmongOthers) {
    const MarkCase cases[] = {
        {"one object", [](MarkScene& s, ISignalHandler*) { s["a"].deferChanged(); }, {"a"}, {}},
        {"several objects in queueing order",
         [](MarkScene& s, ISignalHandler*) {
             s["c"].deferChanged();
             s["a"].deferChanged();
             s["b"].deferChanged();
         },
         {"c", "a", "b"},
         {}},
        {"changed again while told: told again in the next flush",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] { s["a"].deferChanged(); });
             s["a"].deferChanged();
         },
         {"a"},
         {"a"}},
        {"another object changed while told waits for the next flush",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] {
                 s["b"].deferChanged();
                 s["c"].deferChanged();
             });
             s["a"].deferChanged();
         },
         {"a"},
         {"b", "c"}},
        {"released while told: told once, nothing left",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] { s.destroy("a"); });
             s["a"].deferChanged();
         },
         {"a"},
         {}},
        {"changed and released while told",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] {
                 s["a"].deferChanged();
                 s.destroy("a");
             });
             s["a"].deferChanged();
         },
         {"a"},
         {}},
        {"released on another thread while told",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] { s.destroyOnOtherThread("a"); });
             s["a"].deferChanged();
         },
         {"a"},
         {}},
        {"another object changed and released while told is not told",
         [](MarkScene& s, ISignalHandler*) {
             s.onFirstNotice("a", [&s] {
                 s["b"].deferChanged();
                 s.destroy("b");
                 s["c"].deferChanged();
             });
             s["a"].deferChanged();
         },
         {"a"},
         {"c"}},
        {"released before the flush: nothing told",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s.destroy("a");
         },
         {},
         {}},
        {"cancelled, then changed again",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["a"].cancelSignals();
             s["a"].deferChanged();
         },
         {"a"},
         {}},
        {"a nested flush tells what was changed during the notice",
         [](MarkScene& s, ISignalHandler* h) {
             s.onFirstNotice("a", [&s, h] {
                 s["b"].deferChanged();
                 h->flush();
             });
             s["a"].deferChanged();
         },
         {"a", "b"},
         {}},
        {"a nested flush tells the object itself again",
         [](MarkScene& s, ISignalHandler* h) {
             s.onFirstNotice("a", [&s, h] {
                 s["a"].deferChanged();
                 h->flush();
             });
             s["a"].deferChanged();
         },
         {"a", "a"},
         {}},
        {"a nested flush with nothing waiting",
         [](MarkScene& s, ISignalHandler* h) {
             s.onFirstNotice("a", [h] { h->flush(); });
             s["a"].deferChanged();
         },
         {"a"},
         {}},
        {"a nested flush that releases the object told by the outer one",
         [](MarkScene& s, ISignalHandler* h) {
             s.onFirstNotice("b", [&s] { s.destroy("a"); });
             s.onFirstNotice("a", [&s, h] {
                 s["b"].deferChanged();
                 h->flush();
             });
             s["a"].deferChanged();
         },
         {"a", "b"},
         {}},
        {"queued through the handler, changed again while told",
         [](MarkScene& s, ISignalHandler* h) {
             s.onFirstNotice("a", [&s, h] { h->deferChanged(s["a"].asSubject()); });
             h->deferChanged(s["a"].asSubject());
         },
         {"a"},
         {"a"}},
        {"a deferred signal queued after the notice comes after it",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["b"].deferSignal(adopt(new Message(CString(Signals::kChanged))));
         },
         {"a", "b"},
         {}},
        {"a deferred signal queued before the notice comes before it",
         [](MarkScene& s, ISignalHandler*) {
             s["b"].deferSignal(adopt(new Message(CString(Signals::kChanged))));
             s["a"].deferChanged();
         },
         {"b", "a"},
         {}},
        {"changed on another thread too: told once",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             Object& a = s["a"];
             std::thread other([&a] { a.deferChanged(); });
             other.join();
         },
         {"a"},
         {}},
        {"another object changed on another thread comes after",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             Object& b = s["b"];
             std::thread other([&b] { b.deferChanged(); });
             other.join();
         },
         {"a", "b"},
         {}},
        {"released on another thread while it waits: nothing told",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s.destroyOnOtherThread("a");
         },
         {},
         {}},
        {"released on another thread while it waits, then another object changed",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s.destroyOnOtherThread("a");
             s["b"].deferChanged();
         },
         {"b"},
         {}},
        {"cancelled while another object waits behind it",
         [](MarkScene& s, ISignalHandler*) {
             s["a"].deferChanged();
             s["b"].deferChanged();
             s["a"].cancelSignals();
         },
         {"b"},
         {}},
    };
    for (const MarkCase& c : cases) {
        for (bool behindAnother : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (behindAnother ? ", behind another" : ", alone"));
            MarkScene scene({"a", "b", "c", "z"});
            if (behindAnother)
                scene["z"].deferChanged();
            c.act(scene, handler);
            handler->flush();
            MarkLog first = c.firstFlush;
            if (behindAnother)
                first.insert(first.begin(), "z");
            EXPECT_EQ(scene.log, first);
            scene.log.clear();
            handler->flush();
            EXPECT_EQ(scene.log, c.secondFlush);
            EXPECT_EQ(handler->countPending(), 0);
        }
    }
}

}  // namespace

// The event loop sleeps until the next due time: a notice waiting alone is due when it was
// queued, not when an earlier one was.
TEST_F(ChangeMarkTest, OneWaitingNoticeIsDueWhenItWasQueued) {
    MarkScene scene({"a", "b"});
    scene["a"].deferChanged();
    scene["b"].deferChanged();
    handler->flush();
    handler->setTime(2000);
    int64 due = 0;
    EXPECT_FALSE(handler->getNextDueTime(due));
    scene["a"].deferChanged();
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 2000);
    handler->setTime(1500);  // the clock going back: the notice waits for its time
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"a", "b"}));
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 2000);
    handler->setTime(2000);
    handler->flush();
    EXPECT_EQ(scene.log, (MarkLog{"a", "b", "a"}));
}

namespace {

// A counted object with a value its observers read, which notes the thread it dies on.
class WatchedValue : public Object {
public:
    explicit WatchedValue(std::thread::id& diedOn) : diedOn(diedOn) {}
    ~WatchedValue() override { diedOn = std::this_thread::get_id(); }
    int value = 42;

private:
    std::thread::id& diedOn;
};

// Reads the value of the object it is told about; may act once, before reading.
class ValueReader : public Object {
public:
    void notify(ISubject* subject, const IMessage& message) override {
        if (message.getID() != CString(Signals::kChanged))
            return;
        if (beforeReading)
            std::exchange(beforeReading, nullptr)();
        WatchedValue* watched = nativeCast<WatchedValue>(subject);
        read.push_back(watched ? watched->value : -1);
    }
    std::function<void()> beforeReading;
    std::vector<int> read;
};

struct LastReleaseCase {
    const char* name;
    bool duringNotice;       // released while the observer is told, else while the notice waits
    bool onAnotherThread;
    std::vector<int> read;   // what the observer reads
    bool deferredSignal = false;  // a deferred "changed" signal instead of the change notice
};

}  // namespace

// The last reference of an object may go while its change notice (or a deferred signal) waits or
// while its observers are being told, on this thread or another: no observer may then meet a freed
// object. Told, the object stays whole until its observers have been told; waiting, its notice goes
// with it. Either way it is gone by the end of the flush.
TEST_F(ChangeMarkTest, LastReleaseWhileTheNoticeWaitsOrIsToldLeavesNoFreedObjectBehind) {
    const LastReleaseCase cases[] = {
        {"released on another thread while told", true, true, {42}},
        {"released on this thread while told", true, false, {42}},
        {"released on another thread while the notice waits", false, true, {}},
        {"released on this thread while the notice waits", false, false, {}},
        {"a deferred signal, released on another thread while told", true, true, {42}, true},
        {"a deferred signal, released on this thread while told", true, false, {42}, true},
        {"a deferred signal, released on another thread while it waits", false, true, {}, true},
    };
    for (const LastReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread::id diedOn;
        ValueReader reader;
        AutoPtr<WatchedValue> watched = adopt(new WatchedValue(diedOn));
        watched->addObserver(reader.asObserver());
        auto releaseLast = [&watched, &c] {
            if (!c.onAnotherThread) {
                watched.reset();
                return;
            }
            std::thread other([taken = std::move(watched)]() mutable { taken.reset(); });
            other.join();
        };
        if (c.deferredSignal)
            watched->deferSignal(adopt(new Message(CString(Signals::kChanged))));
        else
            watched->deferChanged();
        if (c.duringNotice)
            reader.beforeReading = releaseLast;
        else
            releaseLast();
        handler->flush();
        EXPECT_EQ(reader.read, c.read);
        EXPECT_NE(diedOn, std::thread::id()) << "still alive after the flush";
        EXPECT_EQ(handler->countPending(), 0);
    }
}
