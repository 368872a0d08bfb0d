// The pages of the window rendered to PNG files through the cairo port, with no display: for
// looking at them, and for the tests that hold them against their golden images.
//
//   "start": the start page with a fixed host list (three hosts in their three states) and an
//            error line.
//   "host":  the first channel page of the built-in demo host, as its tree stands when it is
//            made: not playing, the meters at rest.
//   "show":  the show page over the demo host's page, with a fixed show (makeGalleryShowPage).
//
//     Error error;
//     if (!renderGalleryPage({"start", 1024, 640, 1, true}, "start.png", &error)) ...
#pragma once

#include <string>

#include "quorix/error.h"
#include "quorix/gui/cairoport.h"
#include "tessaly/window/pageviews.h"

namespace Quorix {

struct GalleryOptions {
    std::string page = "start";
    int32 width = 1024;
    int32 height = 640;
    float scale = 1;
    bool dark = true;
};

// The start page the gallery shows.
StartPageModel makeGalleryStartPage();
// The show page the gallery shows.
ShowPageData makeGalleryShowPage();
// The page drawn into a new port; null with the reason for an unknown page or a size the port
// does not take. The "host" page needs the framework started (runInitializers).
AutoPtr<IImagePort> drawGalleryPage(const GalleryOptions& options, Error* error);
// The page written to path as PNG; false with the reason.
bool renderGalleryPage(const GalleryOptions& options, const std::string& path, Error* error);

}  // namespace Quorix
