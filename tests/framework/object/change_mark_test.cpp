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

}  // namespace
