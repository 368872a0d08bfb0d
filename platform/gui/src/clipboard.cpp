// The clipboard: text in memory, or through the window system's backend; object converters.
#include "quorix/gui/clipboard.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"

#include <algorithm>
#include <vector>

namespace Quorix::Gui {
namespace {

// Reads a whole UTF-16 LE stream from its start.
bool readUtf16Stream(IStream& stream, String& out) {
    // Cleared first, so a failed seek leaves no old text behind.
    out.empty();
    if (stream.seek(0, IStream::kSeekSet) < 0)
        return false;
    std::vector<char> bytes;
    char buffer[4096];
    for (;;) {
        int32 n = stream.read(buffer, int32(sizeof buffer));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // Two bytes make one unit, and an odd last byte is dropped: 5 bytes give 2 units.
    std::vector<uchar> units(bytes.size() / 2);
    // The low byte comes first: 0x41 0x00 gives 0x0041. Without the uint8 casts, a byte from 0x80
    // up could be sign-extended where char is signed and would spoil the high half.
    for (size_t i = 0; i < units.size(); i++)
        units[i] = uchar(uint8(bytes[2 * i]) | (uint8(bytes[2 * i + 1]) << 8));
    if (!units.empty())
        out.append(units.data(), int32(units.size()));
    return true;
}

// With a backend set, text is written to and read from it alone; the members here serve when there
// is none. Objects reach the clipboard as text too: copyObject has a converter turn them into a
// text stream, reads it and passes the result to setText.
class Clipboard : public System::StaticService<IClipboard> {
public:
    bool setText(const String& value) override {
        if (backend)
            return backend->setText(value);
        text = value;
        hasText = true;
        return true;
    }
    bool getText(String& out) override {
        if (backend)
            return backend->getText(out);
        // hasText tells a stored empty string, which returns true, from no text at all.
        out = hasText ? text : String();
        return hasText;
    }
    void empty() override {
        text.empty();
        hasText = false;
        if (backend)
            backend->setText(String());
    }

    bool addConverter(IObjectConverter* converter) override {
        if (!converter || std::find(converters.begin(), converters.end(), converter) != converters.end())
            return false;
        // The list holds a reference to each converter until it is removed.
        converters.push_back(share(converter));
        return true;
    }
    bool removeConverter(IObjectConverter* converter) override {
        auto found = std::find(converters.begin(), converters.end(), converter);
        if (found == converters.end())
            return false;
        converters.erase(found);
        return true;
    }
    int32 countConverters() override { return int32(converters.size()); }

    IUnknown* convertObject(IUnknown* object, const UID& iid) override {
        // A copy of the list: a converter may add or remove converters.
        std::vector<AutoPtr<IObjectConverter>> listed = converters;
        // The first converter that delivers data wins. One that accepts the object but then
        // returns null doesn't end the search.
        for (auto& converter : listed)
            if (converter->canConvert(object, iid))
                if (IUnknown* data = converter->convert(object, iid))
                    return data;
        return nullptr;
    }

    bool copyObject(IUnknown* object) override {
        // The converted object comes with a reference for the caller, which adopt takes over and
        // releases on every return path.
        auto data = adopt(convertObject(object, kClipboardTextStream));
        auto stream = queryInterfacePtr<IStream>(data.get());
        String copied;
        // The clipboard is changed only after the whole stream was read, so a failure up to here
        // keeps the earlier text.
        if (!stream || !readUtf16Stream(*stream, copied))
            return false;
        return setText(copied);
    }

    void setBackend(IClipboardBackend* newBackend) override { backend = share(newBackend); }

private:
    String text;
    bool hasText = false;
    std::vector<AutoPtr<IObjectConverter>> converters;
    AutoPtr<IClipboardBackend> backend;
};

}  // namespace
}  // namespace Quorix::Gui

Quorix::IClipboard* GetClipboard() {
    static auto* clipboard = new Quorix::Gui::Clipboard;  // lives as long as the process
    return clipboard;
}
