// The framework's option pages and the start-up hook "MainOption".
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/options/optionelements.h"
#include "quorix/gui/configuration.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/formatter.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/startup.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/configuration.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <string>

namespace Tessaly {

// Implements five option pages and the savers that carry settings between runs. The pages for
// automatic saving and the user interface bind parameters to configuration values through
// elements; the DPI and graphics pages talk to a service and ask for a restart when a change calls
// for one. The "MainOption" initializer registers the savers, which restore values from the user
// settings and store them back. addFrameworkPages creates the pages by class name through the
// registry, so the names listed there must match the class records.
#define FRAMEWORK_OPTION_RECORD(ClassName) \
    DEFINE_CLASS_RECORD(ClassName, UserOption, nullptr, CLASS_CREATE_FUNCTION(ClassName), false)

FRAMEWORK_OPTION_RECORD(ContentLocationOption)
FRAMEWORK_OPTION_RECORD(AutoSaveOption)
FRAMEWORK_OPTION_RECORD(UserInterfaceOption)
FRAMEWORK_OPTION_RECORD(DpiAwarenessOption)
FRAMEWORK_OPTION_RECORD(GraphicsEngineOption)

namespace {

// The page elements and the savers share these section names; if the two sides differed, a choice
// would not be kept.
const char* const kAutoSaver = "Application.AutoSaver";
const char* const kKnob = "GUI.Controls.Knob";
const char* const kSlider = "GUI.Controls.Slider";
const char* const kMode = "mode";
// The entries of the knob and slider mode lists, in the order of their values.
const char* const kKnobModes[] = {"Linear"};
// The position is the value: "Touch" is 0 and "Jump" is 1, so reordering would change the meaning
// of values already stored.
const char* const kSliderModes[] = {"Touch", "Jump"};

// The scope selects the translation table section: mode names are looked up under "KnobMode" or
// "SliderMode", page texts under the default.
String translated(const char* text, const char* scope = "UserOption") {
    return LocalizedString(scope, text).getText();
}

// "Locations", a line feed, "User Data".
String locationsTitle() {
    String title = translated("Locations");
    title.appendASCII("\n").append(translated("User Data"));
    return title;
}

// Asks the application to offer a restart; nothing happens when nobody listens.
void requestRestart(const String& text) {
    SignalSource(CString("Quorix.Application")).signal(Message("RequestRestart", Variant(text)));
}

// A duration of seconds, printed and read through the locale manager's text format with the
// reader mode 2.
class PeriodFormatter : public FormatterBase {
public:
    static constexpr int32 kReaderMode = 2;

