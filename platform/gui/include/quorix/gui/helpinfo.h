// Help for what the user presses while help mode is on: a help-info builder (made through the
// plug-in manager: kHelpInfoBuilderClass, IHelpInfoBuilder::iid) collects a title, a text and
// lines that tell what each gesture does, and the help-info viewer shows the result. Headless,
// the viewer keeps what it was shown.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IHelpInfo : IUnknown {
    QUORIX_DECLARE_IID(0x583282B5, 0x6949, 0x445E, 0x91, 0x01, 0x3C, 0x44, 0x57, 0x7E, 0xC0, 0x03)

    virtual void getTitle(String& title) = 0;
    virtual void getText(String& text) = 0;
    virtual int32 countLines() = 0;
    // False (outputs untouched) outside 0 .. countLines() - 1.
    virtual bool getLine(int32 index, int32& gesture, String& text) = 0;

protected:
    ~IHelpInfo() = default;
};

// The builder object also answers IHelpInfo.
struct IHelpInfoBuilder : IUnknown {
    QUORIX_DECLARE_IID(0x4652FD17, 0x9482, 0x4A8E, 0xB7, 0x46, 0xD0, 0x09, 0x51, 0xC0, 0xFF, 0x01)

    virtual void setTitle(const String& title) = 0;
    virtual void setText(const String& text) = 0;
    // A line of what a gesture does. The gesture code combines the library's gesture kind with
    // the key state that goes with it (KeyState bits in the low byte); detail is reserved (null).
    virtual void addLine(int32 gesture, IUnknown* detail, const String& text) = 0;

protected:
    ~IHelpInfoBuilder() = default;
};

constexpr UID kHelpInfoBuilderClass{0x5196ABAE, 0xBCF5, 0x403F, 0xA1, 0x9A, 0xDB,
                                    0xBC,       0xC8,   0xF9,   0xE6, 0xB2};

// Help mode and the display of help infos.
struct IHelpInfoViewer : IUnknown {
    QUORIX_DECLARE_IID(0x4C68CE0F, 0x04C1, 0x43FF, 0x8A, 0x09, 0x90, 0x92, 0x86, 0xE9, 0xF7, 0xC1)

    virtual bool isHelpModeActive() = 0;
    virtual void setHelpModeActive(bool state) = 0;
    // Shows the info (the viewer keeps a reference to the last one shown).
    virtual void showHelpInfo(IHelpInfo* info) = 0;
    virtual IHelpInfo* getLastHelpInfo() = 0;  // no reference; null when none
    virtual int32 countShown() = 0;
    virtual void reset() = 0;  // help mode off, nothing shown

protected:
    ~IHelpInfoViewer() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API Quorix::IHelpInfoViewer* GetHelpInfoViewer();

}  // extern "C"
