// The program's console: typed commands from the standard input ("quit" ends the program,
// "help" lists the commands), its end (which ends the program, as when run with </dev/null),
// and SIGINT/SIGTERM, which ask the application to quit so that shut-down writes the settings.
#pragma once

#include "quorix/gui/eventloop.h"
#include "quorix/object/object.h"

#include <cstdio>
#include <string>

namespace Tessaly {

using namespace Quorix;

class Console : public Object, public IDescriptorHandler, public ITerminationHandler {
public:
    // input: the descriptor to read (the standard input in the program); replies (help, unknown
    // commands) go to the stream given.
    explicit Console(int input, FILE* replies = stderr);
    ~Console() override;

    // Watches the input and the termination signals; input that cannot be watched (a regular
    // file, /dev/null) is read from posted messages instead.
    void attach();
    void detach();

    // One line of input, without its line end.
    void interpretLine(const std::string& line);
    // The input ended (read up to its end, or failed).
    bool hasEnded() const { return ended; }

    void onReadable(int32 descriptor) override;
    void onTerminationRequest(int32 signalNumber) override;
    void notify(ISubject* subject, const IMessage& message) override;  // "readInput"

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

private:
    int input;
    FILE* replies;
    static constexpr size_t kMaxLine = 4096;
    bool watched = false;
    bool skipping = false;  // within a line that was too long
    bool ended = false;
    std::string pending;

    // Reads what is there; at the end of the input, asks to quit.
    void readInput();
    void requestQuit();
};

// Hands the logger's records to the console (the standard error output).
class ConsoleLogReporter : public Object, public ILogReporter {
public:
    void reportEvent(const LogRecord& record) override { GetConsole()->report(record); }
    void setReportOptions(int32, int32) override {}

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }
};

}  // namespace Tessaly
