// CString and MutableCString: 8-bit texts, literal or held by a counted object.
#include "quorix/quorixtext.h"

#include <cstdint>
#include <cstring>

namespace Quorix {

namespace {

int32 textLength(const char* text) {
    return text ? static_cast<int32>(std::strlen(text)) : 0;
}

}  // namespace

// CString

CString::CString(const CString& other) : textPtr(other.textPtr), ref(other.ref) {
    if (ref)
        ref->retain();
}

CString& CString::operator=(const CString& other) {
    IMutableCString* object = other.ref;
    const char* text = other.textPtr;
    if (object)
        object->retain();  // before the release: assigning a value to itself stays safe
    if (ref)
        ref->release();
    ref = object;
    textPtr = text;
    return *this;
}

CString::~CString() {
    if (ref)
        ref->release();
}

int32 CString::length() const {
    return textLength(textPtr);
}

bool CString::operator==(const CString& other) const {
    return textPtr == other.textPtr || std::strcmp(text(), other.text()) == 0;
}

// MutableCString

MutableCString::MutableCString(const char* text) : MutableCString(CString(text)) {}

MutableCString::MutableCString(const CString& other) : CString(other) {
    if (!ref && textPtr && textPtr[0] != 0) {
        // A literal: the value keeps a copy of its own. Should that fail, the literal stays
        // and makeUnique tries again before the first change.
        ref = CreateMutableCString(textPtr);
        if (ref)
            textPtr = ref->text();
    }
}

MutableCString::MutableCString(const MutableCString& other) : CString(other) {}

MutableCString::MutableCString(const String& text, uint32 encoding) {
    if (!text.isEmpty())
        appendString(text, encoding);
}

MutableCString& MutableCString::operator=(const CString& other) {
    if (other.ref) {
        CString::operator=(other);
        return *this;
    }
    // No object behind the other text (a literal, possibly empty): copy it into a new object
    // before letting go of ours, since the text may lie inside our own block. Without a copy
    // the value is empty: the text may be a caller's buffer, or our own block.
    IMutableCString* object = CreateMutableCString(other.textPtr);
    if (ref)
        ref->release();
    ref = object;
    textPtr = object ? object->text() : nullptr;
    return *this;
}

MutableCString& MutableCString::operator=(const MutableCString& other) {
    return operator=(static_cast<const CString&>(other));
}

MutableCString& MutableCString::operator=(const char* text) {
    return operator=(CString(text));
}

bool MutableCString::makeUnique() {
    if (!ref) {
        IMutableCString* object = CreateMutableCString(textPtr);
        if (!object)
            return false;
        ref = object;
        textPtr = ref->text();
    }
    // A sole holder sees 2 after its own increment; anything else means shared.
    if (ref->retain() == 2) {
        ref->release();
        return true;
    }
    ref->release();
    IMutableCString* copy = ref->clone();
    if (!copy)
        return false;
    ref->release();
    ref = copy;
    textPtr = ref->text();
    return true;
}

char* MutableCString::buffer() {
    if (!makeUnique())
        return nullptr;
    return ref->text();
}

bool MutableCString::resize(int32 length) {
    int32 oldLength = textLength(textPtr);
    if (!makeUnique() || !ref->resize(length))
        return false;
    char* text = ref->text();
    textPtr = text;
    // The object writes no terminator: a new block would start with garbage, and a block cut
    // below the old length would lose it. Keep the text terminated within the block.
    if (text)
        text[oldLength < length ? oldLength : length] = 0;
    return true;
}

MutableCString& MutableCString::append(const char* text) {
    return append(text, -1);
}

MutableCString& MutableCString::append(const char* text, int32 length) {
    if (!text)
        return *this;
    if (length < 0)
        length = textLength(text);
    int32 oldLength = textLength(textPtr);
    if (length == 0 || length > INT32_MAX - 1 - oldLength)
        return *this;
    // The text may come from our own block, which makeUnique and resize may replace; the
    // offset stays valid in the clone and in the moved block.
    bool own = textPtr && text >= textPtr && text < textPtr + oldLength;
    std::ptrdiff_t offset = own ? text - textPtr : 0;
    if (!resize(oldLength + length))
        return *this;
    char* block = ref->text();
    const char* source = own ? block + offset : text;
    std::memmove(block + oldLength, source, static_cast<size_t>(length));
    block[oldLength + length] = 0;
    return *this;
}

MutableCString& MutableCString::appendChar(char c) {
    if (c == 0)
        return *this;
    char text[2] = {c, 0};
    return append(text, 1);
}

MutableCString& MutableCString::append(const String& text) {
    return appendString(text, Encoding::kASCII);
}

MutableCString& MutableCString::assign(const String& text) {
    if (ref)
        ref->release();
    ref = nullptr;
    textPtr = nullptr;
    return append(text);
}

MutableCString& MutableCString::appendString(const String& text, uint32 encoding) {
    int32 units = text.length();
    if (units == 0)
        return *this;
    int32 oldLength = textLength(textPtr);
    int32 perUnit = bytesPerUnit(encoding);
    if (units > (INT32_MAX - 1 - oldLength) / perUnit)
        return *this;
    int32 room = units * perUnit;
    if (!resize(oldLength + room))
        return *this;
    char* block = ref->text();
    // A refused or failed conversion leaves the old text (in the larger block).
    if (text.getObject()->toCString(encoding, block + oldLength, room + 1) != kResultOk)
        block[oldLength] = 0;
    return *this;
}

MutableCString MutableCString::subString(int32 start, int32 count) const {
    MutableCString result;
    int32 length = textLength(textPtr);
    if (start < 0 || start >= length)
        return result;
    if (count < 0 || count > length - start)
        count = length - start;
    result.append(textPtr + start, count);
    return result;
}

int32 MutableCString::index(char c) const {
    const char* t = text();
    const char* found = std::strchr(t, c);
    return found ? static_cast<int32>(found - t) : -1;
}

}  // namespace Quorix
