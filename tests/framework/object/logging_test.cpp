/*
 * Follows log records from their making to their output. A record derives its severity from its
 * type, formatLogLine turns it into a line under a set of option bits, and LogEvent saves its
 * fields as attributes. LogBuffer keeps a limited number of lines and also takes records as a
 * reporter. Logger and console are reached through global functions, so a reporter added in a test
 * has to be removed there again, or later tests would still report to it.
 */
#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/iterator.h"
#include "quorix/object/logging.h"
#include "quorix/object/storage.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;

namespace {

// Leaves severity as the constructor derives it from type. The default time is the unset one,
// which leaves the time out of lines and attributes.
LogRecord record(const char* message, int32 type, const char* module = "", DateTime time = DateTime()) {
    LogRecord result(text(message), type);
    result.module = text(module);
    result.time = time;
    return result;
}

// Records the lines it is given.
class RecordingReporter : public Unknown, public ILogReporter {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void reportEvent(const LogRecord& record) override { messages.push_back(toUTF8(record.message)); }
    // The options are ignored: this reporter keeps the bare message, whatever tags or modules the
    // record has.
    void setReportOptions(int32, int32) override {}
    std::vector<std::string> messages;
};

// The logger is handed the reporter by interface, so the class answers ILogReporter and leaves the
// rest to Unknown.
tresult RecordingReporter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Records and lines
//------------------------------------------------------------------------------------------

TEST(LogRecordTest, SeverityFollowsTheType) {
    struct Case {
        int32 type;
        int32 severity;
    };
    // Types 0 and 1 become severities 3 and 2. Type 2 becomes 1, and so does a type outside the
    // known ones, such as 7 or -1.
    const Case cases[] = {{0, 3}, {1, 2}, {2, 1}, {7, 1}, {-1, 1}};
    for (const Case& c : cases) {
        LogRecord made(text("m"), c.type);
        EXPECT_EQ(made.type, c.type);
        EXPECT_EQ(made.severity, c.severity) << c.type;
        EXPECT_FALSE(made.hasTime());
        EXPECT_TRUE(made.module.isEmpty());
        EXPECT_EQ(made.line, 0);
    }
}

TEST(LogLineTest, OptionsPutTimeTagsAndModuleInFront) {
    const DateTime stamp(2023, 3, 20, 14, 5, 9, 120);
    LogRecord severe = record("m", 0);
    // Set by hand, because no type leads to severity 4. Its type stays 0, so a tag taken from the
    // type would read "[Info]" and not "[Debug]".
    severe.severity = 4;
    struct Case {
        LogRecord record;
        int32 options;
        const char* line;
    };
    // The options are bits: 1 puts the time in front, 2 a tag from the type, 4 a tag from the
    // severity, 8 the module. 11 is 1 + 2 + 8. The two blanks in "[Error]  (Net)" come from the
    // one after the tag and the one before the module. With 2 and 4 together there is still one
    // tag. Type 7 has no tag text but keeps the blank. Half a second past the start of 1900 still
    // counts as no time; a full second does not.
    const Case cases[] = {
        {record("connection lost", 2, "Net", stamp), 11,
         "2023/03/20 14:05:09.120: [Error]  (Net) connection lost"},
        {record("m", 2, "Net", stamp), 0, "m"},
        {record("m", 0), 8, "m"},
        {record("m", 0, "M"), 8, " (M) m"},
        {record("m", 1, "M"), 6, "[Warning] m"},
        {record("m", 7), 2, " m"},
        {record("m", 0), 2, "[Info] m"},
        {severe, 4, "[Debug] m"},
        {record("m", 0), 4, "[Info] m"},
        {record("m", 2), 4, "[Error] m"},
        {record("m", 0), 1, "m"},
        {record("m", 0, "", DateTime(1900, 1, 1, 0, 0, 0, 500)), 1, "m"},
        {record("m", 0, "", DateTime(1900, 1, 1, 0, 0, 1)), 1, "1900/01/01 00:00:01.000: m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Old content shows that the line is replaced, not appended to.
        String line = text("old");
        EXPECT_EQ(&formatLogLine(c.record, line, c.options), &line);
        EXPECT_EQ(toUTF8(line), c.line);
    }
    LogRecord unknownSeverity = record("m", 0);
    unknownSeverity.severity = 9;
    String line;
    // A severity without a tag text leaves just its blank, as an unknown type does.
    EXPECT_EQ(toUTF8(formatLogLine(unknownSeverity, line, 4)), " m");
}

//------------------------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------------------------

TEST(LogEventTest, SavesOnlyWhatIsSetAndNeverLoads) {
    LogEvent plain(record("started", 0));
    Attributes attributes;
    ASSERT_TRUE(plain.save(Storage(&attributes)));
    // Type is saved even when it is 0, and so is the message. Time, module, file and line are left
    // out while they are unset.
    ASSERT_EQ(attributes.countAttributes(), 2);
    MutableCString name;
    attributes.getAttributeName(name, 0);
    EXPECT_STREQ(name.text(), "type");
    attributes.getAttributeName(name, 1);
    EXPECT_STREQ(name.text(), "message");
    EXPECT_EQ(toUTF8(attributes.getString("message")), "started");

    LogRecord full = record("failed", 2, "Net", DateTime(2024, 5, 6, 7, 8, 9, 10));
    full.file = text("net.cpp");
    full.line = 42;
    LogEvent event(full);
    Attributes all;
    ASSERT_TRUE(event.save(Storage(&all)));
    // The order is checked as well as the names, since attributes are read by index here.
    const char* names[] = {"time", "type", "message", "module", "file", "line"};
    ASSERT_EQ(all.countAttributes(), 6);
    for (int32 i = 0; i < 6; i++) {
        all.getAttributeName(name, i);
        EXPECT_STREQ(name.text(), names[i]);
    }
    // The time is saved as text, with the milliseconds padded to three digits: 10 becomes ".010".
    EXPECT_EQ(toUTF8(all.getString("time")), "2024/05/06 07:08:09.010");
    EXPECT_EQ(all.getInt("type"), 2);
    EXPECT_EQ(all.getInt("line"), 42);

    // Refused even for attributes the event itself has just written; events go out but are not
    // read back.
    EXPECT_FALSE(event.load(Storage(&all)));
    String ignored;
    EXPECT_FALSE(event.toString(ignored));
    auto* copy = static_cast<LogEvent*>(event.clone());
    EXPECT_EQ(copy->getRecord().line, 42);
    EXPECT_EQ(toUTF8(copy->getRecord().message), "failed");
    copy->release();

    // An event made through the registry has no record to start from, so it holds an empty message
    // of type 0.
    Object* made = ClassRegistry::instance().findClass("LogEvent")->createObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<LogEvent*>(made)->getRecord().message.isEmpty());
    EXPECT_EQ(static_cast<LogEvent*>(made)->getRecord().type, 0);
    made->release();
}

//------------------------------------------------------------------------------------------
// Buffer
//------------------------------------------------------------------------------------------

TEST(LogBufferTest, KeepsTheNewestLinesWithTheTimeOfDay) {
    auto* buffer = new LogBuffer;
    EXPECT_EQ(buffer->getMaxLines(), 30);
    // 10 is 2 + 8 in the option bits of formatLogLine: the type tag and the module.
    EXPECT_EQ(buffer->getOptions(), 10);
    EXPECT_TRUE(buffer->getTitle().isEmpty());
    buffer->setTitle("Actions:");
    EXPECT_STREQ(buffer->getTitle().text(), "Actions:");
    for (int32 i = 1; i <= 31; i++)
        buffer->addLine(MutableCString(("line " + std::to_string(i)).c_str()));
    ASSERT_EQ(buffer->countLines(), 30);
    std::string first = buffer->getLine(0).text();
    std::string last = buffer->getLine(29).text();
    // Cuts off the time of day, which differs on every run, and compares from the word "line" on.
    EXPECT_EQ(first.substr(first.find(" line ") + 1), "line 2") << "the first line went";
    EXPECT_EQ(last.substr(last.find(" line ") + 1), "line 31");
    // The time of day comes first: digits, a ":" and more, then a blank.
    EXPECT_TRUE(first[0] >= '0' && first[0] <= '9') << first;
    EXPECT_NE(first.find(':'), std::string::npos) << first;
    EXPECT_TRUE(buffer->getLine(30).isEmpty());

    // A lower limit does not cut the lines already held. The next line pushes out a single old
    // one, so the count stays at 30.
    buffer->setMaxLines(2);
    buffer->addLine("one more");
    EXPECT_EQ(buffer->countLines(), 30) << "each new line takes the place of one old line";
    buffer->release();

    // Records arrive as lines with the type tag and the module.
    auto* reporting = new LogBuffer;
    // The query adds a reference to the buffer, so it takes both releases at the end to let it go.
    ILogReporter* reporter = queryInterfaceOf<ILogReporter>(reporting->unknown());
    ASSERT_NE(reporter, nullptr);
    reporter->reportEvent(record("undone", 1, "Edit", DateTime(2020, 1, 1)));
    std::string line = reporting->getLine(0).text();
    ASSERT_NE(line.find(" [Warning]"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find(" [Warning]") + 1), "[Warning]  (Edit) undone");
    // Without options the tag and the module go, but the time of day still stands in front of the
    // message.
    reporter->setReportOptions(0, 0);
    reporter->reportEvent(record("plain \xC3\xA9", 0, "Edit"));
    line = reporting->getLine(1).text();
    // " plain " takes 7 bytes and the accented letter 2 in UTF-8, 9 in all. Without this check
    // substr could be given a start outside the line.
    ASSERT_GE(line.size(), 9u);
    EXPECT_EQ(line.substr(line.size() - 9), " plain \xC3\xA9");
    EXPECT_EQ(queryInterfaceOf<IObject>(reporting->unknown()), nullptr);
    reporter->release();
    reporting->release();
}

//------------------------------------------------------------------------------------------
// Logger and console of the system library
//------------------------------------------------------------------------------------------

TEST(LoggerTest, RecordsGoToEveryReporterInOrder) {
    auto* first = new RecordingReporter;
    auto* second = new RecordingReporter;
    ILogger* logger = GetLogger();
    logger->addReporter(first);
    logger->addReporter(second);
    // The logger holds a reference of its own until removeReporter, which gives it back at once.
    EXPECT_EQ(first->getRetainCount(), 2u);
    logger->report(record("one", 0, "App"));
    logger->removeReporter(first);
    EXPECT_EQ(first->getRetainCount(), 1u);
    logger->report(record("two", 1));
    logger->removeReporter(second);
    // Neither reporter is left by now, so this record must show up in neither list.
    logger->report(record("three", 2));
    EXPECT_EQ(first->messages, (std::vector<std::string>{"one"}));
    EXPECT_EQ(second->messages, (std::vector<std::string>{"one", "two"}));
    first->release();
    second->release();
}

TEST(LoggerTest, ConsoleWithoutReportersWritesToStandardError) {
    testing::internal::CaptureStderr();
    GetConsole()->report(record("connection lost", 2, "Net"));
    GetConsole()->report(record("hello", 0));
    // The logger stays silent without reporters, while the console writes to standard error; the
    // text captured below holds the console's two lines only.
    GetLogger()->report(record("nobody listens", 0));
    // The console puts one blank between tag and module, where formatLogLine puts two.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Error] (Net) connection lost\n[Info] hello\n");
}

}  // namespace
