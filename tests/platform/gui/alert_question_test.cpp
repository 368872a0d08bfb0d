// Questions asked without blocking: the answer arrives from the event loop (the signal
// handler's posted messages), and the colour-scheme service made through the plug-in manager.
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/autoptr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

using namespace Quorix;

namespace alert_question_test {

// Records each completion: the state and the integer result at that moment.
class Completions : public Unknown, public IAsyncCompletionHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void onCompleted(IAsyncOperation& operation) override {
        // A cancelled operation has no integer result and is recorded as -1, which keeps it apart
        // from a real answer.
        Variant result;
        operation.getResult(result);
        seen.push_back({operation.getState(), result.isInt() ? result.asLargeInt() : -1});
    }
    // Comparable as a whole, so that a test checks the state, the answer and the number of
    // completions in one go.
    struct Seen {
        int32 state;
        int64 answer;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
};

tresult Completions::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Unknown::queryInterface(iid, object);
}

class AlertQuestionTest : public ::testing::Test {
protected:
    // The initializers of the members below run before this body, so the service pointer is
    // already set.
    AlertQuestionTest() { alerts->reset(); }
    // Flushes first, so that messages still posted are delivered while the completions member is
    // alive, and not during a later test.
    ~AlertQuestionTest() override {
        GetSignalHandler()->flush();
        alerts->reset();
    }
    IAlertService* alerts = GetAlertService();
    AutoPtr<Completions> completions = adopt(new Completions);
};

TEST_F(AlertQuestionTest, TheAnswerComesFromTheEventLoopOnce) {
    for (int32 answer : {int32(IAlertService::kYes), int32(IAlertService::kNo)}) {
        // Both rounds share one handler, so the record of the first is cleared before the second.
        completions->seen.clear();
        // The answer has to be queued before the question is asked, because it is taken at that
        // moment.
        alerts->queueAnswer(answer);
        AutoPtr<IAsyncOperation> question = adopt(alerts->askAsync(String::fromASCII("Restart now?")));
        ASSERT_NE(question, nullptr);
        question->setCompletionHandler(completions.get());
        EXPECT_EQ(question->getState(), int32(IAsyncOperation::kStarted));
        EXPECT_TRUE(completions->seen.empty()) << "not while it is asked";
        // The first flush delivers the answer. The second one below must find nothing left to
        // deliver, so the handler is still told only once.
        GetSignalHandler()->flush();
        EXPECT_EQ(question->getState(), int32(IAsyncOperation::kCompleted));
        EXPECT_EQ(completions->seen, (std::vector<Completions::Seen>{{IAsyncOperation::kCompleted, answer}}));
        GetSignalHandler()->flush();
        EXPECT_EQ(completions->seen.size(), 1u);
    }
    // One question per round was recorded, and nothing else since the reset in the constructor.
    ASSERT_EQ(alerts->countShown(), 2);
    String text;
    int32 type = 0;
    ASSERT_TRUE(alerts->getShown(text, type, 0));
    EXPECT_EQ(text, String::fromASCII("Restart now?"));
    EXPECT_EQ(type, 3) << "a question";
}

TEST_F(AlertQuestionTest, AQueuedAnswerIsTakenWhenTheQuestionIsAsked) {
    alerts->queueAnswer(IAlertService::kYes);
    AutoPtr<IAsyncOperation> first = adopt(alerts->askAsync(String::fromASCII("First?")));
    alerts->queueAnswer(IAlertService::kNo);
    // The first question is still undelivered here but has already taken kYes, so this one gets
    // kNo. If answers were taken at delivery instead, kYes would still be waiting at this point
    // and could go to the wrong question.
    EXPECT_EQ(alerts->ask(String::fromASCII("Second?")), int32(IAlertService::kNo));
    GetSignalHandler()->flush();
    Variant answer;
    first->getResult(answer);
    EXPECT_EQ(answer.asLargeInt(), int64(IAlertService::kYes));
}

TEST_F(AlertQuestionTest, WithoutATerminalOrAQueuedAnswerTheAnswerIsNo) {
    // Skips only when both standard input and standard error are terminals; with either one
    // redirected the test runs and expects kNo.
    if (::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO))
        GTEST_SKIP() << "it would be asked on this terminal";
    AutoPtr<IAsyncOperation> question = adopt(alerts->askAsync(String::fromASCII("Restart now?")));
    question->setCompletionHandler(completions.get());
    GetSignalHandler()->flush();
    EXPECT_EQ(completions->seen, (std::vector<Completions::Seen>{{IAsyncOperation::kCompleted, IAlertService::kNo}}));
}

TEST_F(AlertQuestionTest, AQuestionLetGoOfOrCancelledIsAnsweredNoMore) {
    alerts->queueAnswer(IAlertService::kYes);
    {
        // The inner block gives up the test's own reference before the flush, leaving the posted
        // delivery to keep the operation alive.
        AutoPtr<IAsyncOperation> dropped = adopt(alerts->askAsync(String::fromASCII("Dropped?")));
        dropped->setCompletionHandler(completions.get());
    }
    GetSignalHandler()->flush();  // still answered: the delivery keeps it
    EXPECT_EQ(completions->seen, (std::vector<Completions::Seen>{{IAsyncOperation::kCompleted, IAlertService::kYes}}));

    completions->seen.clear();
    alerts->queueAnswer(IAlertService::kYes);
    AutoPtr<IAsyncOperation> cancelled = adopt(alerts->askAsync(String::fromASCII("Cancelled?")));
    cancelled->setCompletionHandler(completions.get());
    // Cancelled after kYes was taken but before it was delivered. The flush must not bring that
    // answer back: the handler sees one completion, kCanceled with -1.
    cancelled->cancel();
    GetSignalHandler()->flush();
    EXPECT_EQ(cancelled->getState(), int32(IAsyncOperation::kCanceled));
    EXPECT_EQ(completions->seen, (std::vector<Completions::Seen>{{IAsyncOperation::kCanceled, -1}}));

    // A handler set after the answer is told at once.
    auto late = adopt(new Completions);
    cancelled->setCompletionHandler(late.get());
    // Checked without a flush in between, so the handler has to be told inside
    // setCompletionHandler itself.
    EXPECT_EQ(late->seen.size(), 1u);
}

TEST(ColorSchemesServiceTest, ThePlugInManagerMakesTheProcessWideService) {
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager()->createInstance(kColorSchemesClass, IColorSchemes::iid, &object), kResultOk);
    AutoPtr<IColorSchemes> service = adopt(static_cast<IColorSchemes*>(object));
    // The same object that GetColorSchemes returns, not a new instance for each creation.
    EXPECT_EQ(service.get(), GetColorSchemes());
    object = nullptr;
    // An interface id is not a class id, so creation fails. The pointer was cleared first because
    // it still held the service; the check after this call shows that the failure left it null.
    EXPECT_EQ(GetPlugInManager()->createInstance(IColorSchemes::iid, IColorSchemes::iid, &object), kClassNotRegistered);
    EXPECT_EQ(object, nullptr);
}

}  // namespace alert_question_test
