// Small run-time services: the program's argument list, the debug and warning output and the
// holder that runs a worker on a native thread.
#pragma once

#include <quorix/autoptr.h>
#include <quorix/strings.h>
#include <quorix/system/threads.h>

#include <atomic>
#include <string>
#include <vector>

namespace Quorix {

// The start-up's argument record: texts are UTF-16 (const uchar*) when wide is set, 8-bit
// (const char*) otherwise; a null text stands for an empty argument.
struct ArgumentRecord {
    bool wide = false;
    int32 count = 0;
    const void* const* texts = nullptr;
};

// The program's command-line arguments as strings.
class ArgumentList {
public:
    ArgumentList() = default;
    // A count below 1 (or no texts) gives an empty list; 8-bit texts are read as ASCII.
    explicit ArgumentList(const ArgumentRecord& record);

    int32 count() const { return int32(items.size()); }
    // The empty string outside the list.
    String at(int32 index) const;

private:
    std::vector<String> items;
};

// Longest text, in bytes, that debugPrint and reportWarning format; longer output is cut.
constexpr int32 kMaxDebugText = 4095;

// Formats (printf style) and writes the text to the debug output.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the warning, writes "### Warning: " and the text (line feeds included) to the debug
// output and hands the text without its trailing line feeds to the system's warning report.
void reportWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs the derived class's run() on a native thread and stops it when it goes away. run() must
// look at isStopRequested() and return when it is set. The thread is never killed: stopping
// waits until run() has returned (with a warning when that takes longer than stopWarningTime).
// A derived class whose run() uses its own members calls stopThread() in its destructor, since
// those members are gone by the time this class's destructor runs.
class NativeThreadHolder {
public:
    static constexpr int32 kStopWarningTime = 1000;  // milliseconds

    explicit NativeThreadHolder(const char* name);
    virtual ~NativeThreadHolder();
    NativeThreadHolder(const NativeThreadHolder&) = delete;
    NativeThreadHolder& operator=(const NativeThreadHolder&) = delete;

    // Starts run() on a new thread; false when one runs already or none can be made.
    bool startThread();
    // Asks run() to return and waits until it has; nothing when no thread was started.
    void stopThread();

    // True from startThread until run() has returned or the thread has been stopped.
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    // Set by stopThread, read by run() on the thread.
    bool isStopRequested() const { return stopRequested.load(std::memory_order_acquire); }

protected:
    virtual void run() = 0;

private:
    std::string name;
    AutoPtr<INativeThread> thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};

    static void threadEntry(void* holder);
};

}  // namespace Quorix
