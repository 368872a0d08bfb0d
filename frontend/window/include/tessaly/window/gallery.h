// The pages of the window rendered to PNG files through the cairo port, with no display: for
// looking at them, and for the tests that hold them against their golden images.
//
//   "start": the start page with a fixed host list (three hosts in their three states) and an
//            error line.
//   "host":  the first channel page of the built-in demo host, as its tree stands when it is
//            made: not playing, the meters at rest.
//   "keyboard": the keyboard page of a DAW client that no host answered yet, middle C held.
//   "commands": the command bar sheet of such a client over its host page: its built-in bar.
//   "lyrics": the lyrics page of the demo song with its sixth line being sung.
//   "options":  the options dialog over the start page on a fixed run (makeGalleryOptions),
//               its first page shown.
//   "alert":    the host page with the host's dialog as an alert over it.
//   "progress": the host page while the host works on something that takes time, its
//               progress dialog over it.
//   "show":  the show page over the demo host's page, with a fixed show (makeGalleryShowPage).
//
//     Error error;
//     if (!renderGalleryPage({"start", 1024, 640, 1, true}, "start.png", &error)) ...
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "quorix/error.h"
#include "quorix/gui/cairoport.h"
#include "tessaly/window/optionsmodel.h"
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
// The demo host's page as a DAW client shows it while the demo plays: what the demo's tree
// alone does not give (its time signature's denominator, the position, the markers, the
// mixer's views, view modes and inspector on channel 2) filled in where the page has none.
void fillGalleryHostPage(HostPageModel& page);
// A run of the options dialog on fixed pages, one row of every kind, that changes only itself;
// its text rows take only a text that starts with "/".
std::unique_ptr<OptionsDialogModel> makeGalleryOptions();
// The host's dialog the gallery's "alert" page shows.
HostDialog makeGalleryDialog();
// The show page the gallery shows.
ShowPageData makeGalleryShowPage();
// The page staged on a window content of the options' size and scheme, as drawGalleryPage draws
// it, handed to inspect before what it opened is taken down; false with the reason for an
// unknown page. The pages come from the window's page registry (makeWindowPages).
bool stageGalleryPage(const GalleryOptions& options, const std::function<void(PageContent& content)>& inspect,
                      Error* error);
// The page drawn into a new port; null with the reason for an unknown page or a size the port
// does not take. The "host" page needs the framework started (runInitializers).
AutoPtr<IImagePort> drawGalleryPage(const GalleryOptions& options, Error* error);
// The page written to path as PNG; false with the reason.
bool renderGalleryPage(const GalleryOptions& options, const std::string& path, Error* error);

}  // namespace Quorix
