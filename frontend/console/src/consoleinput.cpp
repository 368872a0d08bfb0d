// The console's typed lines and the termination signals.
#include "tessaly/console/consolefrontend.h"

namespace Quorix {

// The front end is shared, so it stays alive as long as this object; the line reader is adopted
// and calls back here with lines, dropped lines and the end of input.
ConsoleInput::ConsoleInput(int input, ConsoleFrontEnd& commands)
    : commands(share(&commands)), lines(adopt(new LineInput(input, *this))) {}

// Detaching here keeps the event loop from holding a pointer to a destroyed handler.
ConsoleInput::~ConsoleInput() {
    detach();
}

void ConsoleInput::attach() {
    GetEventLoop()->setTerminationHandler(this);
    lines->attach();
}

void ConsoleInput::detach() {
    IEventLoop* loop = GetEventLoop();
    loop->setTerminationHandler(nullptr);
    lines->detach();
}

void ConsoleInput::onLine(const std::string& line) {
    AutoPtr<IUnknown> keep = share(asUnknown());  // a command may let the program go
    commands->interpretLine(line);
}

void ConsoleInput::onLineDropped(size_t limit) {
    commands->lineDropped(limit);
}

void ConsoleInput::onInputEnd() {
    // Without quitAtEnd the end of input is ignored and the program runs on.
    if (!quitAtEnd)
        return;
    // Quitting may release the last outside reference, so one is held until the call returns.
    AutoPtr<IUnknown> keep = share(asUnknown());
    commands->requestQuit();
}

void ConsoleInput::onTerminationRequest(int32) {
    commands->requestQuit();
}

tresult ConsoleInput::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITerminationHandler)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