    bool printString(String& text, const Variant& value) override {
        ITextFormat* format = GetLocaleManager()->getTextFormat();
        if (!format)
            return false;
        format->printDuration(text, value.asDouble(), false);
        return true;
    }
    bool scanString(Variant& value, const String& text) override {
        ITextFormat* format = GetLocaleManager()->getTextFormat();
        double seconds = 0;
        // A scan result other than 0 is a failure. The value is assigned only after a successful
        // scan, so bad input leaves it as it was.
        if (!format || format->scanDuration(seconds, text, kReaderMode, 1) != 0)
            return false;
        value = seconds;
        return true;
    }
};

// A toggle (the base parameter kind) with one reference for the caller.
IParameter* newToggle(const char* name = nullptr) {
    return (new Parameter(name ? CString(name) : CString()))->asParameter();
}

}  // namespace

//------------------------------------------------------------------------------------------
// ContentLocationOption
//------------------------------------------------------------------------------------------

ContentLocationOption::ContentLocationOption()
    : UserOption(String::fromASCII("ContentLocationOption"), locationsTitle()),
      pathSelector(adopt(new PathSelector(String::fromASCII("ContentPath")))) {
    formName = "Quorix/ContentLocationOption";
    Url content;
    if (GetSystem()->getLocation(content, ISystem::kContentLocation))
        pathSelector->setPath(content);
    // Attached after setPath, so that showing the current location does not come back through
    // notify and write the settings.
    pathSelector->addObserver(asObserver());
    addChild(share(pathSelector.get()));  // the page's reference as its parent
}

ContentLocationOption::~ContentLocationOption() {
    // The selector is shared with the list of children and can outlive this body, so it must stop
    // pointing at the page.
    pathSelector->removeObserver(asObserver());
}

void ContentLocationOption::notify(ISubject* subject, const IMessage& message) {
    if (!isSameObject(subject, pathSelector->asUnknown())) {
        UserOption::notify(subject, message);
        return;
    }
    // The location goes to the system first, because ContentLocationSaver::store reads it back
    // from there during the flush.
    GetSystem()->setLocation(pathSelector->getSelectedPath(), ISystem::kContentLocation);
    Settings::getUserSettings().flush();  // every saver stores, then the file is written
}

//------------------------------------------------------------------------------------------
// AutoSaveOption, UserInterfaceOption
//------------------------------------------------------------------------------------------

AutoSaveOption::AutoSaveOption() : UserOption(String::fromASCII("AutoSaveOption"), locationsTitle()) {
    formName = "Quorix/AutoSaveOption";
    addElement(new ConfigurationElement(kAutoSaver, "enabled", newToggle()));
    // Starts at the minimum, which is also the default, so the parameter holds a value inside its
    // range from the beginning.
    auto* period = new IntParam(kMinPeriod, kMaxPeriod);
    period->setValue(Variant(int64(kMinPeriod)), false);
    period->setDefault(Variant(int64(kMinPeriod)));
    auto formatter = adopt<IFormatter>(new PeriodFormatter);
    period->setFormatter(formatter.get());
    addElement(new ConfigurationElement(kAutoSaver, "period", period->asParameter()));
}

UserInterfaceOption::UserInterfaceOption() : UserOption(String::fromASCII("UserInterfaceOption"), translated("General")) {
    formName = "Quorix/UserInterfaceOption";
    auto* knob = new ListParam;
    for (const char* mode : kKnobModes)
        knob->appendString(translated(mode, "KnobMode"), -1);
    addElement(new FrameworkOptionElement(kKnob, kMode, knob->asParameter()));
    auto* slider = new ListParam;
    // Entries are appended in array order, which makes the list index equal to the stored mode.
    for (const char* mode : kSliderModes)
        slider->appendString(translated(mode, "SliderMode"), -1);
    addElement(new FrameworkOptionElement(kSlider, kMode, slider->asParameter()));
}

//------------------------------------------------------------------------------------------
// DpiAwarenessOption
//------------------------------------------------------------------------------------------

DpiAwarenessOption::DpiAwarenessOption() : UserOption(String(), translated("General")) {
    formName = "Quorix/DpiAwarenessOption";
    AutoPtr<IDpiService> service = createDpiService();
    IParameter* enabled = parameters.addParam("dpiAwarenessEnabled", kEnabledTag);
    // Without a service the switch shows 0, that is off.
    enabled->setValue(Variant(int64(service && service->isDpiAwarenessEnabled() ? 1 : 0)), false);
    parameters.addString("scaling", kScalingTag);
    // Shows "100%" until a dpiChanged message brings another factor.
    setScaling(1.f);
}

void DpiAwarenessOption::setScaling(float scale) {
    const float percent = scale * 100.f;
    // A factor of 1.25 gives 125 and the text "125%". Infinity and NaN have no rounded value, so
    // they are shown as 100.
    const long rounded = std::isfinite(percent) ? std::lround(percent) : 100;
    String text;
    text.appendIntValue(int64(rounded)).appendASCII("%");
    if (IParameter* scaling = parameters.getParameterByTag(kScalingTag))
        scaling->fromString(text, false);
}

bool DpiAwarenessOption::paramChanged(IParameter* param) {
    if (!param || param->getTag() != kEnabledTag)
        return false;
    AutoPtr<IDpiService> service = createDpiService();
    // Still true, because the parameter belongs to this page even when there is no service to
    // receive it.
    if (!service)
        return true;
    // Read before the new setting is written. The comparison uses isDpiAware, not the
    // isDpiAwarenessEnabled value the constructor shows, so a restart is offered when the choice
    // differs from that state.
    const bool was = service->isDpiAware();
    Variant value;
    param->getValue(value);
    const bool now = value.asLargeInt() != 0;
    service->setDpiAwarenessEnabled(now);
    if (now != was) {
        String text = translated("High DPI Mode will be changed next time you start $APPNAME.");
        text.appendASCII("\n\n");
        if (now) {
            text.append(translated("Please note that third-party plug-ins will appear smaller if they do not support scaling."));
        } else {
            text.append(translated("Please note that the user interface of $APPNAME will appear blurry on high resolution screens."));
            text.appendASCII(" ").append(translated("Use this option only for downwards compatibility with older third-party plug-ins."));
        }
        requestRestart(text);
    }
    return true;
}

bool DpiAwarenessOption::getProperty(Variant& value, const CString& name) {
    if (name == CString("isDpiAware")) {
        AutoPtr<IDpiService> service = createDpiService();
        // Asked from the service on each query, not from the page's switch; without a service the
        // answer is 0.
        value = int64(service && service->isDpiAware() ? 1 : 0);
        return true;
    }
    return UserOption::getProperty(value, name);
}

bool DpiAwarenessOption::invokeMethod(Variant& result, const IMessage& message) {
    if (!isMessageID(message, "dpiChanged"))
        return UserOption::invokeMethod(result, message);
    // Stays 1 when the argument offers no scale information, so the display goes to "100%".
    float scale = 1.f;
    const Variant& source = message.getArg(0);
    if (auto object = queryInterfacePtr<IDpiScaleSource>(source.isObject() ? source.objectValue() : nullptr))
        if (IDpiScaleInfo* info = object->getScaleInfo())
            scale = info->getScaleFactor();
    setScaling(scale);
    return true;
}

//------------------------------------------------------------------------------------------
// GraphicsEngineOption
//------------------------------------------------------------------------------------------

GraphicsEngineOption::GraphicsEngineOption() : UserOption(String(), translated("General")) {
    formName = "Quorix/GraphicsEngineOption";
    AutoPtr<IGraphicsService> service = createGraphicsService();
    const bool supported = service && service->isHardwareAccelerationSupported();
    IParameter* enabled = parameters.addParam("hwAccelerationEnabled", kEnabledTag);
    // A missing service counts as on, while a service without hardware support shows off even if
    // its setting is on. The || binds tighter than the ?:, so the whole test chooses between 1 and
    // 0.
    enabled->setValue(Variant(int64(!service || (service->isHardwareAccelerationEnabled() && supported) ? 1 : 0)), false);
    // The switch can be used only where acceleration is supported; with no service it shows on but
    // is disabled.
    enabled->enable(supported);
}

bool GraphicsEngineOption::paramChanged(IParameter* param) {
    if (!param || param->getTag() != kEnabledTag)
        return false;
    AutoPtr<IGraphicsService> service = createGraphicsService();
    // Follows the constructor in taking a missing service as on, and is read before the setter
    // below changes the answer.
    const bool was = !service || service->isHardwareAccelerationEnabled();
    Variant value;
    param->getValue(value);
    const bool now = value.asLargeInt() != 0;
    if (service)
        service->setHardwareAccelerationEnabled(now);
    if (now != was) {
        String text = translated("Graphics settings will be applied next time you start $APPNAME.");
        // Only turning acceleration off carries the warning; turning it on needs just the restart
        // notice.
        if (!now) {
            text.appendASCII("\n\n");
            text.append(translated("Turning off hardware acceleration will slow down the user interface of $APPNAME and is not recommended for regular use."));
            text.appendASCII(" ").append(translated("Use this option only for downwards compatibility with older third-party plug-ins."));
        }
        requestRestart(text);
    }
    return true;
}

//------------------------------------------------------------------------------------------
// Settings
//------------------------------------------------------------------------------------------

namespace {
const char* const kContentSection = "Content";
const char* const kLocationKey = "location";
}  // namespace

void ContentLocationSaver::restore(Settings& settings) {
    Attributes* section = settings.getAttributes(String::fromASCII(kContentSection));
    AutoPtr<IUrl> stored = queryInterfacePtr<IUrl>(section ? section->getObject(kLocationKey) : nullptr);
    // A stored location is taken only if it is a folder that still exists. Otherwise, for instance
    // after a drive was removed, the system keeps the location it has.
    if (stored && stored->getType() == IUrl::kFolder && GetFileSystem()->fileExists(*stored))
        GetSystem()->setLocation(*stored, ISystem::kContentLocation);
}

void ContentLocationSaver::store(Settings& settings) {
    Url content;
    // When the location is unknown nothing is written, so a value stored earlier stays.
    if (!GetSystem()->getLocation(content, ISystem::kContentLocation))
        return;
    Attributes* section = settings.getAttributes(String::fromASCII(kContentSection));
    auto location = adopt(new Url(content));
    if (section && location)
        section->setObject(kLocationKey, location.get(), Attributes::kShare);
}

tresult ContentLocationSaver::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISettingsSaver)
    return Object::queryInterface(iid, object);
}

