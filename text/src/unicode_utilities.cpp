// The process-wide Unicode utilities: classification and case mapping of single UTF-16 units.
#include "quorix/quorixtext.h"

#include <nls/nls.h>

namespace Quorix {

namespace {

// One static instance; its count starts at 1 and it is never destroyed by a release.
class UnicodeUtilities final : public IUnicodeUtilities {
public:
    UnicodeUtilities() = default;
    UnicodeUtilities(const UnicodeUtilities&) = delete;
    UnicodeUtilities& operator=(const UnicodeUtilities&) = delete;

    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IUnicodeUtilities::iid || iid == IUnknown::iid) {
            *object = static_cast<IUnicodeUtilities*>(this);
            retain();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 release() override { return refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    bool isAlpha(uchar c) const override { return Nls::isAlpha(c); }
    bool isAlphaNumeric(uchar c) const override { return Nls::isAlphaNumeric(c); }
    bool isWhitespace(uchar c) const override { return Nls::isSpace(c); }
    bool isDigit(uchar c) const override { return Nls::isDigit(c); }
    bool isASCII(uchar c) const override { return c < 128; }
    // The C locale's isprint below 128 (U+0020 to U+007E); every other unit is printable.
    bool isPrintable(uchar c) const override { return c >= 128 || (c >= 0x20 && c < 0x7F); }
    bool isLowercase(uchar c) const override { return Nls::isLower(c); }
    bool isUppercase(uchar c) const override { return Nls::isUpper(c); }
    uchar toLowercase(uchar c) const override { return Nls::toLower(c); }
    uchar toUppercase(uchar c) const override { return Nls::toUpper(c); }

private:
    std::atomic<uint32> refCount{1};
};

}  // namespace

}  // namespace Quorix

extern "C" QUORIX_TEXT_API Quorix::IUnicodeUtilities* GetUnicodeUtilities() {
    static Quorix::UnicodeUtilities instance;
    return &instance;
}
