// Unit formats and their registry.
#include "quorix/object/unitformat.h"

#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace Quorix {

namespace {

constexpr int32 kScanBufferSize = 128;  // 127 characters and the terminator

// Copies at most 127 characters of text (null as "") into buffer, ',' replaced by '.'.
void copyForScan(char (&buffer)[kScanBufferSize], const char* text) {
    // The number is later read in the C locale, which knows only the point, so "1,5" has to become
    // "1.5". The loop stops one short of the buffer size to leave room for the terminator.
    int32 length = 0;
    if (text) {
        for (; length < kScanBufferSize - 1 && text[length]; length++)
            buffer[length] = text[length] == ',' ? '.' : text[length];
    }
    buffer[length] = 0;
}

// The source may be a piece of a longer name without a terminator of its own, so the length is
// passed in and the terminator is added here. Longer text is cut at kMaxLabelLength.
void copyLabel(char (&label)[EndLabelUnitFormat::kMaxLabelLength + 1], const char* text, size_t length) {
    if (length > size_t(EndLabelUnitFormat::kMaxLabelLength))
        length = size_t(EndLabelUnitFormat::kMaxLabelLength);
    std::memcpy(label, text, length);
    label[length] = 0;
}

}  // namespace

//------------------------------------------------------------------------------------------
// UnitFormat
//------------------------------------------------------------------------------------------

bool UnitFormat::scan(UnitFormatRequest&) const {
    // The default for a format that can only print: the request stays untouched.
    return false;
}

// Cuts the text to fit with its terminator: with a textSize of 4, "12345" becomes "123". The
// length must not be negative, as it is converted to size_t.
void UnitFormat::writeText(UnitFormatRequest& request, const char* text, int32 length) {
    if (!request.text || request.textSize < 1)
        return;
    if (length > request.textSize - 1)
        length = request.textSize - 1;
    std::memcpy(request.text, text, size_t(length));
    request.text[length] = 0;
}

// Reads the number at the start and ignores what follows, so "12.5 %" gives 12.5. On failure out
// is 0. notFinite tells an infinite, overflowing or NaN input such as "1e99" from text without a
// number.
bool UnitFormat::scanFloat(float& out, const char* text, bool* notFinite) {
    char buffer[kScanBufferSize];
    copyForScan(buffer, text);
    out = 0.f;
    if (notFinite)
        *notFinite = false;
    char* end = buffer;
    float value = strtof_l(buffer, &end, cLocale());
    if (end == buffer)
        return false;
    if (!std::isfinite(value)) {
        if (notFinite)
            *notFinite = true;
        return false;
    }
    out = value;
    return true;
}

// Stops at the first character that is not part of a whole number, so "12.7" gives 12. Unlike
// scanFloat(), it leaves out unchanged on failure.
bool UnitFormat::scanInteger(float& out, const char* text) {
    const char* input = text ? text : "";
    char* end = nullptr;
    long long value = strtoll_l(input, &end, 10, cLocale());
    if (end == input)
        return false;
    out = static_cast<float>(value);
    return true;
}

//------------------------------------------------------------------------------------------
// TextBuilder
//------------------------------------------------------------------------------------------

TextBuilder& TextBuilder::append(const char* text) {
    // count never passes capacity, so the buffer needs one more byte for the terminator. Text that
    // does not fit is cut off, and null adds nothing.
    while (text && *text && count < capacity)
        buffer[count++] = *text++;
    buffer[count] = 0;
    return *this;
}

TextBuilder& TextBuilder::append(char c) {
    if (count < capacity)
        buffer[count++] = c;
    buffer[count] = 0;
    return *this;
}

TextBuilder& TextBuilder::appendFixed(double value, int32 decimals) {
    auto result = std::to_chars(buffer + count, buffer + capacity, value, std::chars_format::fixed, decimals);
    if (result.ec == std::errc())
        count = int32(result.ptr - buffer);
    // When the number does not fit, count stays as it was. The terminator must still be written
    // again, because the failed conversion may have overwritten it.
    buffer[count] = 0;
    return *this;
}

// The width includes the minus sign: with a width of 3, 5 gives "005" and -5 gives "-05". The sign
// goes first, so the zeros land between it and the digits.
TextBuilder& TextBuilder::appendInt(int64 value, int32 width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const char* p = digits;
    if (*p == '-') {
        append('-');
        p++;
        width--;
    }
    for (int32 pad = width - int32(end - p); pad > 0; pad--)
        append('0');
    while (p < end)
        append(*p++);
    return *this;
}

