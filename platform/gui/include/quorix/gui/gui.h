// Services of the GUI library quorixgui (headless stand-in). The getters hand out
// process-wide services that the library keeps (no reference for the caller); the Create
// functions answer one reference for the caller. No window system is involved: the idle
// task list runs when its pass is called, and the command table, palettes, images and text
// models hold their data and answer what they hold. All of it is used on the GUI thread only.
#pragma once

#include <cstdint>

#include "quorix/error.h"
#include "quorix/system/system.h"
#include "quorix/translation.h"

// Marks the exported entry points of quorixgui (built with hidden visibility).
#define QUORIX_GUI_API __attribute__((visibility("default")))

namespace Quorix {

// One task of the GUI's idle loop. The loop runs an idle pass after every wake-up (a
// watched descriptor, a message, a wake-up call) and at the earliest next idle time of its
// tasks; between them it sleeps.
struct IIdleTask : IUnknown {
    QUORIX_DECLARE_IID(0x184CA2ED, 0x6137, 0x42F7, 0x98, 0x6D, 0x5F, 0x13, 0x43, 0x86, 0x55, 0xA7)

    // Answered by getNextIdleTime when the passes that run anyway are enough.
    static constexpr int64 kNoIdleTime = INT64_MAX;

    // One idle pass.
    virtual void onIdle() = 0;
    // The time (the signal handler's clock) at which the task needs its next pass even when
    // nothing else wakes the loop, or kNoIdleTime. A time that has come must be answered by
    // the next onIdle (it moves on), or the loop never sleeps. Asked between passes; it must
    // not add or remove tasks.
    virtual int64 getNextIdleTime() = 0;

protected:
    ~IIdleTask() = default;
};

// The GUI library itself.
struct IGUI : IUnknown {
    QUORIX_DECLARE_IID(0x0F19F208, 0x3231, 0x4351, 0x97, 0xCA, 0x67, 0x38, 0xDD, 0xD9, 0xF6, 0xCD)

    // The task runs on every idle pass until it is removed; the list holds no reference, so a
    // task removes itself before it goes away. False (nothing changes) for null or a task
    // that is listed already.
    virtual bool addIdleTask(IIdleTask* task) = 0;
    // False when the task is not listed. A task removed during a pass is not called any more,
    // so it may be destroyed at once, even by itself from its onIdle.
    virtual bool removeIdleTask(IIdleTask* task) = 0;
    // One idle pass, run by the event loop (and by tests): calls each task that was listed
    // when the pass began and is listed still, in the order added; tasks added during the pass
    // wait for the next one. Answers the number of tasks called.
    virtual int32 runIdleTasks() = 0;
    virtual int32 countIdleTasks() = 0;
    // The earliest next idle time of the listed tasks; IIdleTask::kNoIdleTime when none needs a
    // pass of its own.
    virtual int64 getNextIdleTime() = 0;

    // The program's mode: 0 shut down, 1 started, 2 a host window is open. The library's
    // behaviour that a mode selects is its own; listeners of the mode hear every change.
    virtual void setMode(int32 mode) = 0;
    virtual int32 getMode() = 0;

    // Raised while views put back a state the user left them in (a browser's tabs restored
    // when its view is attached); views may skip what only a user's change asks for.
    virtual void setRestoringState(bool state) = 0;
    virtual bool isRestoringState() = 0;

protected:
    ~IGUI() = default;
};

struct IView;
struct IVisualStyle;
struct IImage;

// A loaded theme: the forms, images and visual styles of a skin. It also answers
// ISkinCatalog (quorix/gui/skin.h) with the skin's declarations.
struct ITheme : IUnknown {
    QUORIX_DECLARE_IID(0x9D9E7CB6, 0xFE4A, 0x426E, 0x86, 0x41, 0xBD, 0xDA, 0x45, 0x84, 0x84, 0x3B)
    // The text form of the location it was loaded from.
    virtual void getLocation(String& url) = 0;
    virtual const char* getApplicationId() = 0;

    // The view tree of the form of that name (one reference for the caller), with controller
    // as the controller of its views (may be null); null when the theme has no such form.
    virtual IView* createView(const CString& formName, IUnknown* controller) = 0;
    // The image of that name, or null. No reference for the caller.
    virtual IImage* getImage(const CString& name) = 0;
    // The visual style of that name, or null. No reference for the caller.
    virtual IVisualStyle* getStyle(const CString& name) = 0;

protected:
    ~ITheme() = default;
};

struct IThemeManager : IUnknown {
    QUORIX_DECLARE_IID(0x17736E34, 0x9A11, 0x4940, 0x93, 0x54, 0x4E, 0x82, 0x23, 0x1D, 0x00, 0x49)

