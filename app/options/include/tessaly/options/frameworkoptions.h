// The option pages of the settings that the framework owns, made by class name by whoever
// builds an option list:
//  - ContentLocationOption: the user content folder ('Cont'), chosen with a path selector
//    "ContentPath"; a new folder takes effect at once and the user settings are written.
//  - AutoSaveOption: "Application.AutoSaver" / "enabled" and "period" (30 to 3600 seconds) of
//    the configuration registry, taken when the page is applied.
//  - UserInterfaceOption: the knob and slider modes ("GUI.Controls.Knob" / "GUI.Controls.Slider",
//    "mode") of the GUI library's framework configuration, taken when the page is applied.
//  - DpiAwarenessOption and GraphicsEngineOption: the GUI library's high-DPI and
//    hardware-acceleration settings for the next start; a change asks the application to offer
//    a restart ("RequestRestart" on "Quorix.Application").
//
// The start-up hook "MainOption" (priority 100) keeps the content folder and the four
// configuration values in the user settings in every run ("Content" / "location", and the
// entries of "Configuration" / "values").
#pragma once

#include "tessaly/options/pathselector.h"
#include "tessaly/options/useroption.h"
#include "quorix/gui/configuration.h"
#include "quorix/storage/settings.h"

namespace Tessaly {

class ContentLocationOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(ContentLocationOption, UserOption)

    ContentLocationOption();
    ContentLocationOption(const ContentLocationOption&) = delete;
    ~ContentLocationOption() override;

    PathSelector& getPathSelector() const { return *pathSelector; }

    // A message of the path selector makes its path the content folder and writes the user
    // settings; other messages as a page handles them.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    AutoPtr<PathSelector> pathSelector;  // also a child of the page
};

class AutoSaveOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(AutoSaveOption, UserOption)

    static constexpr int32 kMinPeriod = 30;    // seconds
    static constexpr int32 kMaxPeriod = 3600;  // seconds

    AutoSaveOption();
    AutoSaveOption(const AutoSaveOption&) = delete;
};

class UserInterfaceOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(UserInterfaceOption, UserOption)

    UserInterfaceOption();
    UserInterfaceOption(const UserInterfaceOption&) = delete;
};

class DpiAwarenessOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(DpiAwarenessOption, UserOption)

    enum Tags : int32 { kEnabledTag = 100, kScalingTag = 101 };

    DpiAwarenessOption();
    DpiAwarenessOption(const DpiAwarenessOption&) = delete;

    // "scaling": the scale as a whole percentage ("125%"), rounded half away from zero.
    void setScaling(float scale);

    // The toggle hands the setting to the DPI service; a change from how the process runs
    // asks for a restart.
    bool paramChanged(IParameter* param) override;
    // "isDpiAware": 1 when the process runs DPI aware.
    bool getProperty(Variant& value, const CString& name) override;
    // "dpiChanged" (argument 0: the object whose scale changed) sets "scaling".
    bool invokeMethod(Variant& result, const IMessage& message) override;
};

class GraphicsEngineOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(GraphicsEngineOption, UserOption)

    static constexpr int32 kEnabledTag = 100;

    GraphicsEngineOption();
    GraphicsEngineOption(const GraphicsEngineOption&) = delete;

    // The toggle hands the setting to the graphics service; a change asks for a restart.
    bool paramChanged(IParameter* param) override;
};

// Keeps the content folder in the user settings: "Content" / "location", a Url object.
class ContentLocationSaver : public Object, public ISettingsSaver {
public:
    // A stored folder that exists becomes the content folder; anything else changes nothing.
    void restore(Settings& settings) override;
    // The content folder now.
    void store(Settings& settings) override;

    QUORIX_UNKNOWN_FORWARD(Object)

    ISettingsSaver* asSettingsSaver() { return this; }
};

// The slider mode "Jump" (a press beside the cap puts it there); "Touch" is 0.
constexpr int64 kSliderModeJump = 1;

// Sets the program's slider mode, "Jump", in the framework configuration.
void setDefaultSliderMode();

// Bounds a mode of the framework configuration (section, key "mode") into a list of count
// modes, as the option page's list shows it; nothing happens while no value is set.
void boundMode(IConfiguration* configuration, const char* section, int64 count);

// The start-up hook "MainOption": the content location saver and the configuration savers of
// "Application.AutoSaver" ("enabled", "period"; the registry) and of "GUI.Controls.Knob" and
// "GUI.Controls.Slider" ("mode"; the framework configuration), each added to the user
// settings and restored at once; a stored mode beyond its list is bounded into it. Always true.
bool registerFrameworkSettings();

// The five pages, made by their class names, at the end of the main option list.
void addFrameworkPages();

}  // namespace Tessaly
