// String: a copy-on-write holder of a library string object.
#include "quorix/quorixtext.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace Quorix {

namespace {

// The library's shared empty string. Values refer to it without counting references (it lives
// as long as the library), so that an empty value is made, copied and dropped without a call.
IString* sharedEmpty() {
    static IString* const empty = GetEmptyString();
    return empty;
}

void retainObject(IString* object) {
    if (object != sharedEmpty())
        object->retain();
}

void releaseObject(IString* object) {
    if (object != sharedEmpty())
        object->release();
}

// Calls an IStringFormat operation on a string object.
template <class Call>
tresult withFormat(IString* string, Call call) {
    auto format = queryInterfacePtr<IStringFormat>(string);
    if (!format)
        return kNoInterface;
    return call(*format);
}

}  // namespace

String::String() : ref(sharedEmpty()), textAddress(ref->getTextAddress()) {}

String::String(const String& other) : ref(other.ref), textAddress(other.textAddress) {
    other.endAppending();
    retainObject(ref);
}

String::String(String&& other) noexcept
    : ref(other.ref),
      textAddress(other.textAddress),
      appendText(other.appendText),
      appendLength(other.appendLength),
      appendLimit(other.appendLimit.load(std::memory_order_relaxed)) {
    // The moved-from value keeps the "never null" promise with the shared empty string.
    other.endAppending();
    other.ref = sharedEmpty();
    other.textAddress = other.ref->getTextAddress();
}

String::String(IString* adopted) : ref(adopted ? adopted : sharedEmpty()) {
    if (adopted == sharedEmpty())
        adopted->release();  // the reference handed over is not kept (see sharedEmpty)
    textAddress = ref->getTextAddress();
}

String::~String() {
    releaseObject(ref);
}

