// What the "Media." formatters share: the text they print into, the ASCII copy they read
// from, the value readers and the translated texts.
#pragma once

#include "quorix/object/unitformat.h"
#include "quorix/strings.h"
#include "quorix/variant.h"

#include <memory>

namespace Quorix::MediaText {

// A text while it is built, long enough for any double printed with the decimals these
// formatters use.
using Builder = FixedTextBuilder<400>;

// The text of a String as 8-bit ASCII (other characters '?'), on the stack when short.
class Ascii {
public:
    enum Options { kAsIs = 0, kTrimmed = 1, kLowerCase = 2, kUpperCase = 4 };

    explicit Ascii(const String& text, int32 options = kAsIs);
    Ascii(const Ascii&) = delete;
    Ascii& operator=(const Ascii&) = delete;

    const char* get() const { return data; }
    int32 length() const { return count; }

private:
    char stackBuffer[128];
    std::unique_ptr<char[]> heapBuffer;
    char* data = stackBuffer;
    int32 count = 0;
};

// True when text starts with prefix, letters compared without case.
bool startsWithNoCase(const char* text, const char* prefix);
bool equalsNoCase(const char* text, const char* other);

// A decimal integer as C's "%d" reads it (blanks, one sign, digits), saturated at the 64-bit
// limits; end (when given) is set behind the digits. False when no digit follows.
bool readDecimal(const char* text, int64& value, const char** end = nullptr);

// The value as an integer: a double cut toward zero and saturated at the limits (infinities
// too), NaN and any value that is no number 0.
int64 integerOf(const Variant& value);
int32 int32Of(const Variant& value);
// The value as a number: an integer converted, a double as it is, NaN and anything else 0.
double numberOf(const Variant& value);

// Stores a scanned number; false (value unchanged) when it is not finite.
bool storeNumber(Variant& value, double number);

// The hexadecimal value scan ("#1f") shared by the status and controller names.
bool scanHexValue(Variant& value, const String& text);
// The 7-bit value text and scan shared by the MIDI value and the MIDI velocity.
void printMidiValue(String& text, const Variant& value);
bool scanMidiValue(Variant& value, const String& text);

// The translated texts of the "Media" scope.
const String& monoText();
const String& stereoText();
const String& offText();
const String& padText();  // "Pad %(1)"
const String& lufsText();

}  // namespace Quorix::MediaText
