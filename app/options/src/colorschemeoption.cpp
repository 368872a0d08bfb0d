// Colour scheme options.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/optionelements.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/object/formatter.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/paramcontainer.h"

#include <cstring>

namespace Tessaly {

// Presents the levels of one colour scheme as parameters of an option page and keeps both in step
// while the user edits. A changed parameter goes through paramChanged into the scheme at once and
// is announced by "levelChanged" and a deferred "changed"; a change made elsewhere in the scheme
// comes back through notify into the parameters. The levels saved on opening and applying are the
// baseline for needsApply, and closing with unapplied changes writes them back. The derived page
// also answers the "Appearance" commands by switching the inversion.
DEFINE_CLASS_ABSTRACT(ColorSchemeOption, UserOption)
DEFINE_CLASS_ABSTRACT(MainColorSchemeOption, ColorSchemeOption)

namespace {

const char* const kCombinedLuminance = "combinedLuminance";

// The parameter of each level, in level order.
const char* const* const kLevels = kColorSchemeLevels;

// The host colours published in the configuration component, and the parameter each stands for.
const struct {
    const char* alias;
    const char* parameter;
} kHostAliases[] = {{"hostAppLuminance", "combinedLuminance"},
                    {"hostAppSaturation", "saturationLevel"},
                    {"hostAppHue", "hueLevel"}};

String translatedTitle(const char* text) {
    return LocalizedString("UserOption", text).getText();
}

AutoPtr<IFormatter> bipolarPercent() {
    return adopt<IFormatter>(new BipolarFormatter(adopt<IFormatter>(new PercentFormatter)));
}

// Keeps a flag set for a scope and puts its previous value back on every way out.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag(flag), previous(flag) { flag = true; }
    ~FlagScope() { flag = previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag;
    bool previous;
};

}  // namespace

//------------------------------------------------------------------------------------------
// ColorSchemeOption
//------------------------------------------------------------------------------------------

IColorScheme* ColorSchemeOption::findScheme(const CString& schemeName, IColorSchemes* service, String* error) {
    // A missing service and a scheme the service does not give both end in null; the text tells
    // them apart. For "Main" it is either: No colour-scheme service for the scheme "Main", or: The
    // colour scheme "Main" cannot be made. On success the error text stays as it was.
    IColorScheme* scheme = service ? service->getScheme(schemeName, true) : nullptr;
    if (!scheme && error) {
        *error = String::fromASCII(service ? "The colour scheme \"" : "No colour-scheme service for the scheme \"");
        error->appendASCII(schemeName.text()).appendASCII(service ? "\" cannot be made" : "\"");
    }
    return scheme;
}

ColorSchemeOption* ColorSchemeOption::create(const CString& schemeName, IColorSchemes* service, String* error) {
    // The constructor uses the scheme without a null check, so a page is built only once a scheme
    // was found.
    IColorScheme* scheme = findScheme(schemeName, service, error);
    return scheme ? new ColorSchemeOption(schemeName, scheme) : nullptr;
}

ColorSchemeOption* ColorSchemeOption::create(const CString& schemeName, String* error) {
    // The temporary service lives until the inner call returns; from then on the page relies on
    // its own reference to the scheme.
    return create(schemeName, createColorSchemes().get(), error);
}

ColorSchemeOption::ColorSchemeOption(const CString& schemeName, IColorScheme* colorScheme)
    : scheme(share(colorScheme)) {
    String name = String::fromASCII("ColorSchemeOption");
    name.appendASCII(schemeName.text());
    setName(name);
    String title = translatedTitle("General");
    title.appendASCII("\n").append(translatedTitle("Appearance"));
    setTitle(title);
    formName = "Quorix/ColorSchemeOption";

    if (auto subject = queryInterfacePtr<ISubject>(scheme.get()))
        subject->addObserver(asObserver());

    // Parameters given the tag 0 have no case of their own in paramChanged; its default case tells
    // them apart by name.
    parameters.addInteger(0, 360, "hueLevel", 0);
    parameters.addParam("colorInversion", kInversionTag);
    parameters.addParam("mainSchemeDependent", 0);
    for (auto [level, tag] : {std::pair{"saturationLevel", 0}, {"luminanceLevel", int32(kLuminanceTag)}, {"contrastLevel", 0}})
        if (IParameter* param = parameters.addFloat(-1.0, 1.0, level, tag))
            param->setFormatter(bipolarPercent().get());
    if (IParameter* combined = parameters.addFloat(0.0, 1.0, kCombinedLuminance, kCombinedLuminanceTag)) {
        combined->setFormatter(bipolarPercent().get());
        // 0.25 is what combineLuminance gives for a normalized luminance of 0.5, the middle of -1
        // to 1, without inversion.
        combined->setDefault(Variant(0.25));
    }

    MutableCString section("GUI.ColorSchemes.");
    section.append(schemeName.text());
    // For the scheme "Main" the hue alias is bound as "GUI.ColorSchemes.Main.hostAppHue".
    // bindParameter takes over the caller's reference, hence the detach.
    for (const auto& host : kHostAliases) {
        auto alias = adopt(new AliasParam(host.alias));
        alias->setOriginal(parameters.findParameter(host.parameter));
        alias->setFlag(ParamFlags::kObservedByController, true);  // the configuration hears its changes
        ConfigurationComponent::instance().bindParameter(section, host.alias, alias.detach()->asParameter());
    }

    // Comes last because it fills the parameters made above from the scheme's levels.
    storeLevels();
}

ColorSchemeOption::~ColorSchemeOption() {
    // The scheme is shared and can outlive the page, so the page must not stay registered as its
    // observer.
    if (auto subject = queryInterfacePtr<ISubject>(scheme.get()))
        subject->removeObserver(asObserver());
}

// The index is not checked and must lie from 0 to kLevelCount - 1. The result can be null, which
// the callers test.
IParameter* ColorSchemeOption::levelParameter(int index) {
    return parameters.findParameter(kLevels[index]);
}

double ColorSchemeOption::combineLuminance(double luminanceLevel, bool inverted) {
    // Packs two settings into one value from 0 to 1: the lower half is normal, the upper half
    // inverted. A level of 0.5 gives 0.25, or 0.75 when inverted.
    return luminanceLevel * 0.5 + (inverted ? 0.5 : 0.);
}

void ColorSchemeOption::splitLuminance(double combined, bool& inverted, double& luminanceLevel) {
    // Undoes combineLuminance: 0.75 becomes inverted with level 0.5, and 0.25 becomes not inverted
    // with level 0.5. Exactly 0.5 counts as not inverted with level 1.
    inverted = combined > 0.5;
    luminanceLevel = inverted ? 2. * (combined - 0.5) : 2. * combined;
}

// The new baseline comes from the scheme, not from the parameters, which are then brought in line
// with it.
void ColorSchemeOption::storeLevels() {
    for (int i = 0; i < kLevelCount; i++)
        savedLevels[i] = scheme->getLevel(kLevels[i]);
    updateParameters();
}

void ColorSchemeOption::updateParameters() {
    for (int i = 0; i < kLevelCount; i++) {
        IParameter* param = levelParameter(i);
        const float level = scheme->getLevel(kLevels[i]);
        // Levels that already agree are neither set nor announced. Setting without update keeps
        // the value from travelling back into the scheme it came from.
        if (param && param->getNormalized() != level) {
            param->setNormalized(level, false);
            levelChanged(kLevels[i], level);
        }
    }
    // The combined value is derived, so it is worked out again from the scheme's luminance and
    // inversion on each call.
    if (IParameter* combined = parameters.getParameterByTag(kCombinedLuminanceTag))
        combined->setNormalized(float(combineLuminance(scheme->getLevel("luminanceLevel"),
                                                       scheme->getLevel("colorInversion") != 0.f)),
                                false);
}

void ColorSchemeOption::setLevel(const char* level, double value) {
    scheme->setLevel(level, float(value), -1);
}

void ColorSchemeOption::levelChanged(const char* level, double value) {
    signal(Message("levelChanged", Variant(String::fromASCII(level)), Variant(value)));
}

void ColorSchemeOption::signalChanged() {
    deferSignal(adopt(new Message("changed")));
}

bool ColorSchemeOption::paramChanged(IParameter* param) {
    if (!param)
        return true;
    IParameter* combined = parameters.getParameterByTag(kCombinedLuminanceTag);
    IParameter* inversion = parameters.getParameterByTag(kInversionTag);
    IParameter* luminance = parameters.getParameterByTag(kLuminanceTag);
    switch (param->getTag()) {
        case kCombinedLuminanceTag: {
            // Inversion and luminance reach the scheme one after the other. If the scheme signals
            // "changed" in between, notify must ignore it, or updateParameters would overwrite the
            // combined value with a mix of new inversion and old luminance.
            FlagScope updating(updatingScheme);
            Variant value;
            param->getValue(value);
            bool inverted = false;
            double level = 0.;
            splitLuminance(value.asDouble(), inverted, level);
            const double inversionLevel = inverted ? 1. : 0.;
            // Inversion is touched only when the value crosses the middle. Going from 0.25 to 0.75
            // switches it on and leaves the luminance at 0.5; going from 0.6 to 0.75 changes the
            // luminance alone.
            if (double(inversion->getNormalized()) != inversionLevel) {
                inversion->setNormalized(float(inversionLevel), false);
                setLevel("colorInversion", inversionLevel);
                levelChanged("colorInversion", inversionLevel);
            }
            luminance->setNormalized(float(level), false);
            setLevel("luminanceLevel", level);
            levelChanged("luminanceLevel", level);
            signalChanged();
            break;
        }
        case kLuminanceTag: {
            const double level = param->getNormalized();
            setLevel("luminanceLevel", level);
            // The combined value follows without update; otherwise it would be split again and
            // written to the scheme a second time.
            combined->setValue(Variant(combineLuminance(level, inversion->getNormalized() > 0.f)), false);
            levelChanged("luminanceLevel", level);
            signalChanged();
            break;
        }
        case kInversionTag: {
            Variant value;
            param->getValue(value);
            const double level = value.asDouble();
            setLevel("colorInversion", level);
            // With a luminance of 0.5, switching the inversion on moves the combined value from
            // 0.25 to 0.75.
            combined->setValue(Variant(combineLuminance(luminance->getNormalized(), level > 0.)), false);
            levelChanged("colorInversion", level);
            signalChanged();
            break;
        }
        default: {
            const MutableCString name = param->getName();
            // A parameter with another name falls through the loop: nothing is written to the
            // scheme and nothing is signalled.
            for (const char* level : {"hueLevel", "saturationLevel", "contrastLevel", "mainSchemeDependent"})
                if (std::strcmp(name.text(), level) == 0) {
                    FlagScope updating(updatingScheme);
                    const double value = parameters.findParameter(level)->getNormalized();
                    setLevel(level, value);
                    levelChanged(level, value);
                    signalChanged();
                    break;
                }
            break;
        }
    }
    return true;
}

void ColorSchemeOption::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, "changed") && isSameObject(subject, scheme.get())) {
        // While paramChanged holds the flag, the change is the page's own and is announced there,
        // so it is dropped here. Either way the scheme's message does not reach the base class.
        if (!updatingScheme) {
            updateParameters();
            signalChanged();
        }
        return;
    }
    UserOption::notify(subject, message);
}

