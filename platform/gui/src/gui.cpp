// The headless command table, colour texts, palettes, images and text models.
#include "quorix/gui/gui.h"
#include "imagedecoder.h"
#include "quorix/autoptr.h"
#include "quorix/system/filestream.h"
#include "quorix/system/service.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

//------------------------------------------------------------------------------------------
// Command table
//------------------------------------------------------------------------------------------

class CommandTable : public System::StaticService<ICommandTable> {
public:
    // Records the request first, whether or not anything accepts it, then asks the handlers in the
    // order they were added until one returns true. Failing that, the table answers with the
    // enabled flag of a matching command, and false for an unknown one. It runs nothing itself.
    bool interpretCommand(const CString& category, const CString& name, IUnknown* invoker, int32 flags,
                          bool execute) override {
        CommandRecord record;
        record.category = category;
        record.name = name;
        record.flags = flags;
        record.execute = execute;
        records.push_back(record);
        // A handler may add or remove handlers while it runs.
        const std::vector<AutoPtr<ICommandTableHandler>> asked = handlers;
        // A handler tells a mere check from a real run by the lowest bit: with execute false,
        // flags of 4 arrive as 5, while the record keeps the 4.
        const int32 handlerFlags = execute ? flags : flags | 1;
        // Goes over the copy, so a handler added meanwhile is first asked for the next command,
        // and one removed meanwhile is still asked for this one.
        for (const AutoPtr<ICommandTableHandler>& handler : asked)
            if (handler->handleCommand(category, name, invoker, handlerFlags))
                return true;
        for (const Command& command : commands)
            if (command.category == category && command.name == name)
                return command.enabled;
        return false;
    }

    bool addHandler(ICommandTableHandler* handler) override {
        // Each handler is held once, so a single removeHandler is enough to take it out.
        if (!handler || findHandler(handler) != handlers.end())
            return false;
        handlers.push_back(AutoPtr<ICommandTableHandler>::share(handler));
        return true;
    }

    bool removeHandler(ICommandTableHandler* handler) override {
        auto found = findHandler(handler);
        if (!handler || found == handlers.end())
            return false;
        handlers.erase(found);
        return true;
    }

    // Changes an existing entry in place, so that a pair of category and name occurs only once and
    // interpretCommand cannot meet an outdated duplicate.
    void setCommand(const CString& category, const CString& name, bool enabled) override {
        for (Command& command : commands)
            if (command.category == category && command.name == name) {
                command.enabled = enabled;
                return;
            }
        commands.push_back(Command{category, name, enabled});
    }

    // Clears the commands and the records; the handlers stay registered.
    void removeAll() override {
        commands.clear();
        records.clear();
    }

    int32 countRecords() override { return int32(records.size()); }

    bool getRecord(CommandRecord& record, int32 index) override {
        if (index < 0 || index >= countRecords())
            return false;
        record = records[size_t(index)];
        return true;
    }

private:
    struct Command {
        MutableCString category;
        MutableCString name;
        bool enabled = false;
    };
    std::vector<Command> commands;
    std::vector<CommandRecord> records;
    std::vector<AutoPtr<ICommandTableHandler>> handlers;

    // Compares by address and returns end() when the handler is not held, which the callers test
    // before they erase or add.
    std::vector<AutoPtr<ICommandTableHandler>>::iterator findHandler(ICommandTableHandler* handler) {
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            if (it->get() == handler)
                return it;
        return handlers.end();
    }
};

//------------------------------------------------------------------------------------------
// Graphics helper
//------------------------------------------------------------------------------------------

class GraphicsHelper : public System::StaticService<IGraphicsHelper> {
public:
    bool colorToCString(char* buffer, int32 size, const Color& color) override {
        if (!buffer || size <= 0)
            return false;
        // The text needs 10 bytes: the hash sign, eight digits and the null. A smaller buffer gets
        // an empty text, not a cut one. The value 0xFF102030 becomes "#FF102030".
        if (size < 10) {
            buffer[0] = 0;
            return false;
        }
        std::snprintf(buffer, size_t(size), "#%08X", unsigned(color.argb));
        return true;
    }

    // Takes a hash sign with six or eight hex digits and nothing else. The colour is written only
    // after all checks, so it keeps its value when false is returned.
    bool colorFromCString(Color& color, const char* text) override {
        if (!text || text[0] != '#')
            return false;
        const char* digits = text + 1;
        size_t length = std::strlen(digits);
        if (length != 6 && length != 8)
            return false;
        for (size_t i = 0; i < length; i++)
            if (!std::isxdigit(static_cast<unsigned char>(digits[i])))
                return false;
        // The digits were checked above and eight of them fill 32 bits exactly, so the conversion
        // can neither stop early nor overflow.
        uint32 value = 0;
        std::from_chars(digits, digits + length, value, 16);
        // Six digits leave the alpha of the given colour alone: "#102030" read into 0x80FFFFFF
        // gives 0x80102030. Eight digits replace all of it.
        color.argb = length == 8 ? value : (color.argb & 0xFF000000u) | value;
        return true;
    }

