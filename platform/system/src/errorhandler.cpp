// The process-wide error handler.
#include "quorix/system/errorhandler.h"
#include "service.h"

#include <mutex>

namespace Quorix::System {
namespace {

// Keeps the latest message and the number of reports since the last clear; an earlier message is
// overwritten. Each method takes the mutex, so reports may come from different threads.
class ErrorHandler : public StaticService<IErrorHandler> {
public:
    void reportError(const String& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        last = message;
        count++;
    }
    int32 countErrors() override {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    // Reading does not reset anything. The text comes out empty when nothing was reported since
    // the last clear.
    void getErrorMessage(String& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        message = last;
    }
    void clear() override {
        std::lock_guard<std::mutex> lock(mutex);
        last = String();
        count = 0;
    }

private:
    std::mutex mutex;
    String last;
    int32 count = 0;
};

}  // namespace
}  // namespace Quorix::System

Quorix::IErrorHandler* GetErrorHandler() {
    static auto* handler = new Quorix::System::ErrorHandler;  // lives as long as the process
    return handler;
}
