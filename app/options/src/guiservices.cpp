// The GUI library's services made through the plug-in manager.
#include "tessaly/options/guiservices.h"

namespace Tessaly {

// Each function asks createService for one GUI interface by its class identifier and passes the
// resulting pointer straight on, so the caller owns the service and also meets whatever
// createService returns on failure.
AutoPtr<IColorSchemes> createColorSchemes() {
    return createService<IColorSchemes>(kColorSchemesClass);
}

AutoPtr<IFolderSelector> createFolderSelector() {
    return createService<IFolderSelector>(kFolderSelectorClass);
}

AutoPtr<IFileSelector> createFileSelector() {
    return createService<IFileSelector>(kFileSelectorClass);
}

AutoPtr<IDpiService> createDpiService() {
    return createService<IDpiService>(kDpiServiceClass);
}

AutoPtr<IGraphicsService> createGraphicsService() {
    return createService<IGraphicsService>(kGraphicsServiceClass);
}

}  // namespace Tessaly
