/*
 * Runs LogFile and LogEventList against real files and attributes. The fixture points an
 * environment variable at a temporary folder, so a LogFile created afterwards opens its log there
 * and its bytes can be compared with the expected text. Records arrive through the log's reporter
 * interface or by way of the system logger. The event list is checked by saving it and walking the
 * resulting queue.
 */
#include "scoped_variable.h"
#include "storage_test_support.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/iterator.h"
#include "quorix/object/storage.h"
#include "quorix/storage/logfile.h"
#include "test_text.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

using namespace Quorix;

namespace {

// The UTF-8 byte order mark. A freshly opened log is still empty, so the mark appears only with
// later text, once at the start.
const std::string kBOM = "\xEF\xBB\xBF";

// Leaves the time unset, which gives a line without a time stamp; a test that wants a stamp
// assigns time itself.
LogRecord record(const char* message, int32 type, const char* module) {
    LogRecord result(String::fromUTF8(message), type);
    result.module = String::fromUTF8(module);
    return result;
}

// The application's folder is a temporary one for each test.
class LogFileTest : public Test::TempFolder {
protected:
    // The base class goes first because it provides folder. A LogFile has to be created after this
    // point to land in the temporary folder.
    void SetUp() override {
        Quorix::Test::TempFolder::SetUp();
        apps = std::make_unique<Quorix::Test::ScopedVariable>("TESSALY_APPS_DIR", folder.string());
    }
    void TearDown() override {
        apps.reset();
        Quorix::Test::TempFolder::TearDown();
    }
    std::filesystem::path logPath() const { return file("framework_storage_tests.log"); }

    std::unique_ptr<Quorix::Test::ScopedVariable> apps;
};

TEST_F(LogFileTest, WritesLinesOfRecordsWithAModuleIntoTheProgramsLog) {
    writeBytes(logPath(), "the previous run");
    ::chmod(logPath().c_str(), 0644);
    auto* log = new LogFile;
    ASSERT_TRUE(log->isOpen());
    EXPECT_EQ(log->getOptions(), 11);
    EXPECT_EQ(readBytes(logPath()), "") << "a new log replaces the previous one";
    struct stat info;
    ASSERT_EQ(::stat(logPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by its owner only";

    ILogReporter* reporter = queryInterfaceOf<ILogReporter>(log->asUnknown());
    ASSERT_EQ(reporter, log->asLogReporter());
    LogRecord stamped = record("connection lost", 2, "Net");
    stamped.time = DateTime(2023, 3, 20, 14, 5, 9, 120);
    reporter->reportEvent(stamped);
    // An empty module keeps a record out of the log: the expected text below has no line for it.
    reporter->reportEvent(record("no module", 0, ""));
    reporter->setReportOptions(0, 0);
    reporter->reportEvent(record("Welcome to Remote!", 0, "App"));
    // Type 2 is written as [Error] and type 0 as [Info]. Only the first record was given a time,
    // so only its line has a stamp.
    EXPECT_EQ(readBytes(logPath()), kBOM +
                                        "2023/03/20 14:05:09.120: [Error]  (Net) connection lost\r\n[Info]  "
                                        "(App) Welcome to Remote!\r\n");
    reporter->release();
    log->release();
}

TEST_F(LogFileTest, ReportsThroughTheSystemLogger) {
    auto* log = new LogFile;
    GetLogger()->addReporter(log->asLogReporter());
    GetLogger()->report(record("from the logger", 1, "Core"));
    // Taken off before the release, so that the logger is not left with a pointer to a log that is
    // gone.
    GetLogger()->removeReporter(log->asLogReporter());
    log->release();
    EXPECT_EQ(readBytes(logPath()), kBOM + "[Warning]  (Core) from the logger\r\n");
}

TEST_F(LogFileTest, WithoutAFolderNothingIsWritten) {
    ::setenv("TESSALY_APPS_DIR", (folder / "file.txt/apps").c_str(), 1);
    // The log folder would lie below file.txt. A regular file cannot contain a directory, so the
    // log stays closed and the report is dropped.
    writeBytes(file("file.txt"), "in the way");
    LogFile log;
    EXPECT_FALSE(log.isOpen());
    log.reportEvent(record("lost", 2, "Net"));
    EXPECT_EQ(readBytes(file("file.txt")), "in the way");
}

TEST(LogEventListTest, EventsAreQueuedUnderTheEmptyName) {
    LogEventList list;
    list.add(new LogEvent(record("one", 0, "A")));
    list.add(new LogEvent(record("two", 2, "B")));
    Attributes attributes;
    ASSERT_TRUE(list.save(Storage(&attributes)));
    Iterator* queued = attributes.newQueueIterator(CString(), &LogEvent::metaClass);
    ASSERT_NE(queued, nullptr);
    std::vector<std::string> messages;
    while (Object* event = queued->next())
        messages.push_back(Quorix::Test::toUTF8(static_cast<LogEvent*>(event)->getRecord().message));
    queued->release();
    EXPECT_EQ(messages, (std::vector<std::string>{"one", "two"}));
    // Loading answers false even though the same attributes were just saved to.
    EXPECT_FALSE(list.load(Storage(&attributes)));

    auto* copy = static_cast<LogEventList*>(list.clone());
    ASSERT_EQ(copy->getEvents().count(), 2);
    // Different pointers show that the clone holds events of its own instead of sharing them.
    EXPECT_NE(copy->getEvents().at(0), list.getEvents().at(0));
    copy->release();

    // This local hides the record() helper for the rest of the test.
    MetaClass* record = ClassRegistry::instance().findClass("LogEventList");
    ASSERT_EQ(record, &LogEventList::metaClass);
    EXPECT_EQ(record->getParent(), &StorableObject::metaClass);
    EXPECT_EQ(ClassRegistry::instance().findClass("LogFile")->getParent(), &TextFile::metaClass);
    Object* made = record->createObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<LogEventList*>(made)->getEvents().count(), 0);
    made->release();
}

}  // namespace
