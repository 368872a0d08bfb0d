// The application's option pages.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/commandoption.h"
#include "tessaly/options/localeoption.h"

namespace Tessaly {

// Builds the application's option pages and hands each one to the main list, in the order colour
// scheme, language, keyboard mapping. The colour scheme page goes first because it is the step
// that reports failure; the other pages are added only once it is in the list.
MainColorSchemeOption* addColorSchemePage(IColorSchemes* service, String& error) {
    MainColorSchemeOption* colors = MainColorSchemeOption::create("Main", service, &error);
    // The list takes the reference; a refused page is released.
    if (colors && !UserOptionManager::instance().getMainList().addChild(adopt(colors)))
        return nullptr;
    // The list holds the reference by now, so the caller gets a plain pointer that it must not
    // release.
    return colors;
}

void addLocalePage() {
    auto language = adopt(new LocaleOption);
    language->addLanguagePacks();
    language->setRestartOnChange(true);
    UserOptionManager::instance().getMainList().addChild(std::move(language));
}

void addCommandPages() {
    UserOptionManager::instance().getMainList().addChild(adopt(new CommandSchemeOption));
    UserOptionManager::instance().getMainList().addChild(adopt(new CommandEditorOption));
}

MainColorSchemeOption* addApplicationOptions(IColorSchemes* service, String& error) {
    MainColorSchemeOption* colors = addColorSchemePage(service, error);
    if (colors) {
        addLocalePage();
        addCommandPages();
    }
    return colors;
}

}  // namespace Tessaly