    // The file type of theme packages ("skin").
    virtual const FileType& getThemeFileType() = 0;
    // Loads the theme at location for the application. kResultOk with theme holding one
    // reference for the caller, else kResultFailed and a null theme. The built-in resource
    // "default.skin" of any module always loads; a native file or folder loads when it
    // exists; nothing else loads here. table and module are passed on to the theme's texts
    // and resources (may be null).
    virtual tresult loadTheme(ITheme*& theme, const IUrl& location, const char* applicationId,
                              ITranslationTable* table, ModuleRef module) = 0;
    // loadTheme with the reason of a failure in error (may be null). A theme location brings
    // its skin (see quorix/gui/skin.h) thus: the built-in "default.skin" the built-in
    // resource "skin/skin.xml" of the same module, a native folder its file "skin.xml"; a
    // theme without that file, and a native file, load without a skin. A skin that cannot be
    // read, or one of whose images cannot be loaded, fails the theme.
    virtual tresult openTheme(ITheme*& theme, const IUrl& location, const char* applicationId, Error* error) = 0;

protected:
    ~IThemeManager() = default;
};

// A 32-bit colour: alpha in the highest byte, then red, green and blue.
struct Color {
    uint32 argb = 0xFF000000u;  // opaque black

    constexpr Color() = default;
    constexpr explicit Color(uint32 argb) : argb(argb) {}
    constexpr Color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 0xFF)
        : argb((uint32(alpha) << 24) | (uint32(red) << 16) | (uint32(green) << 8) | uint32(blue)) {}

    constexpr uint8 getAlpha() const { return uint8(argb >> 24); }
    constexpr uint8 getRed() const { return uint8(argb >> 16); }
    constexpr uint8 getGreen() const { return uint8(argb >> 8); }
    constexpr uint8 getBlue() const { return uint8(argb); }

    constexpr bool operator==(const Color& other) const { return argb == other.argb; }
    constexpr bool operator!=(const Color& other) const { return argb != other.argb; }
};

// One command as the table received it.
struct CommandRecord {
    MutableCString category;
    MutableCString name;
    int32 flags = 0;       // the command message's flags (1: check only)
    bool execute = false;  // carried out (true) or only asked about
};

// A handler that the command table offers every command to before its own commands (the
// program's handlers of whole command categories, such as a host connection's).
struct ICommandTableHandler : IUnknown {
    QUORIX_DECLARE_IID(0x8E3A1D52, 0x47C6, 0x4F0B, 0x9A, 0x21, 0x6D, 0x5C, 0xE8, 0x13, 0xB7, 0x44)

    // True when the handler takes the command; flags as the command message's (1: check only).
    virtual bool handleCommand(const CString& category, const CString& name, IUnknown* invoker, int32 flags) = 0;

protected:
    ~ICommandTableHandler() = default;
};

// The application's commands. The stand-in knows the commands registered with setCommand and
// records every command handed to it, in order.
struct ICommandTable : IUnknown {
    QUORIX_DECLARE_IID(0x71A35290, 0x1DBE, 0x4CC0, 0x9F, 0xE8, 0x3B, 0xED, 0x72, 0x1D, 0x19, 0xB1)

    // A command message's parts: execute true carries the command out, false only asks whether
    // it could be; either way the answer is whether the table knows the command and it is
    // enabled.
    virtual bool interpretCommand(const CString& category, const CString& name, IUnknown* invoker,
                                  int32 flags, bool execute) = 0;

    // Handlers are offered each command in the order they were added, until one takes it;
    // only then do the table's own commands answer. The table shares a handler while it is
    // added. False for null or a handler added already (add), or one not added (remove).
    virtual bool addHandler(ICommandTableHandler* handler) = 0;
    virtual bool removeHandler(ICommandTableHandler* handler) = 0;

    // Registers the command, or changes the state of a registered one.
    virtual void setCommand(const CString& category, const CString& name, bool enabled) = 0;
    virtual void removeAll() = 0;  // commands and records (the handlers stay)
    virtual int32 countRecords() = 0;
    // False outside 0 .. countRecords() - 1.
    virtual bool getRecord(CommandRecord& record, int32 index) = 0;

protected:
    ~ICommandTable() = default;
};

struct IGraphicsHelper : IUnknown {
    QUORIX_DECLARE_IID(0xC6F4198B, 0x1E6F, 0x49CE, 0x8A, 0xC5, 0x00, 0x61, 0xEC, 0x30, 0x50, 0x3E)

    static constexpr int32 kMaxColorText = 255;  // characters of a colour text

