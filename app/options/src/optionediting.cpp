// Editing the option pages as the options dialog does.
#include "tessaly/options/optionediting.h"
#include "tessaly/options/pathselector.h"
#include "quorix/params/listparam.h"
#include "quorix/params/switchtext.h"
#include "quorix/storage/settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Tessaly {

namespace {

// Reads and changes option pages through their parameters, either by text in a single call or step
// by step in a session that acts like the dialog. collectInto flattens a page's component tree
// into a list of paths, kinds and owners, which the finding and setting functions work on. change
// runs a whole edit by itself: open, set, apply if needed, close, save. OptionDialogSession keeps
// pages open between calls until close, after which further edits are ignored. Text edits report
// failure as an OptionEditError with a code and a message.
bool isWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool hasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

OptionEditError editError(OptionEditError::Code code, std::string message) {
    OptionEditError error;
    error.code = code;
    error.message = std::move(message);
    return error;
}

// Walks the tree depth first, a component's own parameters before those of its children. Each
// level adds the child's name and a slash, so "size" in a child named "Fonts" gets the path
// "Fonts/size", while parameters of the page itself have no prefix.
void collectInto(Component& component, const std::string& prefix, std::vector<OptionParameter>& out) {
    for (int32 i = 0; i < component.countParameters(); i++)
        if (IParameter* parameter = component.getParameterAt(i)) {
            OptionParameter found;
            found.path = prefix + MutableCString(parameter->getName()).text();
            found.parameter = parameter;
            found.owner = &component;
            // A snapshot: if the parameter is enabled or disabled later, the list has to be
            // collected again for this to be right.
            found.fixed = parameter->isFlag(ParamFlags::kReadOnly) || !parameter->isEnabled();
            auto* selector = dynamic_cast<PathSelector*>(&component);
            // The path selector's two parameters are recognised by tag before the type is looked
            // at, since their kind depends on the role they play there and not on how they store
            // their value.
            if (selector && parameter->getTag() == PathSelector::kSelectPathTag)
                found.kind = OptionKind::kChooseFolder;
            else if (selector && parameter->getTag() == PathSelector::kPathStringTag)
                found.kind = OptionKind::kText;
            else if (nativeCast<ListParam>(parameter) || parameter->getType() == ParamType::kList)
                found.kind = OptionKind::kChoice;
            else if (parameter->getType() == ParamType::kToggle)
                found.kind = OptionKind::kToggle;
            else if (parameter->getType() == ParamType::kInteger || parameter->getType() == ParamType::kFloat)
                found.kind = OptionKind::kRange;
            else
                found.kind = OptionKind::kText;
            out.push_back(std::move(found));
        }
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = nativeCast<Component>(component.getChildAt(i)))
            collectInto(*child, prefix + OptionEditing::utf8(child->getName()) + "/", out);
}

// A folder handed to a path selector as a dropped one.
OptionEditError dropFolder(PathSelector& selector, const OptionParameter& target, const std::string& value) {
    // With an error_code, is_directory reports a failed lookup as false instead of throwing, so an
    // unreadable path is refused like a missing one.
    std::error_code failure;
    if (value.empty() || value[0] != '/' || !std::filesystem::is_directory(value, failure))
        return editError(OptionEditError::kBadValue,
                         value + " is no folder (an absolute path of a folder that exists)");
    auto dropped = adopt(new UnknownList);
    auto folder = adopt(new Url);
    folder->fromPosixPath(value.c_str(), IUrl::kFolder);
    dropped->add(folder->asUnknown(), true);
    // A valid folder can still be turned down by the selector, which is reported apart from a bad
    // value.
    if (!selector.insertData(dropped->asUnknownList()))
        return editError(OptionEditError::kNotTaken, target.path + " takes no folder now");
    return OptionEditError();
}

}  // namespace

//------------------------------------------------------------------------------------------
// OptionEditing
//------------------------------------------------------------------------------------------

std::string OptionEditing::utf8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

std::vector<UserOption*> OptionEditing::listPages() {
    std::vector<UserOption*> pages;
    if (!UserOptionManager::exists())
        return pages;
    UserOptionList& list = UserOptionManager::instance().getMainList();
    // Options that are no UserOption stay in the result as null, so that a position plus one
    // remains the page number. Callers have to test each entry.
    for (int32 i = 0; i < list.countOptions(); i++)
        pages.push_back(nativeCast<UserOption>(list.getOption(i)));
    return pages;
}

