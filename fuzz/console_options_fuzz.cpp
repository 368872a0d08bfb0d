// The console's "options": any typed line after the command word, against the program's option
// pages (colour scheme, language and the framework's), is answered without harm; every page
// ends the line closed, with nothing left unapplied, and the settings written stay readable.
//
// Input: lines, each one typed after "options ".
#include "fuzz_support.h"
#include "tessaly/app/optioncommands.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/frameworkoptions.h"
#include "tessaly/options/localeoption.h"
#include "tessaly/options/optionelements.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/configuration.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/settings.h"
#include "quorix/system/languages.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Quorix;
using namespace Tessaly;

namespace {

// The services of the pages as a new run finds them, and the pages of the program.
void startPages() {
    Registry::resetInstance();
    ResetColorSchemes();
    ResetFrameworkConfiguration();
    ResetLanguageManager();
    GetSystem()->setLocation(Url(), ISystem::kContentLocation);
    Settings::resetUserSettings();
    UserOptionList& list = UserOptionManager::instance().getMainList();
    list.addChild(adopt(MainColorSchemeOption::create("Main")));
    auto language = adopt(new LocaleOption);
    language->setRestartOnChange(true);  // asks the application, which is not there
    list.addChild(std::move(language));
    addFrameworkPages();
}

void endPages() {
    UserOptionManager::shutdown();
    ConfigurationComponent::releaseInstance();
    GetSignalHandler()->flush();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Settings and content in a folder of the run, never the user's.
    static std::string folder = [] {
        char pattern[] = "/tmp/tessaly-fuzz-options-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    ::setenv("TESSALY_APPS_DIR", (folder + "/apps").c_str(), 1);
    ::setenv("TESSALY_SETTINGS_DIR", (folder + "/settings").c_str(), 1);
    ::setenv("TESSALY_CONTENT_DIR", (folder + "/content").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    static FILE* replies = std::fopen("/dev/null", "w");
    startPages();
    {
        auto frontEnd = adopt(new ConsoleFrontEnd(replies, false));
        addOptionCommands(*frontEnd);
        const std::string input(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        while (start <= input.size()) {
            size_t end = input.find('\n', start);
            if (end == std::string::npos)
                end = input.size();
            frontEnd->interpretLine("options " + input.substr(start, end - start));
            start = end + 1;
        }
        UserOptionList& list = UserOptionManager::instance().getMainList();
        for (int32 i = 0; i < list.countOptions(); i++)
            if (IUserOption* page = list.getOption(i))
                FUZZ_CHECK(!page->needsApply(), "a page was left with unapplied changes");
    }
    endPages();
    const Url& file = Settings::getUserSettings().getLocation();
    if (!file.isEmpty() && GetFileSystem()->fileExists(file)) {
        auto back = adopt(new Settings(Settings::getUserSettings().getName()));
        Error error;
        FUZZ_CHECK(back->loadFrom(file, &error), "the settings written do not load again");
    }
    return 0;
}