    // Writes "#AARRGGBB" (upper-case digits) and a terminator into buffer of size bytes;
    // false (buffer emptied when it has room for the terminator) when it does not fit.
    virtual bool colorToCString(char* buffer, int32 size, const Color& color) = 0;
    // Reads "#AARRGGBB", or "#RRGGBB" keeping the alpha of color; hexadecimal digits of either
    // case, nothing else. False with color unchanged for any other text.
    virtual bool colorFromCString(Color& color, const char* text) = 0;
    // The image of the PNG file at url (a native file or a built-in resource, opened through
    // the system library's file system), one reference; null with the reason in error (may
    // be null) when it cannot be opened or decoded.
    virtual IImage* loadImage(const IUrl& url, Error* error) = 0;
    // The same for the PNG bytes of a stream the caller opened (a member of a mounted
    // package), read from its current position.
    virtual IImage* decodeImage(IStream* stream, Error* error) = 0;

protected:
    ~IGraphicsHelper() = default;
};

// Colours to step through. The palette object also answers ISubject: its observers hear
// "changed" at once after every change.
struct IColorPalette : IUnknown {
    QUORIX_DECLARE_IID(0xF1B7737D, 0x26CA, 0x45CE, 0x93, 0x38, 0x1C, 0x69, 0x3C, 0x17, 0xD6, 0x50)

    virtual int32 countColors() = 0;
    // False and out unchanged outside 0 .. countColors() - 1.
    virtual bool getColorAt(Color& out, int32 index) = 0;
    // The colour after (before) the first entry equal to current, wrapping around at the end
    // (start); the first (last) colour when current is not in the palette. False and out
    // unchanged for an empty palette.
    virtual bool getNextColor(Color& out, const Color& current) = 0;
    virtual bool getPreviousColor(Color& out, const Color& current) = 0;
    virtual void addColor(const Color& color) = 0;
    virtual void removeAll() = 0;

protected:
    ~IColorPalette() = default;
};

// An image held in memory: width × height colours, rows from the top.
struct IImage : IUnknown {
    QUORIX_DECLARE_IID(0x184C6791, 0x8392, 0x4569, 0xA1, 0x5D, 0x88, 0x3E, 0xA9, 0x5A, 0x6D, 0xC5)

    virtual int32 getWidth() = 0;
    virtual int32 getHeight() = 0;
    virtual const Color* getPixels() = 0;                             // null for an empty image
    virtual bool setPixel(int32 x, int32 y, const Color& color) = 0;  // false outside the image

protected:
    ~IImage() = default;
};

struct ITextLayout;
struct IGraphicsPort;
struct GUIEvent;
struct Point;

// A text model holding one text. A model may also lay its text out itself (colours and all)
// for a text view, paint decorations under it and take the view's events; by default it does
// none of these.
struct ITextModel : IUnknown {
    QUORIX_DECLARE_IID(0xD1C7DCB2, 0x71D8, 0x44B0, 0xA7, 0x1D, 0x32, 0x17, 0xF3, 0xB9, 0x03, 0xAE)

    virtual void getText(String& out) = 0;
    virtual void setText(const String& text) = 0;
    // A new layout of the text for a size (the caller owns it); null: the view lays out the
    // plain text.
    virtual ITextLayout* createTextLayout(int32 /*width*/, int32 /*height*/) { return nullptr; }
    // Colours a layout that createTextLayout made again.
    virtual void updateTextLayout(ITextLayout* /*layout*/) {}
    // Paints under the layout drawn at origin; false: nothing painted.
    virtual bool drawDecorations(ITextLayout* /*layout*/, IGraphicsPort& /*port*/, const Point& /*origin*/) {
        return false;
    }
    // An event of the view in the layout's coordinates; true when handled.
    virtual bool onTextLayoutEvent(ITextLayout* /*layout*/, const GUIEvent& /*event*/) { return false; }

protected:
    ~ITextModel() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API Quorix::IGUI* GetGUI();
QUORIX_GUI_API Quorix::IThemeManager* GetThemeManager();
QUORIX_GUI_API Quorix::ICommandTable* GetCommandTable();
QUORIX_GUI_API Quorix::IGraphicsHelper* GetGraphicsHelper();
// A new empty palette.
QUORIX_GUI_API Quorix::IColorPalette* CreateColorPalette();
// A new image of transparent black pixels; a side of 0 or less makes an empty image.
QUORIX_GUI_API Quorix::IImage* CreateImage(Quorix::int32 width, Quorix::int32 height);
// Writes the image as a PNG file to the stream (not premultiplied RGBA); false with the reason in
// error (may be null) for an empty image or a stream that takes the bytes not whole.
QUORIX_GUI_API bool EncodePNGImage(Quorix::IImage* image, Quorix::IStream* stream, Quorix::Error* error);
QUORIX_GUI_API Quorix::ITextModel* CreateTextModel(const Quorix::String& text);

}  // extern "C"

namespace Quorix {

// The graphics helper's text form of the colour.
inline void colorToString(const Color& color, String& out) {
    char buffer[IGraphicsHelper::kMaxColorText + 1];
    out.empty();
    if (GetGraphicsHelper()->colorToCString(buffer, int32(sizeof buffer), color))
        out.appendASCII(buffer);
}

}  // namespace Quorix