// Accepts a page number counted from 1 or an exact page name. Digits are tried as a number only,
// never as a name. `number` is written only when a page is found, and `error` may be null.
UserOption* OptionEditing::findPage(const std::string& wanted, int32& number, OptionEditError* error) {
    const std::vector<UserOption*> pages = listPages();
    if (std::none_of(pages.begin(), pages.end(), [](UserOption* page) { return page != nullptr; })) {
        if (error)
            *error = editError(OptionEditError::kNoPages, "no option pages");
        return nullptr;
    }
    if (isWholeNumber(wanted)) {
        // isWholeNumber lets through at most six digits, so the largest value is 999999 and stoi
        // cannot overflow.
        const int32 at = std::stoi(wanted);
        if (at >= 1 && at <= int32(pages.size()) && pages[size_t(at - 1)]) {
            number = at;
            return pages[size_t(at - 1)];
        }
    } else {
        for (size_t i = 0; i < pages.size(); i++)
            if (pages[i] && utf8(pages[i]->getName()) == wanted) {
                number = int32(i + 1);
                return pages[i];
            }
    }
    if (error)
        *error = editError(OptionEditError::kNoPage, "no option page " + wanted);
    return nullptr;
}

std::string OptionEditing::pageHeading(int32 number, UserOption& page) {
    std::string title = utf8(page.getTitle());
    // A title "General\nLanguage" becomes "General / Language". The inserted text contains no line
    // break, so searching on from the same position comes to an end.
    for (size_t at = title.find('\n'); at != std::string::npos; at = title.find('\n', at))
        title.replace(at, 1, " / ");
    const std::string name = utf8(page.getName());
    return "page " + std::to_string(number) + ": " + (name.empty() ? std::string() : name + " ") + "(" + title + ")";
}

// Shows the second line of the title: "General\nLanguage" gives "Language", and further lines are
// cut off. A title of one line is shown whole; an empty second line falls back to the first, and
// an empty title to the page's name.
std::string OptionEditing::tabTitle(UserOption& page) {
    const std::string title = utf8(page.getTitle());
    const size_t end = title.find('\n');
    std::string shown = end == std::string::npos ? title : title.substr(end + 1);
    if (const size_t next = shown.find('\n'); next != std::string::npos)
        shown.erase(next);
    if (shown.empty())
        shown = title.substr(0, end);
    return shown.empty() ? utf8(page.getName()) : shown;
}

std::vector<OptionParameter> OptionEditing::collectParameters(Component& page) {
    std::vector<OptionParameter> out;
    collectInto(page, std::string(), out);
    return out;
}

// If two parameters share a path, the first one collected is returned. Not found is an entry whose
// parameter is null, which callers must test before use.
OptionParameter OptionEditing::findParameter(Component& page, const std::string& path) {
    for (OptionParameter& parameter : collectParameters(page))
        if (parameter.path == path)
            return parameter;
    return OptionParameter();
}

std::string OptionEditing::valueText(IParameter& parameter) {
    String text;
    parameter.toString(text);
    return utf8(text);
}

// A parameter that is no list gives an empty result. Positions in the result are list indices,
// which setFromText depends on when it searches by text.
std::vector<std::string> OptionEditing::choices(IParameter& parameter) {
    std::vector<std::string> out;
    // Each entry as the list shows it when chosen: an object entry (a language, a scheme) by
    // its text, not as an object value.
    if (auto* list = nativeCast<ListParam>(&parameter))
        for (int32 i = 0; i < list->countEntries(); i++) {
            String entryText;
            list->printValue(entryText, Variant(int64(i)));
            out.push_back(utf8(entryText));
        }
    return out;
}

int32 OptionEditing::choiceIndex(IParameter& parameter) {
    Variant value;
    parameter.getValue(value);
    return int32(value.asLargeInt());
}

// A disabled list with two entries reads, for example, "Dark [Dark, Light] (fixed)".
std::string OptionEditing::shownValue(IParameter& parameter) {
    std::string shown = valueText(parameter);
    if (nativeCast<ListParam>(&parameter)) {
        std::string list;
        for (const std::string& entry : choices(parameter))
            list += (list.empty() ? "" : ", ") + entry;
        shown += " [" + list + "]";
    }
    if (!parameter.isEnabled())
        shown += " (fixed)";
    return shown;
}

