// The application's option pages.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/localeoption.h"

namespace Tessaly {

MainColorSchemeOption* addApplicationOptions(IColorSchemes* service, String& error) {
    MainColorSchemeOption* colors = MainColorSchemeOption::create("Main", service, &error);
    if (!colors)
        return nullptr;
    UserOptionList& list = UserOptionManager::instance().getMainList();
    list.addChild(colors);  // the list takes the reference
    auto language = adopt(new LocaleOption);
    language->addLanguagePacks();
    language->setRestartOnChange(true);
    list.addChild(language.detach());
    return colors;
}

}  // namespace Tessaly
