// Result codes as text.
#include "quorix/error.h"

#include "test_text.h"

#include <gtest/gtest.h>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// Each row holds a code, its name and its printed form. A code without a name has a null name, not
// an empty one, and prints as eight hex digits alone: 2 gives "0x00000002". The casts are needed
// because 0x80004002 does not fit a signed 32-bit value and braces refuse a narrowing conversion;
// -1 shows that the bits are printed unsigned.
TEST(ResultTextTest, StandardCodesByName) {
    struct Case {
        tresult result;
        const char* name;
        const char* text;
    } const cases[] = {
        {kResultOk, "S_OK", "S_OK (0x00000000)"},
        {kResultFalse, "S_FALSE", "S_FALSE (0x00000001)"},
        {static_cast<tresult>(0x80004002u), "E_NOINTERFACE", "E_NOINTERFACE (0x80004002)"},
        {static_cast<tresult>(0x80004005u), "E_FAIL", "E_FAIL (0x80004005)"},
        {static_cast<tresult>(0x80004001u), "E_NOTIMPL", "E_NOTIMPL (0x80004001)"},
        {static_cast<tresult>(0x80004004u), "E_ABORT", "E_ABORT (0x80004004)"},
        {static_cast<tresult>(0x80070057u), "E_INVALIDARG", "E_INVALIDARG (0x80070057)"},
        {static_cast<tresult>(0x8007000Eu), "E_OUTOFMEMORY", "E_OUTOFMEMORY (0x8007000E)"},
        {static_cast<tresult>(0x8000FFFFu), "E_UNEXPECTED", "E_UNEXPECTED (0x8000FFFF)"},
        {static_cast<tresult>(0x80040154u), "REGDB_E_CLASSNOTREG", "REGDB_E_CLASSNOTREG (0x80040154)"},
        {static_cast<tresult>(0x80001234u), nullptr, "0x80001234"},
        {2, nullptr, "0x00000002"},
        {-1, nullptr, "0xFFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.name) {
            EXPECT_STREQ(getResultName(c.result), c.name);
        } else {
            // Null is checked apart from the named codes, since EXPECT_STREQ is for comparing
            // texts.
            EXPECT_EQ(getResultName(c.result), nullptr);
        }
        EXPECT_EQ(toUTF8(printResult(c.result)), c.text);
    }
    // The short names are the same codes.
    EXPECT_EQ(E_FAIL, kResultFailed);
    // Ties both spellings to one value, so callers may compare against either.
    EXPECT_EQ(E_UNEXPECTED, kUnexpected);
}

}  // namespace