namespace {

// A mode of the framework configuration kept across runs: a stored value beyond the mode list
// is taken as the list bounds it, so that the mode in effect is the one the options show.
class ModeSaver : public ConfigurationSaver {
public:
    // Keeps the section pointer and not a copy of the text, so callers must pass a string that
    // lives as long as the saver, as the constants above do.
    ModeSaver(const char* section, IConfiguration* configuration, int64 count)
        : ConfigurationSaver(section, kMode, configuration), section(section), configuration(configuration), count(count) {}

    void restore(Settings& settings) override {
        // The base class puts the stored value into the configuration; only after that is there
        // something for boundMode to correct.
        ConfigurationSaver::restore(settings);
        boundMode(configuration, section, count);
    }

private:
    const char* section;
    IConfiguration* configuration;
    int64 count;
};

}  // namespace

// Pulls a mode into the range 0 to count - 1. With two slider modes a value of 5 becomes 1 and -3
// becomes 0; with the single knob mode the result is 0 for any value. Nothing happens without a
// configuration, for a count below 1, or when no value is found.
void boundMode(IConfiguration* configuration, const char* section, int64 count) {
    Variant value;
    if (!configuration || count <= 0 || !configuration->getValue(value, section, kMode))
        return;
    const int64 mode = value.asLargeInt();
    const int64 bounded = std::clamp<int64>(mode, 0, count - 1);
    // Written only when the value differs, so a valid mode causes no change in the configuration.
    if (bounded != mode)
        configuration->setValue(section, kMode, Variant(bounded));
}

