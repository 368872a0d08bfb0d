// The window's options sheet on the program's option pages: a run of the sheet is a run of the
// options dialog (OptionDialogSession) on the main list's pages. main() hands the factory to the
// window front-end.
//
//     window->setOptionsDialog(&Tessaly::makeOptionsDialogModel);
#pragma once

#include <memory>
#include <string>

#include "tessaly/options/optionediting.h"
#include "tessaly/window/optionsmodel.h"

namespace Tessaly {

// A new run on the main list's pages; null (nothing opened) when the list has no page.
std::unique_ptr<Quorix::OptionsDialogModel> makeOptionsDialogModel();

// What a row shows for the parameter at path of page: for a parameter of the page itself, the
// title that the page's form in the skin gives the element of its name; else the parameter's title where its component
// gives one (a model parameter's display name) or a translation of its name in the scope
// "UserOption", else its name; a child component's part of the path is its title where it has
// one.
std::string optionRowTitle(Component& page, const OptionParameter& parameter);

}  // namespace Tessaly