// Negative values appear as 64-bit two's complement, so -1 gives sixteen F digits. With minDigits
// 4, 255 gives "00FF".
TextBuilder& TextBuilder::appendHex(int64 value, int32 minDigits) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<uint64>(value), 16).ptr;
    for (int32 pad = minDigits - int32(end - digits); pad > 0; pad--)
        append('0');
    for (const char* p = digits; p < end; p++)
        append(*p >= 'a' && *p <= 'f' ? char(*p - 'a' + 'A') : *p);
    return *this;
}

// Removes at most maxCount copies of c, so a caller can keep some decimals: "1.500" with '0' and 1
// becomes "1.50".
TextBuilder& TextBuilder::trimEnd(char c, int32 maxCount) {
    for (; maxCount > 0 && count > 0 && buffer[count - 1] == c; maxCount--)
        buffer[--count] = 0;
    return *this;
}

void TextBuilder::writeTo(UnitFormatRequest& request) const {
    if (!request.text || request.textSize < 1)
        return;
    int32 length = count < request.textSize - 1 ? count : request.textSize - 1;
    std::memcpy(request.text, buffer, size_t(length));
    request.text[length] = 0;
}

void TextBuilder::assignTo(String& text) const {
    text.assignASCII(buffer, count);
}

// For text that may hold characters beyond ASCII. assignTo() takes the same bytes as ASCII.
void TextBuilder::assignUTF8To(String& text) const {
    text = String::fromUTF8(buffer, count);
}

//------------------------------------------------------------------------------------------
// Kinds
//------------------------------------------------------------------------------------------

void IntUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    text.appendInt(truncateToInt32(request.value));
    // The space before the suffix ends the number, so scan() can read back a printed text and
    // ignore the suffix.
    if (suffix)
        text.append(" ").append(suffix);
    text.writeTo(request);
}

bool IntUnitFormat::scan(UnitFormatRequest& request) const {
    return scanInteger(request.value, request.text);
}

void FloatUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    text.appendFixed(double(request.value), 2);
    if (suffix)
        text.append(" ").append(suffix);
    text.writeTo(request);
}

bool FloatUnitFormat::scan(UnitFormatRequest& request) const {
    // A failed scan sets the request's value to 0, because scanFloat() writes straight into it.
    return scanFloat(request.value, request.text);
}

// Keeps decimals from 0 to 2: -1 becomes 0 and 5 becomes 2.
PercentUnitFormat::PercentUnitFormat(const char* name, int32 decimals)
    : UnitFormat(name),
      decimals(decimals < 0   ? 0
               : decimals > 2 ? 2
                              : decimals) {}

void PercentUnitFormat::print(UnitFormatRequest& request) const {
    // Tenths of a percent, rounded in float as the stored texts always were.
    float value = request.value;
    // The half is added away from zero, so that cutting the fraction rounds both signs alike.
    // 0.1234 gives 123.9, then 123, then 12.3, which prints as "12 %", "12.3 %" or "12.30 %"
    // depending on decimals.
    float tenths = value >= 0 ? value * 1000.f + 0.5f : value * 1000.f - 0.5f;
    float percent = float(truncateToInt32(double(tenths))) * 0.1f;
    UnitText text;
    text.appendFixed(double(percent), decimals).append(" %");
    text.writeTo(request);
}

bool PercentUnitFormat::scan(UnitFormatRequest& request) const {
    // Scans into a local number, so a failed scan leaves the request's value as it was. "50 %"
    // gives 50 and is stored as 0.5.
    float number = 0.f;
    if (!scanFloat(number, request.text))
        return false;
    request.value = static_cast<float>(double(number) * 0.01);
    return true;
}

// The base class gets null at first because fullName is not built until after it. name then points
// into fullName, so that string must not change while the format exists. base is used by print()
// and scan() and must outlive this format.
EndLabelUnitFormat::EndLabelUnitFormat(const char* fullName, const UnitFormat* base, const char* minText,
                                       const char* maxText)
    : UnitFormat(nullptr), fullName(fullName ? fullName : ""), base(base) {
    name = this->fullName.c_str();
    copyLabel(minLabel, minText ? minText : "", minText ? std::strlen(minText) : 0);
    copyLabel(maxLabel, maxText ? maxText : "", maxText ? std::strlen(maxText) : 0);
}

void EndLabelUnitFormat::print(UnitFormatRequest& request) const {
    if (request.range) {
        const float value = request.value;
        // The ends have a tolerance of 0.01. In a range from 0 to 1, 0.005 shows the low label and
        // 0.995 the high one. The low end is tested first, and an empty label leaves its end to
        // the base format.
        if (minLabel[0] && request.range[0] + 0.01f >= value) {
            writeText(request, minLabel, int32(std::strlen(minLabel)));
            return;
        }
        if (maxLabel[0] && value >= request.range[1] - 0.01f) {
            writeText(request, maxLabel, int32(std::strlen(maxLabel)));
            return;
        }
    }
    base->print(request);
}

