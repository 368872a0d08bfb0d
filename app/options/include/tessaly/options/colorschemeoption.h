// The option page of one colour scheme of the GUI library: a parameter per level, the
// combined luminance that runs from dark to light, a snapshot to revert to, and the host
// colour aliases in the configuration component. MainColorSchemeOption is the application's
// page for the scheme "Main" with the "Appearance" commands.
#pragma once

#include "tessaly/options/useroption.h"

namespace Quorix {
struct IColorScheme;
struct IColorSchemes;
class ListParam;
class ParamContainer;
}  // namespace Quorix

namespace Tessaly {

// The state a command's menu item shows.
struct ICommandState : IUnknown {
    QUORIX_DECLARE_IID(0xD9D1CB64, 0x1C0F, 0x4C16, 0xB6, 0x2F, 0x80, 0xD6, 0xD6, 0xFA, 0x14, 0x9C)

    static constexpr int32 kCheckMark = 4;
    virtual void setAttribute(int32 attribute, const Variant& value) = 0;

protected:
    ~ICommandState() = default;
};

class ColorSchemeOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(ColorSchemeOption, UserOption)

    enum Tags : int32 { kCombinedLuminanceTag = 1000, kLuminanceTag = 1001, kInversionTag = 1002 };
    static constexpr int kLevelCount = 6;

    // The option of the scheme, which is made when the service has none; null (and the
    // reason in error, when given) without a service or scheme. Without a service given, the
    // one that createColorSchemes makes.
    static ColorSchemeOption* create(const CString& schemeName, IColorSchemes* service,
                                     String* error = nullptr);
    static ColorSchemeOption* create(const CString& schemeName, String* error = nullptr);

    ColorSchemeOption(const ColorSchemeOption&) = delete;
    ~ColorSchemeOption() override;

    IColorScheme& getScheme() const { return *scheme; }

    // Takes the snapshot of the scheme's levels, then updateParameters.
    void storeLevels();
    // Brings the level parameters and the combined luminance in line with the scheme.
    virtual void updateParameters();

    // The combined luminance of a luminance level and the inversion: the lower half dark, the
    // upper half inverted (light).
    static double combineLuminance(double luminanceLevel, bool inverted);
    // The inversion and luminance level of a combined value (0.5 itself is not inverted).
    static void splitLuminance(double combined, bool& inverted, double& luminanceLevel);

    bool needsApply() override;
    bool apply() override;
    void opened() override;
    void closed() override;

    bool paramChanged(IParameter* param) override;
    void notify(ISubject* subject, const IMessage& message) override;
    bool getProperty(Variant& value, const CString& name) override;

protected:
    // Takes over no reference: the option adds its own to the scheme.
    ColorSchemeOption(const CString& schemeName, IColorScheme* scheme);
    // The service's scheme of that name, made when missing; null with the reason.
    static IColorScheme* findScheme(const CString& schemeName, IColorSchemes* service, String* error);

private:
    AutoPtr<IColorScheme> scheme;
    float savedLevels[kLevelCount] = {};
    bool updatingScheme = false;

    IParameter* levelParameter(int index);
    void setLevel(const char* level, double value);
    // "levelChanged" (level name, normalized value as a double), at once.
    void levelChanged(const char* level, double value);
    // "changed", delivered later from the event loop.
    void signalChanged();
};

class MainColorSchemeOption : public ColorSchemeOption {
public:
    DECLARE_CLASS_ABSTRACT(MainColorSchemeOption, ColorSchemeOption)

    static MainColorSchemeOption* create(const CString& schemeName, IColorSchemes* service,
                                         String* error = nullptr);
    static MainColorSchemeOption* create(const CString& schemeName, String* error = nullptr);

    // "Appearance": "Light Mode" and "Dark Mode" (any name not beginning with "Light").
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

protected:
    using ColorSchemeOption::ColorSchemeOption;
};

// The parameter of tag 100 when it is a list parameter, else null (no reference).
ListParam* findListParam(ParamContainer& params);

}  // namespace Tessaly
