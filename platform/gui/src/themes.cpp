// The theme manager: themes are records of where they came from.
#include "quorix/gui/gui.h"
#include "quorix/system/service.h"

#include <new>
#include <string>

namespace Quorix::Gui {
namespace {

class Theme : public Unknown, public ITheme {
public:
    Theme(const String& location, const char* applicationId)
        : location(location), applicationId(applicationId ? applicationId : "") {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void getLocation(String& url) override { url = location; }
    const char* getApplicationId() override { return applicationId.c_str(); }
    IView* createView(const CString&, IUnknown*) override { return nullptr; }
    IImage* getImage(const CString&) override { return nullptr; }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }

private:
    String location;
    std::string applicationId;
};

tresult Theme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    return Unknown::queryInterface(iid, object);
}

bool isText(const String& text, const char* ascii) {
    const uchar* units = text.text();
    if (!units)
        return ascii[0] == 0;
    int32 i = 0;
    for (; ascii[i] != 0; i++)
        if (units[i] != uchar(ascii[i]))
            return false;
    return units[i] == 0;
}

class ThemeManager : public System::StaticService<IThemeManager> {
public:
    const FileType& getThemeFileType() override {
        static const FileType type("Theme", "theme", "application/x-quorix-theme");
        return type;
    }

    tresult loadTheme(ITheme*& theme, const IUrl& location, const char* applicationId, ITranslationTable*,
                      ModuleRef) override {
        theme = nullptr;
        const bool builtIn =
            isText(location.getProtocol(), "resource") && isText(location.getPath(), "default.theme");
        if (!builtIn && !(location.isNativePath() && GetFileSystem()->fileExists(location)))
            return kResultFailed;
        String text;
        location.getUrl(text, false);
        theme = new (std::nothrow) Theme(text, applicationId);
        return theme ? kResultOk : kOutOfMemory;
    }
};

}  // namespace
}  // namespace Quorix::Gui

Quorix::IThemeManager* GetThemeManager() {
    static Quorix::Gui::ThemeManager* manager = new Quorix::Gui::ThemeManager;
    return manager;
}
