// The application's choice of luminance: "Dark", "Light", or "DAW Sync", which follows the
// connected host's colours. The choice is the list parameter "luminanceOption" on the
// application's parameters, kept in the user settings ("LuminanceSettings" / "luminanceMode");
// the host's colour parameters are reached through three aliases beside it. The choice drives
// the combined luminance, saturation and hue of a colour scheme option.
#pragma once

#include "tessaly/options/colorschemeoption.h"

namespace Quorix {
class AliasParam;
class ParamContainer;
}  // namespace Quorix

namespace Tessaly {

class LuminanceModes : public Object {
public:
    enum Mode : int32 { kDark = 0, kLight = 1, kDawSync = 2 };

    static constexpr int32 kModeTag = int32(fourCC("luop"));
    static constexpr int32 kHostLuminanceTag = int32(fourCC("hlap"));
    static constexpr int32 kHostSaturationTag = int32(fourCC("hsap"));
    static constexpr int32 kHostHueTag = int32(fourCC("hhap"));

    // Adds the aliases "hostLuminanceAlias", "hostSaturationAlias", "hostHueAlias" to params.
    explicit LuminanceModes(ParamContainer& params);
    // The aliases, then attach.
    LuminanceModes(ParamContainer& params, ColorSchemeOption& option);
    // Adds the list "luminanceOption" to params (whose controller hears the list's changes and
    // hands them to paramChanged), takes the stored mode without announcing it and applies it
    // to the option's parameters. Once only: false when attached already.
    bool attach(ColorSchemeOption& option);
    LuminanceModes(const LuminanceModes&) = delete;
    // Stops observing the aliases and takes the four parameters out of the list again.
    ~LuminanceModes() override;

    int32 getMode() const;
    // Sets the option's parameters as the mode asks (nothing before attach).
    void apply();
    // For the list "luminanceOption": stores the mode and applies it; false for any other.
    bool paramChanged(IParameter* param);
    // The host's luminance, saturation and hue to follow in "DAW Sync"; null for none.
    void setHostParameters(IParameter* luminance, IParameter* saturation, IParameter* hue);

    // IObserver: a change of a host parameter applies the mode again; the option's inversion
    // set by other means (its page, the "Appearance" commands) becomes the stored choice,
    // light when inverted, unless the host is followed.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    void storeMode();
    void followInversion(bool inverted);

    ParamContainer& params;
    AutoPtr<ColorSchemeOption> option;
    IParameter* modeList = nullptr;   // in params
    AliasParam* aliases[3] = {};      // in params
};

}  // namespace Tessaly
