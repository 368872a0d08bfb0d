// Typed lines from a descriptor.
#include "quorix/gui/lineinput.h"

#include "quorix/system/service.h"
#include "quorix/system/system.h"

#include <cerrno>
#include <unistd.h>

namespace Quorix {

namespace {

// The posted pass of an input that the loop cannot watch.
class ReadPass : public System::StaticService<IMessage> {
public:
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override {
        // The pass carries no arguments, so whatever index is asked for gets the same empty
        // variant.
        static const Variant* empty = new Variant;  // kept until exit
        return *empty;
    }

private:
    CString id{"readInput"};
};

// One message object serves every input: it holds nothing of its own, and the observer it is
// posted to says whose turn it is.
ReadPass& readPass() {
    static ReadPass message;
    return message;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

LineInput::LineInput(int descriptor, ILineReceiver& receiver) : descriptor(descriptor), receiver(receiver) {}

LineInput::~LineInput() {
    detach();
}

tresult LineInput::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDescriptorHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IObserver)
    return Unknown::queryInterface(iid, object);
}

void LineInput::attach() {
    if (attached)
        return;
    attached = true;
    // After the end, attaching only sets the flag; there is nothing left to watch or to post for.
    if (ended)
        return;
    // A descriptor that the loop refuses is read by posted passes instead, one buffer for each
    // pass.
    watched = GetEventLoop()->addDescriptor(descriptor, this);
    if (!watched)
        postPass();
}

void LineInput::detach() {
    if (!attached)
        return;
    attached = false;
    if (watched)
        GetEventLoop()->removeDescriptor(descriptor);
    watched = false;
    // A pass still in the queue names this object, and the destructor comes through here, so it
    // has to be withdrawn with the watch.
    GetSignalHandler()->cancelMessages(this);
    posted = false;
}

// Keeps at most one pass queued: posted stays set until notify() or detach() clears it.
void LineInput::postPass() {
    if (posted)
        return;
    posted = true;
    GetSignalHandler()->postMessage(this, &readPass(), 0);
}

void LineInput::onReadable(int32) {
    readAvailable();
}

void LineInput::notify(ISubject*, const IMessage&) {
    // Cleared before the read, because readAvailable() may ask for the next pass. Were it still
    // set, postPass() would return at once and a file would stop after its first buffer.
    posted = false;
    readAvailable();
}

void LineInput::readAvailable() {
    if (ended)
        return;
    AutoPtr<IUnknown> keep = share(unknown());  // a line may let the owner go
    char buffer[kReadSize];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // Nothing came, but the input has not ended. A watched descriptor waits for the loop to call
    // again; an unwatched one must post its own next try.
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        if (attached && !watched)
            postPass();
        return;
    }
    // Zero bytes mean the end of the input, and any other read error is handled as the end too.
    if (got <= 0) {
        takeEnd();
        return;
    }
    take(buffer, size_t(got));
    if (attached && !watched && !ended)  // a file: the rest in the next pass
        postPass();
}

// Collects bytes in pending across calls, so a line may be split over several reads. The loop
// looks at ended for each byte because a receiver's callback can change this object's state.
void LineInput::take(const char* bytes, size_t count) {
    AutoPtr<IUnknown> keep = share(unknown());
    for (size_t i = 0; i < count && !ended; i++) {
        const char c = bytes[i];
        if (c == '\n') {
            if (dropping)
                dropping = false;  // the end of the dropped line
            else
                handOn(pending);
            pending.clear();
            continue;
        }
        if (dropping)
            continue;
        // With a limit of N, N bytes followed by "\r\n" still pass: the "\r" makes N + 1 and is
        // kept for now. If another byte follows instead of "\n", the size is N + 2 and the line is
        // dropped.
        pending += c;
        // One byte more is a "\r" that the line end drops; anything else is past the limit.
        if (pending.size() > kMaxLine + 1 || (pending.size() == kMaxLine + 1 && c != '\r')) {
            pending.clear();
            dropping = true;
            // Told once, as soon as the limit is passed; the bytes up to the next "\n" are then
            // skipped.
            receiver.onLineDropped(kMaxLine);
        }
    }
}

void LineInput::takeEnd() {
    if (ended)
        return;
    AutoPtr<IUnknown> keep = share(unknown());
    // Set before the callbacks, so that a nested call returns at once and onInputEnd() comes a
    // single time.
    ended = true;
    if (watched)
        GetEventLoop()->removeDescriptor(descriptor);
    watched = false;
    // A last line without "\n" still counts as a line, unless it was already reported as dropped.
    if (!dropping && !pending.empty())
        handOn(pending);
    pending.clear();
    dropping = false;
    receiver.onInputEnd();
}

// Takes off one "\r" at most, on a copy, and repairs the encoding before the receiver sees the
// text.
void LineInput::handOn(const std::string& line) {
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    receiver.onLine(toValidUTF8(text));
}

std::string LineInput::toValidUTF8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += char(lead);
            i++;
            continue;
        }
        // The length of the sequence and the range of its second byte (RFC 3629).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be an overlong form; after ED one above 9F
            // would be a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // The same for four bytes: F0 needs 90 or more to not be overlong, F4 at most 8F to
            // stay within U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        if (length == 0) {  // a stray continuation byte, an overlong lead, beyond U+10FFFF
            out += kReplacement;
            i++;
            continue;
        }
        // The longest valid start is replaced as one: a cut sequence gives one U+FFFD.
        size_t valid = 1;
        // For E2 82 41, valid grows to 2 and stops at 41: one U+FFFD is written, i moves on by 2,
        // and 41 is then read as a plain "A".
        while (valid < length && i + valid < size) {
            const auto next = static_cast<unsigned char>(text[i + valid]);
            const unsigned char from = valid == 1 ? low : 0x80;
            const unsigned char to = valid == 1 ? high : 0xBF;
            if (next < from || next > to)
                break;
            valid++;
        }
        if (valid == length)
            out.append(text, i, length);
        else
            out += kReplacement;
        i += valid;
    }
    return out;
}

}  // namespace Quorix
