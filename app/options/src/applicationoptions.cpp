// The application's option pages.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/localeoption.h"

namespace Tessaly {

MainColorSchemeOption* addColorSchemePage(IColorSchemes* service, String& error) {
    MainColorSchemeOption* colors = MainColorSchemeOption::create("Main", service, &error);
    if (colors)
        UserOptionManager::instance().getMainList().addChild(colors);  // the list takes the reference
    return colors;
}

void addLocalePage() {
    auto language = adopt(new LocaleOption);
    language->addLanguagePacks();
    language->setRestartOnChange(true);
    UserOptionManager::instance().getMainList().addChild(language.detach());
}

MainColorSchemeOption* addApplicationOptions(IColorSchemes* service, String& error) {
    MainColorSchemeOption* colors = addColorSchemePage(service, error);
    if (colors)
        addLocalePage();
    return colors;
}

}  // namespace Tessaly
