// CString values that take over a reference the caller already holds.
#include "quorix/strings.h"

namespace Quorix {

CString CString::adopt(IMutableCString* object) {
    CString result;
    result.ref = object;
    result.textPtr = object ? object->text() : nullptr;
    return result;
}

}  // namespace Quorix
