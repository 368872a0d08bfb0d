// MorvaneApp: the application object of Tessaly Remote, and the program's global set-up that
// creates it.
#pragma once

#include "tessaly/app/application.h"
#include "tessaly/options/luminancemodes.h"

namespace Tessaly {

class MorvaneApp : public Application {
public:
    DECLARE_CLASS(MorvaneApp, Application)

    MorvaneApp();
    MorvaneApp(const MorvaneApp& other) : Application(other) {}
    ~MorvaneApp() override;

    // "Tessaly Remote <version> Linux x64 (Built on <date>)": the platform it runs on and the
    // date it was built.
    static String makeVersionLine(const String& version, const char* buildDate);

    // The global set-up of the program entry: creates the one application object (kept by the
    // runtime environment "root").
    static void globalSetup();

    bool startup() override;
    bool shutdown() override;

    // The luminance modes while the application runs (between start-up and shut-down).
    LuminanceModes* getLuminanceModes() const { return luminanceModes.get(); }

    // IParamObserver: the luminance choice.
    bool paramChanged(IParameter* param) override;

private:
    AutoPtr<LuminanceModes> luminanceModes;
};

}  // namespace Tessaly
