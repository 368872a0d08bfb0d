// The colour schemes, in memory (GUI thread only, as every user of them).
#include "quorix/gui/colorschemes.h"
#include "quorix/system/service.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace Quorix::Gui {
namespace {

constexpr int kLevelCount = int(std::size(kColorSchemeLevels));

// The result doubles as the slot in ColorScheme::levels. Null and unknown names give -1, which
// callers must test before indexing; the comparison is case-sensitive.
int levelIndex(const CString& level) {
    const char* text = level.text();
    if (!text)
        return -1;
    for (int i = 0; i < kLevelCount; i++)
        if (std::strcmp(text, kColorSchemeLevels[i]) == 0)
            return i;
    return -1;
}

// A named set of levels and colours. Both setters compare with what is stored first, so observers
// are signalled for real changes and not for repeated values.
class ColorScheme : public Unknown, public IColorScheme, public System::HandledSubject {
public:
    explicit ColorScheme(const CString& name) : name(name) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    CString getName() override { return name; }

    float getLevel(const CString& level) override {
        const int index = levelIndex(level);
        return index < 0 ? 0.f : levels[index];
    }

    void setLevel(const CString& level, float value, int32) override {
        const int index = levelIndex(level);
        // NaN has to be stopped here: it would pass the clamp below, and as it never equals
        // itself, each further set would signal again.
        if (index < 0 || std::isnan(value))
            return;
        // Clamped before the comparison, so setting 1.7 stores 1 and setting 1.7 again signals
        // nothing.
        value = value < 0.f ? 0.f : value > 1.f ? 1.f : value;
        if (levels[index] == value)
            return;
        // Stored before the signal, so an observer that reads the scheme in response finds the new
        // value.
        levels[index] = value;
        signal(System::changedMessage());
    }

    Color getColor(const CString& colorName, const Color& defaultColor) override {
        const char* text = colorName.text();
        // A null name must not reach find(), which would build a std::string from it.
        auto found = text ? colors.find(text) : colors.end();
        return found != colors.end() ? found->second : defaultColor;
    }

    void setColor(const CString& colorName, const Color& color) override {
        const char* text = colorName.text();
        if (!text || !*text)
            return;
        auto found = colors.find(text);
        if (found != colors.end() && found->second == color)
            return;
        colors[text] = color;
        signal(System::changedMessage());
    }

private:
    MutableCString name;
    // Same order as kColorSchemeLevels. If that list grows, the added levels start at 0; if it
    // shrinks below six names, this no longer compiles.
    float levels[kLevelCount] = {0.f, 0.5f, 0.5f, 0.5f, 0.f, 0.f};
    std::map<std::string, Color> colors;
};

tresult ColorScheme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IColorScheme)
    QUORIX_QUERY_INTERFACE(iid, object, ISubject)
    return Unknown::queryInterface(iid, object);
}

// Refers to a colour by name instead of holding its value: each getColor() looks it up in the
// scheme again, so later changes show through. A name the scheme lacks reads as black.
class ColorSchemeColor : public Unknown, public IColorSchemeColor {
public:
    // The scheme must not be null, since getColor() uses it unchecked; CreateColorSchemeColor
    // turns null away.
    ColorSchemeColor(IColorScheme* scheme, const CString& name) : scheme(share(scheme)), name(name) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    IColorScheme* getScheme() override { return scheme.get(); }
    CString getName() override { return name; }
    Color getColor() override { return scheme->getColor(name, Color(0, 0, 0)); }

private:
    AutoPtr<IColorScheme> scheme;
    MutableCString name;
};

tresult ColorSchemeColor::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IColorSchemeColor)
    return Unknown::queryInterface(iid, object);
}

class ColorSchemes : public System::StaticService<IColorSchemes> {
public:
    // Searches by name and, if create is set, adds a missing scheme. The list keeps the reference,
    // so a caller that wants the scheme to outlive removeAll() must retain it.
    IColorScheme* getScheme(const CString& name, bool create) override {
        for (const auto& scheme : schemes)
            if (scheme->getName() == name)
                return scheme.get();
        if (!create)
            return nullptr;
        AutoPtr<IColorScheme> scheme = adopt<IColorScheme>(new (std::nothrow) ColorScheme(name));
        if (!scheme)
            return nullptr;
        schemes.push_back(std::move(scheme));
        return schemes.back().get();
    }

    void removeAll() {
        // Swapped out first, so the list is already empty while the schemes are released and a
        // call back into getScheme() does not meet a half-cleared vector.
        std::vector<AutoPtr<IColorScheme>> gone;
        gone.swap(schemes);
    }

private:
    std::vector<AutoPtr<IColorScheme>> schemes;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
ColorSchemes& colorSchemes() {
    static auto* instance = new ColorSchemes;  // lives as long as the process
    return *instance;
}

// Makes the service of kColorSchemesClass for the plug-in manager.
class ColorSchemesFactory : public System::StaticService<IObjectFactory> {
public:
    // Hands out the one shared service, not a new object per call, so plug-ins and
    // GetColorSchemes() see the same schemes.
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kColorSchemesClass)
            return kClassNotRegistered;
        return colorSchemes().queryInterface(iid, object);
    }
};

// Exists for its side effect: initialising it registers the factory.
[[maybe_unused]] const bool factoryRegistered = [] {
    static auto* factory = new ColorSchemesFactory;  // lives as long as the process
    GetPlugInManager()->registerFactory(factory);
    return true;
}();

}  // namespace
}  // namespace Quorix::Gui

Quorix::IColorSchemes* GetColorSchemes() {
    return &Quorix::Gui::colorSchemes();
}

void ResetColorSchemes() {
    Quorix::Gui::colorSchemes().removeAll();
}

// A null scheme or an empty name gives null, as does a failed allocation. Otherwise the caller
// owns the new object.
Quorix::IColorSchemeColor* CreateColorSchemeColor(Quorix::IColorScheme* scheme, const Quorix::CString& name) {
    if (!scheme || !name.text() || !*name.text())
        return nullptr;
    return new (std::nothrow) Quorix::Gui::ColorSchemeColor(scheme, name);
}