// Replaces whatever mode is set at that moment, so calling it after the settings are restored
// would override the user's choice.
void setDefaultSliderMode() {
    GetFrameworkConfiguration()->setValue(kSlider, kMode, Variant(int64(kSliderModeJump)));
}

bool registerFrameworkSettings() {
    Settings& settings = Settings::getUserSettings();
    settings.addSaver((new ContentLocationSaver)->asSettingsSaver());
    IConfiguration* framework = GetFrameworkConfiguration();
    // These are the same two names that AutoSaveOption binds to its elements; a new element there
    // needs its name here to be kept.
    for (const char* name : {"enabled", "period"})
        settings.addSaver((new ConfigurationSaver(kAutoSaver, name, nullptr))->asSettingsSaver());
    // The array sizes serve as the limits, so a mode added to a list is accepted on restore
    // without a change here.
    settings.addSaver((new ModeSaver(kKnob, framework, int64(std::size(kKnobModes))))->asSettingsSaver());
    settings.addSaver((new ModeSaver(kSlider, framework, int64(std::size(kSliderModes))))->asSettingsSaver());
    return true;
}

namespace {
Initializer mainOptionInit(registerFrameworkSettings, "MainOption", 100);
}

// Pages are added in the order of the names. A name without a class record is passed over, so a
// misspelt one shows up only as a missing page.
void addFrameworkPages() {
    UserOptionList& list = UserOptionManager::instance().getMainList();
    for (const char* name :
         {"ContentLocationOption", "AutoSaveOption", "UserInterfaceOption", "DpiAwarenessOption", "GraphicsEngineOption"})
        if (MetaClass* record = ClassRegistry::instance().findClass(name)) {
            // The creation reference is given up at the end of each pass; share adds the one the
            // list keeps, so the page lives on.
            AutoPtr<Object> made = adopt(record->createObject());
            if (auto* page = dynamic_cast<UserOption*>(made.get()))
                list.addChild(share(page));  // the list's reference
        }
}

}  // namespace Tessaly