    IImage* loadImage(const IUrl& url, Error* error) override {
        String text;
        url.getUrl(text, false);
        auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
        IImage* image = decodePngImage(stream.get(), error);
        // Set after decoding and on success too; the decoder is given only the stream and not the
        // url.
        if (error)
            error->file = text;
        return image;
    }

    IImage* decodeImage(IStream* stream, Error* error) override { return decodePngImage(stream, error); }
};

//------------------------------------------------------------------------------------------
// Colour palette
//------------------------------------------------------------------------------------------

class ColorPalette : public Unknown, public IColorPalette, public System::HandledSubject {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 countColors() override { return int32(colors.size()); }

    bool getColorAt(Color& out, int32 index) override {
        if (index < 0 || index >= countColors())
            return false;
        out = colors[size_t(index)];
        return true;
    }

    bool getNextColor(Color& out, const Color& current) override {
        if (colors.empty())
            return false;
        // Found before out is written, so out and current may be the same object.
        size_t position = find(current);
        // Wraps around at the end: with three colours, position 2 leads to (2 + 1) % 3 = 0. A
        // colour that is not in the palette leads to the first one.
        out = position < colors.size() ? colors[(position + 1) % colors.size()] : colors.front();
        return true;
    }

    bool getPreviousColor(Color& out, const Color& current) override {
        if (colors.empty())
            return false;
        size_t position = find(current);
        // The size is added before 1 is taken off, as the unsigned position would otherwise wrap
        // below zero: position 0 of three gives (0 + 3 - 1) % 3 = 2. An unknown colour leads to
        // the last one.
        out =
            position < colors.size() ? colors[(position + colors.size() - 1) % colors.size()] : colors.back();
        return true;
    }

    void addColor(const Color& color) override {
        colors.push_back(color);
        changed();
    }

    void removeAll() override {
        colors.clear();
        changed();
    }

private:
    std::vector<Color> colors;

    // Returns the size of the list when the colour is missing. Of equal colours the first counts,
    // so stepping goes on from there.
    size_t find(const Color& color) const {
        size_t position = 0;
        while (position < colors.size() && colors[position] != color)
            position++;
        return position;
    }

    // Called after the list has been altered, so that an observer that reads the palette in
    // response sees the new colours.
    void changed() { signal(System::changedMessage()); }
};

tresult ColorPalette::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IColorPalette)
    QUORIX_QUERY_INTERFACE(iid, object, ISubject)
    return Unknown::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Image, text model
//------------------------------------------------------------------------------------------

class Image : public Unknown, public IImage {
public:
    // If either side is not positive, both become 0: 5 by -1 gives a 0 by 0 image. Width times
    // height thus always matches the number of pixels.
    Image(int32 width, int32 height)
        : width(width > 0 && height > 0 ? width : 0), height(width > 0 && height > 0 ? height : 0) {
        // The parameters hide the fields, hence this->; the raw parameters could be negative. Both
        // sides are widened before the multiplication, which could overflow in 32 bits.
        pixels.assign(size_t(this->width) * size_t(this->height), Color(0u));
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getWidth() override { return width; }
    int32 getHeight() override { return height; }
    // Gives direct access to the rows, top row first by index and without padding. The vector is
    // never resized after construction, so the pointer holds as long as the image does.
    const Color* getPixels() override { return pixels.empty() ? nullptr : pixels.data(); }

    bool setPixel(int32 x, int32 y, const Color& color) override {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        // Rows follow one another: in an image 4 wide, x 1 and y 2 is pixel 2 * 4 + 1 = 9.
        pixels[size_t(y) * size_t(width) + size_t(x)] = color;
        return true;
    }

private:
    int32 width;
    int32 height;
    std::vector<Color> pixels;
};

tresult Image::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImage)
    return Unknown::queryInterface(iid, object);
}

class TextModel : public Unknown, public ITextModel {
public:
    explicit TextModel(const String& text) : text(text) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void getText(String& out) override { out = text; }
    // Just replaces the text; unlike the palette, it signals no change.
    void setText(const String& newText) override { text = newText; }

private:
    String text;
};

tresult TextModel::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITextModel)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::ICommandTable* GetCommandTable() {
    // Created at the first call; the language makes this happen once even when several threads
    // call at the same time.
    static Quorix::Gui::CommandTable* table = new Quorix::Gui::CommandTable;  // lives as long as the process
    return table;
}

Quorix::IGraphicsHelper* GetGraphicsHelper() {
    static Quorix::Gui::GraphicsHelper* helper = new Quorix::Gui::GraphicsHelper;
    return helper;
}

Quorix::IColorPalette* CreateColorPalette() {
    // Null when there is no memory for the object, so the caller has to check.
    return new (std::nothrow) Quorix::Gui::ColorPalette;
}

Quorix::IImage* CreateImage(Quorix::int32 width, Quorix::int32 height) {
    // A size that is not positive gives an empty image and not null.
    return new (std::nothrow) Quorix::Gui::Image(width, height);
}

bool EncodePNGImage(Quorix::IImage* image, Quorix::IStream* stream, Quorix::Error* error) {
    return Quorix::Gui::encodePngImage(image, stream, error);
}

Quorix::ITextModel* CreateTextModel(const Quorix::String& text) {
    return new (std::nothrow) Quorix::Gui::TextModel(text);
}