bool EndLabelUnitFormat::scan(UnitFormatRequest& request) const {
    return base->scan(request);
}

//------------------------------------------------------------------------------------------
// UnitFormatRegistry
//------------------------------------------------------------------------------------------

UnitFormatRegistry& UnitFormatRegistry::instance() {
    static UnitFormatRegistry registry;
    return registry;
}

// Deletes only the composite formats made by find(). The built-in ones are statics, and those
// passed to add() still belong to their owner.
UnitFormatRegistry::~UnitFormatRegistry() {
    for (UnitFormat* format : ownedFormats)
        delete format;
}

// The format is not owned and must outlive its use here. Names are not checked for duplicates:
// findRegistered() returns the first match, so an earlier format hides a later one of the same
// name.
void UnitFormatRegistry::add(UnitFormat* format) {
    if (format)
        formats.add(format);
}

void UnitFormatRegistry::registerBuiltins() {
    // Runs once even if several threads ask at the same time. add() must not call
    // registerBuiltins() itself, since a nested call on the same flag would never finish.
    std::call_once(builtinsOnce, [this] {
        static IntUnitFormat intFormat("int");
        static FloatUnitFormat floatFormat("float");
        static PercentUnitFormat percentFormat("percent", 0);
        static PercentUnitFormat percent1Format("percent.1", 1);
        static PercentUnitFormat percent2Format("percent.2", 2);
        add(&intFormat);
        add(&floatFormat);
        add(&percentFormat);
        add(&percent1Format);
        add(&percent2Format);
    });
}

int32 UnitFormatRegistry::countFormats() {
    registerBuiltins();
    return formats.count();
}

// An index out of range gives null. The built-in formats are registered first so that they are
// included in the range.
UnitFormat* UnitFormatRegistry::getFormatAt(int32 index) {
    registerBuiltins();
    return index >= 0 && index < formats.count() ? formats[index] : nullptr;
}

// Expects a non-null name, which both callers ensure. A format without a name counts as "".
UnitFormat* UnitFormatRegistry::findRegistered(const char* name) const {
    for (UnitFormat* format : formats) {
        const char* formatName = format->getName();
        if (std::strcmp(formatName ? formatName : "", name) == 0)
            return format;
    }
    return nullptr;
}

UnitFormat* UnitFormatRegistry::find(const char* name) {
    registerBuiltins();
    if (!name || !name[0])
        return nullptr;
    // Composite formats made earlier are found here by their whole name.
    if (UnitFormat* format = findRegistered(name))
        return format;
    // Composite formats stay until the registry is destroyed, so their number is limited. At the
    // limit, those already made are still found above, but no new ones are created.
    if (ownedFormats.count() >= kMaxCompositeFormats)
        return nullptr;
    std::unique_ptr<UnitFormat> format = makeComposite(name);
    // The list of owned formats comes first: if it cannot take the pointer, the unique_ptr still
    // deletes the format. Ownership is released only once the list holds it.
    if (!format || !ownedFormats.add(format.get()))
        return nullptr;
    formats.add(format.get());
    return format.release();
}

// Builds a format from "base/low/high": "percent/Off/Max" prints Off and Max at the ends and uses
// percent between them. The result is null without a slash or a registered base.
std::unique_ptr<UnitFormat> UnitFormatRegistry::makeComposite(const char* name) {
    registerBuiltins();
    const char* slash = name ? std::strchr(name, '/') : nullptr;
    if (!slash)
        return nullptr;
    char baseName[EndLabelUnitFormat::kMaxLabelLength + 1];
    copyLabel(baseName, name, size_t(slash - name));
    UnitFormat* base = baseName[0] ? findRegistered(baseName) : nullptr;
    if (!base)
        return nullptr;

    // The pieces after the first '/', empty ones skipped: the low label, then the high one.
    char labels[2][EndLabelUnitFormat::kMaxLabelLength + 1] = {};
    int32 pieceCount = 0;
    for (const char* p = slash + 1; *p && pieceCount < 2;) {
        const char* end = std::strchr(p, '/');
        size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length > 0) {
            // A "~" uses up its place but leaves the label empty, so "percent/~/Max" labels only
            // the high end. An empty piece uses up no place, so in "percent//Max" Max becomes the
            // low label.
            if (!(length == 1 && p[0] == '~'))
                copyLabel(labels[pieceCount], p, length);
            pieceCount++;
        }
        p += length;
        if (*p == '/')
            p++;
    }
    // If memory runs out the pointer is null, and find() reports it as an unknown name. The whole
    // name is passed on, so that the next find() meets this format instead of building another.
    auto* format = new (std::nothrow) EndLabelUnitFormat(name, base, labels[0], labels[1]);
    return std::unique_ptr<UnitFormat>(format);
}

}  // namespace Quorix