// Sets one parameter without opening, applying or saving the page; change adds those steps. The
// order of the cases matters: the selector's path goes in as a dropped folder, lists and toggles
// have their own readings, and what is left goes through the parameter's own text conversion.
OptionEditError OptionEditing::setFromText(const OptionParameter& target, const std::string& value) {
    if (!target.parameter)
        return editError(OptionEditError::kNoParameter, "no parameter " + target.path);
    IParameter& parameter = *target.parameter;
    if (target.fixed)
        return editError(OptionEditError::kFixed, target.path + " cannot be changed");
    auto* selector = dynamic_cast<PathSelector*>(target.owner);
    if (selector && parameter.getTag() == PathSelector::kPathStringTag)
        return dropFolder(*selector, target, value);
    if (auto* list = nativeCast<ListParam>(&parameter)) {
        // A whole number is an index counted from zero, unlike a page number, so "1" is the second
        // choice. Other text must equal an entry exactly as choices prints it.
        int32 index = isWholeNumber(value) ? std::stoi(value) : -1;
        if (index < 0) {
            const std::vector<std::string> entries = choices(parameter);
            const auto found = std::find(entries.begin(), entries.end(), value);
            if (found != entries.end())
                index = int32(found - entries.begin());
        }
        if (index < 0 || index >= list->countEntries())
            return editError(OptionEditError::kBadValue,
                             "no choice " + value + " for " + target.path + " (" + shownValue(parameter) + ")");
        // Announced, as are the other changes made here, so that the page reacts as it would to a
        // user's edit.
        list->setValue(Variant(int64(index)), true);
        return OptionEditError();
    }
    if (parameter.getType() == ParamType::kToggle) {
        const SwitchText typed = readSwitchText(value);
        if (!typed.read)
            return editError(OptionEditError::kBadValue, switchTextRefusal(value) + " for " + target.path);
        parameter.setValue(Variant(int64(typed.on ? 1 : 0)), true);
        return OptionEditError();
    }
    // Except for string parameters, a value without a single digit is refused here. Text such as
    // "50 %" passes on to fromString, which has the last word and supplies the message.
    if (parameter.getType() != ParamType::kString && !hasDigit(value))
        return editError(OptionEditError::kBadValue, target.path + " takes a number");
    if (ParamTextResult read = parameter.fromString(String::fromUTF8(value.c_str()), true); !read)
        return editError(OptionEditError::kBadValue, utf8(read.getMessage()));
    return OptionEditError();
}

OptionEditError OptionEditing::change(UserOption& page, const std::string& path, const std::string& value) {
    const OptionParameter target = findParameter(page, path);
    if (!target.parameter)
        return editError(OptionEditError::kNoParameter, "no parameter " + path);
    // Both refusals come before opened(), so a page is not opened and closed for an edit that
    // cannot take place.
    if (target.fixed)
        return editError(OptionEditError::kFixed, path + " cannot be changed");
    // A reference of its own keeps the page alive through closed(), even if the change takes the
    // page out of the manager's list.
    AutoPtr<UserOption> keep = share(&page);
    page.opened();
    const OptionEditError error = setFromText(target, value);
    // These steps run after a refused value too, so that each opened() is matched by a closed().
    // Only the saving depends on success.
    if (page.needsApply())
        page.apply();
    page.closed();
    if (!error.failed())
        saveSettings();
    return error;
}

void OptionEditing::saveSettings() {
    Settings::signalAutoSave();
}

//------------------------------------------------------------------------------------------
// OptionDialogSession
//------------------------------------------------------------------------------------------

OptionDialogSession::OptionDialogSession() {
    for (UserOption* page : OptionEditing::listPages())
        if (page)
            pages.push_back(share(page));
    // The flags run parallel to pages, by index. Null pages were left out above, so an index in
    // the session can differ from a page number in findPage.
    opened.assign(pages.size(), false);
    if (pages.empty())
        return;
    // The page shown last, else the first.
    int32 start = 0;
    const String& last = UserOptionManager::instance().getMainList().getLastSelected();
    // An empty stored name matches no page, which leaves the start at 0 even if some page has no
    // name.
    for (size_t i = 0; i < pages.size(); i++)
        if (!last.isEmpty() && pages[i]->getName() == last)
            start = int32(i);
    select(start);
}

