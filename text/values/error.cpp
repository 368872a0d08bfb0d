// The text of result codes.
#include "quorix/error.h"

#include <cstdio>

namespace Quorix {

// Turns result codes into readable text: a known code maps to a literal name that nobody has to
// free, and printResult puts the hexadecimal value behind it, or gives the value alone when the
// lookup answers null.
const char* getResultName(tresult result) {
    switch (result) {
        case kResultOk:
            return "S_OK";
        case kResultFalse:
            return "S_FALSE";
        case kNoInterface:
            return "E_NOINTERFACE";
        case kResultFailed:
            return "E_FAIL";
        case kNotImplemented:
            return "E_NOTIMPL";
        case kAborted:
            return "E_ABORT";
        case kInvalidArgument:
            return "E_INVALIDARG";
        case kOutOfMemory:
            return "E_OUTOFMEMORY";
        case kUnexpected:
            return "E_UNEXPECTED";
        case kClassNotRegistered:
            return "REGDB_E_CLASSNOTREG";
        default:
            return nullptr;
    }
}

String printResult(tresult result) {
    // Going through uint32 keeps a negative code at eight digits, so "0x", the digits and the
    // terminator take 11 of the 16 bytes.
    char value[16];
    std::snprintf(value, sizeof value, "0x%08X", unsigned(uint32(result)));
    const char* name = getResultName(result);
    if (!name)
        return String::fromASCII(value);
    return String::fromASCII(name).appendASCII(" (").appendASCII(value).appendASCII(")");
}

}  // namespace Quorix