bool ColorSchemeOption::needsApply() {
    // Compares exact normalized values, so moving a control back to its saved level clears the
    // difference. Unapplied changes known to the base class count as well.
    for (int i = 0; i < kLevelCount; i++) {
        IParameter* param = levelParameter(i);
        if (param && param->getNormalized() != savedLevels[i])
            return true;
    }
    return UserOption::needsApply();
}

bool ColorSchemeOption::apply() {
    // Edits are already in the scheme, so applying only makes its present levels the new baseline,
    // which a later closed() then leaves alone. The base class's answer is not passed on.
    storeLevels();
    UserOption::apply();
    return true;
}

void ColorSchemeOption::opened() {
    // Changes made to the scheme while the page was closed become part of the baseline, so closing
    // does not undo them.
    storeLevels();
    UserOption::opened();
}

void ColorSchemeOption::closed() {
    if (!needsApply())
        return;
    // Puts back the levels saved by the last opened() or apply(). The last argument is 1 for the
    // final level only, so the loop must run through to the end.
    for (int i = 0; i < kLevelCount; i++)
        scheme->setLevel(kLevels[i], savedLevels[i], i == kLevelCount - 1 ? 1 : 0);
}

bool ColorSchemeOption::getProperty(Variant& value, const CString& name) {
    if (std::strcmp(name.text(), "schemeName") == 0) {
        const String schemeName = String::fromASCII(scheme->getName().text());
        value = Variant(schemeName);
        // Called while the local string still exists, because the value is handed to the caller
        // after that string is gone.
        value.share();
        return true;
    }
    return UserOption::getProperty(value, name);
}

