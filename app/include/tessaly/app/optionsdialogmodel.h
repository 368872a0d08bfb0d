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

// What a row shows for the parameter at path of page: the title that the page's form in the
// skin gives the element named by the whole path, else (a configuration value "section.key")
// by its key; else the parameter's title where its component gives one (a model parameter's
// display name) or its name; a child component's part of the path is its title where it has
// one. Every title is translated in the scope "UserOption".
std::string optionRowTitle(Component& page, const OptionParameter& parameter);

// The tab of a page: the translated title of its form in the skin (see optionFormHeading), so
// that pages of one category each have their own; else its title's second line, else the first.
std::string optionTabTitle(UserOption& page);

}  // namespace Tessaly
