// The application's luminance modes.
#include "tessaly/options/luminancemodes.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/paramcontainer.h"
#include "quorix/storage/settings.h"

namespace Tessaly {

namespace {

// Keeps the luminance, saturation and hue of the colour scheme in line with one of three modes:
// dark, light or following the host. Alias parameters stand for the host's three values, and
// attach adds the mode list, restores the stored mode and applies it. A chosen mode, a new set of
// host parameters and a moving host value all end in apply. An inversion set on the colour option
// goes the other way, changing and storing the mode without applying it. Before attach there is no
// option, and apply does nothing.
const char* const kSection = "LuminanceSettings";
const char* const kModeKey = "luminanceMode";

// The order luminance, saturation, hue is shared with the arrays in apply and setHostParameters,
// which pair their elements with the aliases by position.
const struct {
    const char* name;
    int32 tag;
} kAliases[] = {{"hostLuminanceAlias", LuminanceModes::kHostLuminanceTag},
                {"hostSaturationAlias", LuminanceModes::kHostSaturationTag},
                {"hostHueAlias", LuminanceModes::kHostHueTag}};

Attributes* settingsSection() {
    return Settings::getUserSettings().getAttributes(String::fromASCII(kSection));
}

void resetToDefault(IParameter* param) {
    Variant value;
    param->getDefault(value);
    param->setValue(value, true);
}

}  // namespace

LuminanceModes::LuminanceModes(ParamContainer& params) : params(params) {
    for (int i = 0; i < 3; i++) {
        aliases[i] = new AliasParam(kAliases[i].name);
        params.add(adopt(aliases[i]->asParameter()), kAliases[i].tag);  // the list takes the reference
        aliases[i]->addObserver(asObserver());
    }
}

LuminanceModes::LuminanceModes(ParamContainer& params, ColorSchemeOption& colorOption) : LuminanceModes(params) {
    attach(colorOption);
}

// Works once for each object: with an option already attached it returns false and leaves
// everything as it was.
bool LuminanceModes::attach(ColorSchemeOption& colorOption) {
    if (option)
        return false;
    option = share(&colorOption);
    option->addObserver(asObserver());  // its inversion, set on the options page, is the choice too
    modeList = params.addList("luminanceOption", kModeTag);
    // The list index serves as the mode, so these texts must stay in the order of the mode
    // constants.
    if (auto* list = nativeCast<ListParam>(modeList))
        for (const char* text : {"Dark", "Light", "DAW Sync"})
            list->appendString(LocalizedString("ColorScheme", text).getText(), -1);
    Variant stored;
    // Set unannounced, as apply follows below and there is no need to store a value that was just
    // read.
    if (Attributes* section = settingsSection(); section && section->getAttribute(stored, kModeKey))
        modeList->setValue(Variant(stored.asLargeInt()), false);
    apply();
    return true;
}

LuminanceModes::~LuminanceModes() {
    // The observers are removed before the members go, so that no later message reaches a
    // destroyed object.
    if (option)
        option->removeObserver(asObserver());
    // The list hands its reference over on removal.
    for (AliasParam* alias : aliases) {
        alias->removeObserver(asObserver());
        if (params.remove(alias->asParameter()))
            alias->release();
    }
    if (modeList && params.remove(modeList))
        modeList->release();
}

// Before attach the mode is dark. A value that is not a number reads as 0.
int32 LuminanceModes::getMode() const {
    if (!modeList)
        return kDark;
    Variant value;
    modeList->getValue(value);
    return value.isInt() || value.isFloat() ? int32(value.asLargeInt()) : 0;
}

void LuminanceModes::apply() {
    if (!option)
        return;
    IParameter* targets[3] = {option->getParameters().getParameterByTag(ColorSchemeOption::kCombinedLuminanceTag),
                              option->getParameters().findParameter("saturationLevel"),
                              option->getParameters().findParameter("hueLevel")};
    switch (getMode()) {
        case kDark:
        case kLight:
            // Light drives the normalized luminance to 1 and dark to 0.25. Saturation and hue
            // return to their defaults, so that nothing is left over from following the host.
            targets[0]->setNormalized(getMode() == kLight ? 1.f : 0.25f, true);
            resetToDefault(targets[1]);
            resetToDefault(targets[2]);
            break;
        case kDawSync:
            for (int i = 0; i < 3; i++) {
                // Normalized values are copied, so the host's parameters may have ranges of their
                // own. A level without a host parameter falls back to its default.
                if (IParameter* host = aliases[i]->getOriginalParameter())
                    targets[i]->setNormalized(host->getNormalized(), true);
                else
                    resetToDefault(targets[i]);
            }
            break;
        // A stored number outside the three modes leaves the levels untouched.
        default:
            break;
    }
}

bool LuminanceModes::paramChanged(IParameter* param) {
    if (!param || param != modeList)
        return false;
    storeMode();
    apply();
    return true;
}

void LuminanceModes::storeMode() {
    if (Attributes* section = settingsSection())
        section->setAttribute(kModeKey, Variant(int64(getMode())));
}

void LuminanceModes::followInversion(bool inverted) {
    // The host decides while following it.
    if (!modeList || getMode() == kDawSync)
        return;
    const int32 mode = inverted ? kLight : kDark;
    if (mode == getMode())
        return;
    // Unannounced, since the inversion is already in effect. Announced, it would reach apply
    // through paramChanged, which would overwrite the luminance and reset saturation and hue.
    modeList->setValue(Variant(int64(mode)), false);
    storeMode();
}

void LuminanceModes::setHostParameters(IParameter* luminance, IParameter* saturation, IParameter* hue) {
    IParameter* hosts[3] = {luminance, saturation, hue};
    for (int i = 0; i < 3; i++)
        aliases[i]->setOriginal(hosts[i]);
    // One call covers all three replacements, because notify passes over the aliases' own messages
    // about a new original.
    apply();
}

void LuminanceModes::notify(ISubject* subject, const IMessage& message) {
    if (option && isMessageID(message, "levelChanged") && isSameObject(subject, option->asSubject())) {
        String level;
        if (message.getArgCount() >= 2) {
            // The first argument names the level and the second holds its value; above zero means
            // inverted.
            message.getArg(0).toString(level);
            if (level == String::fromASCII("colorInversion"))
                followInversion(message.getArg(1).asDouble() > 0.);
        }
        return;
    }
    if (!isMessageID(message, "changed"))
        return;
    // While setHostParameters is exchanging the originals, applying here would mix new host values
    // with old ones.
    if (message.getArgCount() > 0 && message.getArg(0).asLargeInt() == AliasParam::kOriginalChanged)
        return;
    for (AliasParam* alias : aliases)
        if (isSameObject(subject, alias->asSubject())) {
            apply();
            return;
        }
}

}  // namespace Tessaly