OptionDialogSession::~OptionDialogSession() {
    // Does nothing after an explicit close, so the pages are told only once.
    close();
}

UserOption* OptionDialogSession::getPage(int32 index) const {
    return index >= 0 && index < countPages() ? pages[size_t(index)].get() : nullptr;
}

void OptionDialogSession::select(int32 index) {
    if (!open || index < 0 || index >= countPages())
        return;
    selected = index;
    UserOption& page = *pages[size_t(index)];
    // A page is opened once in a session, on its first selection. Coming back to it only collects
    // its parameters anew.
    if (!opened[size_t(index)]) {
        opened[size_t(index)] = true;
        page.opened();
    }
    // Collected after opened(), so that changes the page makes to its parameters there are
    // included. Entries of the page selected before are replaced.
    parameters = OptionEditing::collectParameters(page);
    if (UserOptionManager::exists())
        UserOptionManager::instance().getMainList().setLastSelected(page.getName());
}

void OptionDialogSession::setToggle(const OptionParameter& target, bool on) {
    if (open && target.parameter && !target.fixed && target.kind == OptionKind::kToggle)
        target.parameter->setValue(Variant(int64(on ? 1 : 0)), true);
}

void OptionDialogSession::stepChoice(const OptionParameter& target, int32 step) {
    auto* list = target.parameter ? nativeCast<ListParam>(target.parameter) : nullptr;
    if (!open || !list || target.fixed || list->countEntries() < 1)
        return;
    const int32 count = list->countEntries();
    // Steps past either end wrap around. The remainder of a negative number is negative or zero in
    // C++, hence the added count: with 3 entries, index 0 and step -1, -1 % 3 is -1, plus 3 is 2,
    // the last entry.
    const int32 index = ((OptionEditing::choiceIndex(*list) + step) % count + count) % count;
    list->setValue(Variant(int64(index)), true);
}

void OptionDialogSession::stepRange(const OptionParameter& target, int32 step) {
    if (!open || !target.parameter || target.fixed || target.kind != OptionKind::kRange)
        return;
    // Fifty steps across the range at most; a whole number never less than one.
    IParameter& parameter = *target.parameter;
    // A precision of 10 gives steps of 0.1, and 1000 is held to 50 steps of 0.02. The lower bound
    // of 1 also rules out a division by zero. Unlike a choice, a range stops at its ends: 0.95
    // plus 0.1 becomes 1.
    const int32 steps = std::clamp(parameter.getPrecision(), 1, 50);
    parameter.setNormalized(std::clamp(parameter.getNormalized() + float(step) / float(steps), 0.f, 1.f), true);
}

void OptionDialogSession::chooseFolder(const OptionParameter& target) {
    if (!open || !target.parameter || target.fixed || target.kind != OptionKind::kChooseFolder)
        return;
    // The selector opens the folder dialog on the change; the value goes back unannounced.
    target.parameter->setValue(Variant(int64(1)), true);
    target.parameter->setValue(Variant(int64(0)), false);
}

bool OptionDialogSession::canApply() const {
    // Only opened pages are asked, as the others cannot have been edited in this session. Once
    // closed, the loop does not run and the answer is false.
    for (size_t i = 0; open && i < pages.size(); i++)
        if (opened[i] && pages[i]->needsApply())
            return true;
    return false;
}

void OptionDialogSession::apply() {
    for (size_t i = 0; open && i < pages.size(); i++)
        if (opened[i] && pages[i]->needsApply())
            pages[i]->apply();
}

void OptionDialogSession::close() {
    if (!open)
        return;
    // Cleared before the pages are told, so that an edit or a second close reaching the session
    // from closed() is ignored.
    open = false;
    // Closing does not apply: a page that still needs it keeps its changes pending unless apply
    // was called before.
    for (size_t i = 0; i < pages.size(); i++)
        if (opened[i])
            pages[i]->closed();
    parameters.clear();
    // Saving comes after all closed() calls, so that settings a page writes there are included.
    OptionEditing::saveSettings();
}

}  // namespace Tessaly