String& String::operator=(const String& other) {
    IString* object = other.ref;
    const uchar* const* address = other.textAddress;
    retainObject(object);  // first, so that assigning a value to itself keeps the object alive
    other.endAppending();
    endAppending();
    releaseObject(ref);
    ref = object;
    textAddress = address;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    std::swap(ref, other.ref);
    std::swap(textAddress, other.textAddress);
    std::swap(appendText, other.appendText);
    std::swap(appendLength, other.appendLength);
    const int32 limit = appendLimit.load(std::memory_order_relaxed);
    appendLimit.store(other.appendLimit.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.appendLimit.store(limit, std::memory_order_relaxed);
    return *this;
}

String String::fromASCII(const char* text) {
    String result;
    result.appendASCII(text);
    return result;
}

String String::fromUTF8(const char* text, int32 length) {
    String result;
    if (text && length != 0 && text[0] != 0 && result.makeUnique())
        result.ref->appendCString(Encoding::kUTF8, text, length < 0 ? -1 : length);
    return result;
}

String String::fromUnits(const uchar* chars, int32 count) {
    String result;
    result.append(chars, count);
    return result;
}

int32 String::length() const {
    // The library's objects keep their length; no need to count it here.
    return *textAddress ? ref->length() : 0;
}

bool String::isEmpty() const {
    const uchar* chars = *textAddress;
    return !chars || chars[0] == 0;
}

bool String::isIdentical(const String& other) const {
    const int32 count = length();
    if (count != other.length())
        return false;
    return count == 0 || std::memcmp(text(), other.text(), sizeof(uchar) * std::size_t(count)) == 0;
}

// Learnt from the first string object of the library that a value asks for its count.
std::atomic<const void*> String::libraryTable{nullptr};
std::atomic<std::ptrdiff_t> String::libraryCountOffset{0};

bool String::isSoleLibraryHolder() const {
    if (ref == sharedEmpty())
        return false;  // its count does not tell the values that share it
    if (tableOf(ref) != libraryTable.load(std::memory_order_acquire))
        return false;
    auto* object = reinterpret_cast<const Unknown*>(reinterpret_cast<const char*>(ref) -
                                                    libraryCountOffset.load(std::memory_order_relaxed));
    return object->isSoleHolder();
}

bool String::makeUnique() {
    // Whatever comes next changes the object another way than the append position does.
    endAppending();
    return isSoleLibraryHolder() || makeUniqueSlow();
}

String& String::appendSlow(const uchar* chars, int32 count) {
    if (ref == sharedEmpty()) {
        // The first units of a text: a new object made with them in one call.
        IString* made = CreateStringFromUnits(chars, count);
        if (made == nullptr)
            return *this;
        ref = made;
        textAddress = ref->getTextAddress();
        if (tableOf(ref) != libraryTable.load(std::memory_order_relaxed))
            makeUniqueSlow();  // learns the library's objects from this one, which it holds alone
        beginAppending();
        return *this;
    }
    if (makeUnique()) {
        ref->append(chars, count);
        beginAppending();
    }
    return *this;
}

void String::beginAppending() {
    if (!isSoleLibraryHolder())
        return;
    auto* fields = reinterpret_cast<StringTextFields*>(const_cast<uchar**>(textAddress));
    if (!fields->text)
        return;
    int32 length = fields->knownLength.load(std::memory_order_relaxed);
    if (length < 0)
        length = ref->length();  // counts the text
    const int32 limit = limitOf(fields->capacity);
    if (length < 0 || limit <= length)
        return;
    appendText = fields->text;
    appendLength = length;
    appendLimit.store(limit, std::memory_order_relaxed);
}

bool String::makeUniqueSlow() {
    if (ref == sharedEmpty())
        return cloneShared();
    // An object of the library shows its count: a count of 1 is this value's own reference,
    // and nobody else can add one. Other objects are asked the classic way: a sole holder
    // sees 2 after its own increment.
    void* raw = nullptr;
    if (ref->queryInterface(IStringRawAccess::iid, &raw) == kResultOk && raw) {
        auto* object = static_cast<const Unknown*>(static_cast<IStringRawAccess*>(raw)->getStringObject());
        if (libraryTable.load(std::memory_order_relaxed) != tableOf(ref)) {
            // the distance first: whoever sees the table sees the distance too
            libraryCountOffset.store(
                reinterpret_cast<const char*>(ref) - reinterpret_cast<const char*>(object),
                std::memory_order_relaxed);
            libraryTable.store(tableOf(ref), std::memory_order_release);
        }
        if (object->isSoleHolder())
            return true;
    } else if (ref->retain() == 2) {
        ref->release();
        return true;
    } else {
        ref->release();
    }
    return cloneShared();
}

bool String::cloneShared() {
    IString* copy = ref->clone();
    if (!copy)
        return false;
    releaseObject(ref);
    ref = copy;
    textAddress = ref->getTextAddress();
    return true;
}

String& String::empty() {
    endAppending();
    IString* object = sharedEmpty();
    releaseObject(ref);
    ref = object;
    textAddress = ref->getTextAddress();
    return *this;
}

String& String::appendString(const String& other) {
    if (other.isEmpty())
        return *this;
    // When other is this very value, makeUnique moves both sides to the same clone, and the
    // object appends its own text.
    if (makeUnique()) {
        ref->append(other.ref);
        beginAppending();
    }
    return *this;
}

String& String::appendASCII(const char* text) {
    if (!text || text[0] == 0)
        return *this;
    if (makeUnique())
        ref->appendCString(Encoding::kASCII, text, -1);
    return *this;
}

String& String::assignASCII(const char* text, int32 length) {
    if (!text || text[0] == 0 || length == 0)
        return empty();
    if (makeUnique()) {
        ref->truncate(0);
        ref->appendCString(Encoding::kASCII, text, length);
    }
    return *this;
}

String& String::truncate(int32 index) {
    if (index < 0 || index >= length())
        return *this;  // the object refuses it; no need to clone
    if (makeUnique())
        ref->truncate(index);
    return *this;
}

String String::subString(int32 start, int32 count) const {
    return String(ref->substring(start, count));
}

bool String::getIntValue(int64& value) const {
    value = 0;
    return withFormat(ref, [&](IStringFormat& f) { return f.getInt(value); }) == kResultOk;
}

bool String::getFloatValue(double& value) const {
    value = 0;
    return withFormat(ref, [&](IStringFormat& f) { return f.getFloat(value); }) == kResultOk;
}

int32 String::scanFormat(const String& format, Variant* values, int32 count) const {
    int32 filled = 0;
    withFormat(ref, [&](IStringFormat& f) {
        filled = f.scanFormat(format.ref, values, count);
        return kResultOk;
    });
    return filled;
}

String& String::appendIntValue(int64 value, int32 minDigits) {
    if (makeUnique())
        withFormat(ref, [&](IStringFormat& f) { return f.appendInt(value, minDigits); });
    return *this;
}

String& String::appendHexValue(int64 value, int32 minDigits) {
    if (makeUnique())
        withFormat(ref, [&](IStringFormat& f) { return f.appendHex(value, minDigits); });
    return *this;
}

String& String::appendFloatValue(double value, int32 decimals) {
    if (makeUnique())
        withFormat(ref, [&](IStringFormat& f) { return f.appendFloat(value, decimals); });
    return *this;
}

String& String::appendFormat(const String& format, const Variant& a1) {
    Variant arguments[1] = {a1};
    return appendFormat(format, arguments, 1);
}

String& String::appendFormat(const String& format, const Variant& a1, const Variant& a2) {
    Variant arguments[2] = {a1, a2};
    return appendFormat(format, arguments, 2);
}

String& String::appendFormat(const String& format, const Variant* arguments, int32 count) {
    if (makeUnique())
        withFormat(ref, [&](IStringFormat& f) { return f.appendFormat(format.ref, arguments, count); });
    return *this;
}

bool String::endsWith(const String& suffix, bool caseSensitive) const {
    int32 flags = StringFlags::kFromEnd | (caseSensitive ? 0 : StringFlags::kIgnoreCase);
    int32 position = ref->indexOf(suffix.ref, flags);
    return position >= 0 && position == length() - suffix.length();
}

StringChars::StringChars(const String& s) : owner(&s) {
    owner->getObject()->beginChars(data);
}

StringChars::~StringChars() {
    owner->getObject()->endChars(data);
}

const String& getLineEndString(int32 lineFormat) {
    // Each is an object of its own, released by the static's destructor at exit.
    if (lineFormat == LineFormat::kCRLF) {
        static const String crlf = String::fromASCII("\r\n");
        return crlf;
    }
    if (lineFormat == LineFormat::kCR) {
        static const String cr = String::fromASCII("\r");
        return cr;
    }
    static const String lf = String::fromASCII("\n");
    return lf;
}

}  // namespace Quorix
