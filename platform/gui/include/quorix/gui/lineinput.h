// Typed lines from a descriptor (a program's standard input), read on the event loop's
// thread and handed to a receiver one at a time.
//
// A line ends at "\n" (a "\r" before it is dropped) or at the end of the input. A line longer
// than kMaxLine bytes is dropped whole, up to its end, and the receiver hears of it once.
// Each line is handed on as valid UTF-8: every sequence that is not (a stray byte, a cut or
// overlong sequence, a surrogate) becomes U+FFFD. The end of the input, or a read that fails,
// is told once; nothing is read after it.
//
//   class Commands : public ILineReceiver { ... };
//   auto input = adopt(new LineInput(STDIN_FILENO, commands));
//   input->attach();   // watched by the event loop; a file or /dev/null from posted passes
//   ... event loop ...
//   input->detach();
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/gui/eventloop.h"
#include "quorix/system/messaging.h"

#include <cstddef>
#include <string>

namespace Quorix {

// What a LineInput hands on, on the event loop's thread.
struct ILineReceiver {
    virtual void onLine(const std::string& line) = 0;
    // A line of more than limit bytes was dropped (told when it passes the limit).
    virtual void onLineDropped(size_t limit) = 0;
    virtual void onInputEnd() = 0;

protected:
    ~ILineReceiver() = default;
};

class QUORIX_GUI_API LineInput : public Unknown, public IDescriptorHandler, public IObserver {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    static constexpr size_t kMaxLine = 4096;  // bytes of a line, its end not counted
    static constexpr size_t kReadSize = 4096;

    // receiver: borrowed; it outlives the reader's attachment (detach before it goes).
    LineInput(int descriptor, ILineReceiver& receiver);
    ~LineInput() override;

    // Watches the descriptor; one that the loop cannot watch (a regular file, /dev/null) is
    // read in passes posted to the signal handler instead.
    void attach();
    void detach();
    bool isWatched() const { return watched; }
    // The input ended (read up to its end, or failed).
    bool hasEnded() const { return ended; }

    // Reads what is there (one read) and hands on the lines it completes; at the end of the
    // input, the rest as a last line, then the end.
    void readAvailable();
    // The lines in bytes as if they had been read: for tests and callers that read themselves.
    void take(const char* bytes, size_t count);
    void takeEnd();

    // Text as valid UTF-8: each invalid sequence becomes U+FFFD.
    static std::string toValidUTF8(const std::string& text);

    void onReadable(int32 descriptor) override;
    void notify(ISubject* subject, const IMessage& message) override;  // a posted pass

private:
    int descriptor;
    ILineReceiver& receiver;
    bool attached = false;
    bool watched = false;
    bool posted = false;    // a pass is posted
    bool dropping = false;  // within a line past the limit
    bool ended = false;
    std::string pending;    // the line read so far (never more than kMaxLine + 1 bytes)

    void postPass();
    void handOn(const std::string& line);
};

}  // namespace Quorix
