// Short forms for the Url tests: UTF-8 in, UTF-8 out.
#pragma once

#include "quorix/object/url.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <string>

namespace Quorix::Test {

inline String u8(const char* text) {
    return String::fromUTF8(text);
}

inline std::string u8(const String& text) {
    return toUTF8(text);
}

inline std::string textForm(const IUrl& url, bool withParameters = true) {
    String text;
    url.getUrl(text, withParameters);
    return toUTF8(text);
}

// The parameters as "key=value" pairs joined by "&" (unescaped), "key" alone for "".
inline std::string parameterText(const IUrl& url) {
    std::string out;
    const IStringDictionary& list = url.getParameterList();
    for (int32 i = 0; i < list.count(); i++) {
        if (i > 0)
            out += '&';
        out += toUTF8(list.keyAt(i));
        if (!list.valueAt(i).isEmpty()) {
            out += '=';
            out += toUTF8(list.valueAt(i));
        }
    }
    return out;
}

// Switches the file system to names that ignore case for one scope.
class CaselessFileSystem {
public:
    CaselessFileSystem() { GetFileSystem()->setCaseSensitive(false); }
    ~CaselessFileSystem() { GetFileSystem()->setCaseSensitive(true); }
    CaselessFileSystem(const CaselessFileSystem&) = delete;
    CaselessFileSystem& operator=(const CaselessFileSystem&) = delete;
};

inline const char* typeName(int32 type) {
    return type == IUrl::kFile ? "file" : type == IUrl::kFolder ? "folder" : "other";
}

}  // namespace Quorix::Test
