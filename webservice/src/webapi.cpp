// Result codes and texts, form fields and the HTTP operation.
#include "tessaly/webservice/webapi.h"
#include "quorix/memorystream.h"
#include "quorix/object/localized.h"

#include <cstring>

namespace Tessaly {

// Turns the outcome of a web request into a result code and a text for the user, converts key and
// value pairs to form text and back, and runs an HTTP request as an asynchronous operation. The
// codes that failureCodeFor() picks from a status are the ones resultTextFor() tests for.
// FormFields keeps its pairs in order, and makeFormBody() encodes them into a stream.
// HttpOperation observes its request and takes over the request's state at each notification,
// until it is canceled.
DEFINE_CLASS_ABSTRACT(HttpOperation, AsyncOperation)

namespace {

LocalizedString connectionText("WebAPI", "Failed to connect to the server.\nPlease check your Internet connection and try again.");
LocalizedString serverErrorText("WebAPI", "An error occurred at the server (Status %(1)).");
LocalizedString requestFailedText("WebAPI", "The request failed (%(1)).");
LocalizedString unusableAnswerText("WebAPI", "The answer of the server cannot be used: %(1).");
LocalizedString expiredText("WebAPI", "Your authorization has expired. Please log in again.");
LocalizedString accountTitleText("WebAPI", "$APPCOMPANY Account");

// Works on UTF-8 bytes and fills in the first "%(1)" only; a format without the mark comes back
// unchanged. The inserted value is not searched again, so a "%(1)" inside it stays as it is.
String withArgument(const String& format, const String& argument) {
    std::string text = MutableCString(format, Encoding::kUTF8).text();
    const std::string value = MutableCString(argument, Encoding::kUTF8).text();
    const size_t at = text.find("%(1)");
    if (at != std::string::npos)
        text.replace(at, 4, value);
    return String::fromUTF8(text.c_str());
}

bool keptInForm(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Form mode writes a space as "+" and escapes everything but letters and digits; the other mode
// also keeps - . _ and ~. "a b-c" gives "a+b%2Dc" in form mode and "a%20b-c" otherwise.
void appendEncoded(std::string& out, const std::string& text, bool formMode) {
    static const char digits[] = "0123456789ABCDEF";
    // The bytes must be unsigned here: c >> 4 indexes the digits, and a signed byte above 0x7F
    // would give a negative index. 0xE9 gives digits 14 and 9, so "%E9".
    for (unsigned char c : text) {
        if (keptInForm(c) || (!formMode && (c == '-' || c == '.' || c == '_' || c == '~'))) {
            out += char(c);
        } else if (c == ' ' && formMode) {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decodeFormText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '+') {
            // A "+" that was meant literally arrives as "%2B" and is restored by the next branch.
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%4A" gives 4 * 16 + 10 = 74, the letter J. Skipping both digits keeps the result
            // from being decoded twice: "%252B" ends as "%2B". A "%" without two hex digits after
            // it is copied as it stands.
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

namespace WebApi {

// Status 0 stands for a request that got no HTTP answer; any other status means that a server
// replied.
String failureCodeFor(int32 status) {
    return String::fromASCII(status != 0 ? kProtocolFailed : kNetworkFailed);
}

String resultTextFor(int32 status, const String& code, const String& failure) {
    if (code.isIdentical(String::fromASCII(kNetworkFailed)))
        return connectionText.getText();
    // Must come before the plain protocol case, which would otherwise report a success status as a
    // server error. Status 503 with kProtocolFailed passes this test by and reads "An error
    // occurred at the server (Status 503)."
    if (code.isIdentical(String::fromASCII(kProtocolFailed)) && isSuccessStatus(status) && !failure.isEmpty())
        return withArgument(unusableAnswerText.getText(), failure);
    if (code.isIdentical(String::fromASCII(kProtocolFailed)))
        return withArgument(serverErrorText.getText(), String().appendIntValue(status));
    if (code.isIdentical(String::fromASCII(kOK)))
        return String();
    return withArgument(requestFailedText.getText(), code);
}

bool isResultCodeText(const String& code) {
    const std::string text = MutableCString(code, Encoding::kUTF8).text();
    // UTF-8 needs more than one byte for a character outside ASCII, so unequal byte and character
    // counts reject such codes. Accepted are 1 to 64 printable characters, space included.
    if (text.empty() || text.size() > 64 || int32(text.size()) != code.length())
        return false;
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

String uploadTitle() {
    return accountTitleText.getText();
}

String tokenExpiredText() {
    return expiredText.getText();
}

}  // namespace WebApi

void wipeText(std::string& text) {
    if (!text.empty()) {
        // Writing through a volatile pointer keeps the compiler from dropping the zeros as dead
        // stores. It has to happen before clear(), after which size() is 0 and the loop would do
        // nothing.
        volatile char* bytes = text.data();
        for (size_t i = 0; i < text.size(); i++)
            bytes[i] = 0;
    }
    text.clear();
}

// An existing key keeps its place in the order, and its old value is wiped before the new one goes
// in. If decode() produced the key twice, only the first entry changes.
void FormFields::set(const std::string& key, const std::string& value) {
    for (auto& field : fields)
        if (field.first == key) {
            wipeText(field.second);
            field.second = value;
            return;
        }
    fields.emplace_back(key, value);
}

// An unknown key gives a shared empty string, which looks the same as a stored empty value; has()
// tells them apart. Don't hold the returned reference across set() or wipe().
const std::string& FormFields::get(const std::string& key) const {
    static const std::string* none = new std::string;  // kept until exit
    for (const auto& field : fields)
        if (field.first == key)
            return field.second;
    return *none;
}

bool FormFields::has(const std::string& key) const {
    for (const auto& field : fields)
        if (field.first == key)
            return true;
    return false;
}

void FormFields::wipe() {
    for (auto& field : fields) {
        wipeText(field.first);
        wipeText(field.second);
    }
    fields.clear();
}

std::string FormFields::encode(bool formMode) const {
    std::string out;
    for (const auto& field : fields) {
        // Testing the output is enough to place the separators, since each field adds at least its
        // "=", even with an empty key and value.
        if (!out.empty())
            out += '&';
        appendEncoded(out, field.first, formMode);
        out += '=';
        appendEncoded(out, field.second, formMode);
    }
    return out;
}

// Splits before unescaping, so an escaped "&" or "=" stays part of its key or value. Empty pieces
// are dropped and repeated keys are kept: "a=1&&a=2" gives two fields.
FormFields FormFields::decode(const std::string& text) {
    FormFields result;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('&', position);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(position, end - position);
        if (!pair.empty()) {
            // Only the first "=" divides: "a=b=c" is key "a" with value "b=c". Without one, the
            // whole piece becomes the key and the value is empty.
            const size_t equals = pair.find('=');
            result.fields.emplace_back(decodeFormText(pair.substr(0, equals)),
                                       equals == std::string::npos ? std::string() : decodeFormText(pair.substr(equals + 1)));
        }
        position = end + 1;
    }
    return result;
}

IStream* makeFormBody(const FormFields& fields) {
    std::string text = fields.encode();
    auto* stream = new MemoryStream;
    // The extra byte keeps the requested size above zero when there are no fields.
    stream->allocate(uint32(text.size() + 1));
    if (!text.empty())
        stream->write(text.data(), int32(text.size()));
    // Writing left the position at the end; a reader has to start at the first byte.
    stream->seek(0, IStream::kSeekSet);
    wipeText(text);
    return stream;
}

HttpOperation::HttpOperation(Net::IHttpRequest* request) : request(share(request)) {
    if (auto subject = queryInterfacePtr<ISubject>(request))
        subject->addObserver(asObserver());
}

// Undoes the constructor's registration, so that a request which outlives the operation doesn't
// notify a destroyed observer.
HttpOperation::~HttpOperation() {
    if (request)
        if (auto subject = queryInterfacePtr<ISubject>(request.get()))
            subject->removeObserver(asObserver());
}

// A progress message is passed to the sink and then still reaches the state comparison below, so
// any message can move the operation on. Without a subject or request, the base class handles the
// message.
void HttpOperation::notify(ISubject* subject, const IMessage& message) {
    if (!subject || !request)
        return AsyncOperation::notify(subject, message);
    const char* id = message.getID().text();
    if (std::strcmp(id, Net::kProgressMessage) == 0) {
        if (progressSink) {
            const Variant& bytes = message.getArg(0);
            const Variant& total = message.getArg(1);
            progressSink->onProgress(bytes.isInt() || bytes.isFloat() ? bytes.asLargeInt() : 0,
                                     total.isInt() || total.isFloat() ? total.asLargeInt() : 0);
        }
    } else if (std::strcmp(id, Net::kAbortMessage) == 0) {
        setState(kCanceled);
    }
    // Canceled is final: whatever the request reports later must not overwrite it.
    if (state == kCanceled)
        return;
    const int32 requestState = request->getState();
    if (requestState != state) {
        // The extra reference keeps this object alive should an observer let go of it during the
        // calls below.
        AutoPtr<IAsyncOperation> self = share(asAsyncOperation());
        // The result is stored before the state changes, so whoever reacts to the new state finds
        // it already there. A failed request takes this path too.
        if (requestState == Net::IHttpRequest::kCompleted || requestState == Net::IHttpRequest::kFailed)
            onHttpCompleted();
        setState(requestState);
    }
}

void HttpOperation::cancel() {
    AutoPtr<IAsyncOperation> self = share(asAsyncOperation());
    if (request && state < kCompleted)
        request->abort();
    // The state is read again because abort() may already have reported back through notify() and
    // set it.
    if (state < kCompleted)
        setState(kCanceled);
}

void HttpOperation::onHttpCompleted() {
    setResult(Variant(int64(request->getStatus())));
}

}  // namespace Tessaly