//------------------------------------------------------------------------------------------
// MainColorSchemeOption
//------------------------------------------------------------------------------------------

MainColorSchemeOption* MainColorSchemeOption::create(const CString& schemeName, IColorSchemes* service,
                                                     String* error) {
    IColorScheme* scheme = findScheme(schemeName, service, error);
    return scheme ? new MainColorSchemeOption(schemeName, scheme) : nullptr;
}

MainColorSchemeOption* MainColorSchemeOption::create(const CString& schemeName, String* error) {
    return create(schemeName, createColorSchemes().get(), error);
}

bool MainColorSchemeOption::checkCommandCategory(const CommandMsg& message) {
    if (message.category == CString("Appearance"))
        return true;
    return UserOption::checkCommandCategory(message);
}

bool MainColorSchemeOption::interpretCommand(const CommandMsg& message) {
    if (message.category != CString("Appearance"))
        return UserOption::interpretCommand(message);
    // Only the first five letters count: a name that starts with "Light" stands for inversion on,
    // and every other name in the category for inversion off.
    const bool isLight = std::strncmp(message.name.text(), "Light", 5) == 0;
    IParameter* inversion = parameters.getParameterByTag(kInversionTag);
    Variant current;
    inversion->getValue(current);
    // A check only reports and changes nothing. With inversion off, a "Light" command gets the
    // mark 0 and the others get 1.
    if (message.isCheckOnly()) {
        if (auto state = queryInterfacePtr<ICommandState>(message.invoker))
            state->setAttribute(ICommandState::kCheckMark, Variant(int64((current.asInt() != 0) == isLight ? 1 : 0)));
        return true;
    }
    // Set with update, unlike the settings inside paramChanged, so that the change is handled like
    // one made by the user.
    inversion->setValue(Variant(int64(isLight ? 1 : 0)), true);
    return true;
}

//------------------------------------------------------------------------------------------
// findListParam
//------------------------------------------------------------------------------------------

ListParam* findListParam(ParamContainer& params) {
    // The list is found by its tag alone, whatever its name, so a container passed here must give
    // its list parameter the tag 100.
    return nativeCast<ListParam>(params.getParameterByTag(100));
}

}  // namespace Tessaly
