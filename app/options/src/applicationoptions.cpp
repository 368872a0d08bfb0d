// The application's option pages.
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/localeoption.h"

namespace Tessaly {

bool addApplicationOptions(IColorSchemes* service, String& error) {
    AutoPtr<MainColorSchemeOption> colors = adopt(MainColorSchemeOption::create("Main", service, &error));
    if (!colors)
        return false;
    UserOptionList& list = UserOptionManager::instance().getMainList();
    list.addChild(colors.detach());
    auto language = adopt(new LocaleOption);
    language->addLanguagePacks();
    language->setRestartOnChange(true);
    list.addChild(language.detach());
    return true;
}

}  // namespace Tessaly
