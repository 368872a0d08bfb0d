// The console's typed lines and the termination signals.
#include "tessaly/console/consolefrontend.h"

#include <cerrno>
#include <unistd.h>

#include "quorix/object/message.h"

namespace Quorix {

ConsoleInput::ConsoleInput(int input, ConsoleFrontEnd& commands, FILE* notices)
    : input(input), commands(share(&commands)), notices(notices) {}

ConsoleInput::~ConsoleInput() {
    detach();
}

void ConsoleInput::attach() {
    IEventLoop* loop = GetEventLoop();
    loop->setTerminationHandler(this);
    watched = loop->addDescriptor(input, this);
    if (!watched)
        GetSignalHandler()->postMessage(this, new Message("readInput"), 0);
}

void ConsoleInput::detach() {
    IEventLoop* loop = GetEventLoop();
    loop->setTerminationHandler(nullptr);
    if (watched)
        loop->removeDescriptor(input);
    watched = false;
    GetSignalHandler()->cancelMessages(this);
}

void ConsoleInput::onReadable(int32) {
    readInput();
}

void ConsoleInput::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "readInput"))
        readInput();
    else
        Object::notify(subject, message);
}

void ConsoleInput::readInput() {
    if (ended)
        return;
    AutoPtr<IUnknown> keep = share(asUnknown());  // a command may let the program go
    char buffer[4096];
    const ssize_t got = ::read(input, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        ended = true;
        if (watched)
            GetEventLoop()->removeDescriptor(input);
        watched = false;
        if (!pending.empty() && !skipping)
            commands->interpretLine(pending);
        pending.clear();
        commands->requestQuit();
        return;
    }
    pending.append(buffer, size_t(got));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (skipping)
            skipping = false;  // the rest of an overlong line
        else
            commands->interpretLine(line);
    }
    if (pending.size() > kMaxLine) {
        // No command is this long: the text is dropped up to its next line end.
        std::fprintf(notices, "Input line too long: ignored\n");
        pending.clear();
        skipping = true;
    }
    if (!watched)  // a file: the rest follows in the next pass
        GetSignalHandler()->postMessage(this, new Message("readInput"), 0);
}

void ConsoleInput::onTerminationRequest(int32) {
    commands->requestQuit();
}

tresult ConsoleInput::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDescriptorHandler)
    QUORIX_QUERY_INTERFACE(iid, object, ITerminationHandler)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
