// The program's console.
#include "tessaly/app/console.h"
#include "tessaly/app/application.h"
#include "quorix/object/message.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace Tessaly {

// Reads text commands from a descriptor on the event loop and answers them on the replies stream.
// Input arrives through onReadable() when the loop watches the descriptor, else through a
// "readInput" message that is posted again after each block; both lead to readInput(), which cuts
// the text into lines. End of input, "quit" and a termination request all end in requestQuit().
// attach() starts this and detach() undoes it.
Console::Console(int input, FILE* replies) : input(input), replies(replies) {}

Console::~Console() {
    detach();
}

void Console::attach() {
    IEventLoop* loop = GetEventLoop();
    loop->setTerminationHandler(this);
    watched = loop->addDescriptor(input, this);
    if (!watched)
        GetSignalHandler()->postMessage(this, new Message("readInput"), 0);
}

// May run twice, as the destructor calls it too: clearing the watched flag keeps the descriptor
// from being removed again.
void Console::detach() {
    IEventLoop* loop = GetEventLoop();
    loop->setTerminationHandler(nullptr);
    if (watched)
        loop->removeDescriptor(input);
    watched = false;
    // A posted "readInput" may still be queued for this object, which may be about to go.
    GetSignalHandler()->cancelMessages(this);
}

void Console::onReadable(int32) {
    readInput();
}

void Console::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "readInput"))
        readInput();
    else
        Object::notify(subject, message);
}

void Console::readInput() {
    if (ended)
        return;
    char buffer[4096];
    const ssize_t got = ::read(input, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        ended = true;
        // A descriptor at its end stays readable, so the loop would keep calling back.
        if (watched)
            GetEventLoop()->removeDescriptor(input);
        watched = false;
        // A last line without a line end still counts, unless it is the tail of an overlong one.
        if (!pending.empty() && !skipping)
            interpretLine(pending);
        pending.clear();
        requestQuit();
        return;
    }
    // A line may span reads: "he" and then "lp\nqu" runs "help" and leaves "qu" pending.
    pending.append(buffer, size_t(got));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (skipping)
            skipping = false;  // the rest of an overlong line
        else
            interpretLine(line);
    }
    // Complete lines are out by now, so this measures only the unfinished rest.
    if (pending.size() > kMaxLine) {
        // No command is this long: the text is dropped up to its next line end.
        std::fprintf(replies, "Input line too long: ignored\n");
        pending.clear();
        skipping = true;
    }
    if (!watched)  // a file: the rest follows in the next pass
        GetSignalHandler()->postMessage(this, new Message("readInput"), 0);
}

void Console::interpretLine(const std::string& text) {
    std::string line = text;
    // Lines ending in CR LF leave a '\r' here; " quit \r" comes down to "quit".
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.empty())
        return;
    if (line == "quit" || line == "exit")
        requestQuit();
    else if (line == "help")
        std::fprintf(replies, "Commands: quit, help\n");
    else
        std::fprintf(replies, "Unknown command: %s (try \"help\")\n", line.c_str());
}

void Console::onTerminationRequest(int32) {
    requestQuit();
}

void Console::requestQuit() {
    if (Application* application = Application::getApplication())
        application->requestQuit();
    else
        GetEventLoop()->quitEventLoop(0);
}

tresult Console::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDescriptorHandler)
    QUORIX_QUERY_INTERFACE(iid, object, ITerminationHandler)
    return Object::queryInterface(iid, object);
}

tresult ConsoleLogReporter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
    return Object::queryInterface(iid, object);
}

}  // namespace Tessaly
