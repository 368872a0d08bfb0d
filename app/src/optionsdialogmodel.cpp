// The window's options sheet on the option pages (see optionsdialogmodel.h).
#include "tessaly/app/optionsdialogmodel.h"

#include <algorithm>

#include "quorix/component/universalcomponent.h"
#include "quorix/object/localized.h"
#include "tessaly/options/useroption.h"
#include "tessaly/window/optionsdialog.h"

namespace Tessaly {

namespace {

using Quorix::OptionsDialogRow;
using Quorix::OptionsRowKind;
using Quorix::OptionsTextError;

// There is no default case, so a compiler can warn when a new OptionKind is left out here. kText
// leaves the switch by its break and shares the final return with values outside the enum.
OptionsRowKind rowKindOf(OptionKind kind) {
    switch (kind) {
    case OptionKind::kToggle:
        return OptionsRowKind::kToggle;
    case OptionKind::kChoice:
        return OptionsRowKind::kChoice;
    case OptionKind::kRange:
        return OptionsRowKind::kRange;
    case OptionKind::kChooseFolder:
        return OptionsRowKind::kChooseFolder;
    case OptionKind::kText:
        break;
    }
    return OptionsRowKind::kText;
}

// The sheet's codes are fewer than the editing codes: kNoPages, kNoPage and kNotTaken all end as
// kNotTaken. The message that setText passes along beside the code still tells them apart.
OptionsTextError::Code textErrorOf(OptionEditError::Code code) {
    switch (code) {
    case OptionEditError::kNone:
        return OptionsTextError::kNone;
    case OptionEditError::kNoParameter:
        return OptionsTextError::kNoRow;
    case OptionEditError::kFixed:
        return OptionsTextError::kFixed;
    case OptionEditError::kBadValue:
        return OptionsTextError::kBadValue;
    case OptionEditError::kNoPages:
    case OptionEditError::kNoPage:
    case OptionEditError::kNotTaken:
        break;
    }
    return OptionsTextError::kNotTaken;
}

OptionsTextError textError(OptionsTextError::Code code, std::string message) {
    OptionsTextError error;
    error.code = code;
    error.message = std::move(message);
    return error;
}

// The text in the scope of the option pages' texts, the text itself where it has no translation.
std::string optionText(const std::string& text) {
    // Empty text comes back empty without a lookup. optionRowTitle and optionTabTitle depend on
    // this, as they take an empty result to mean that the form has no title and go on to their
    // fallback.
    if (text.empty())
        return text;
    LocalizedString localized("UserOption", text.c_str());
    const std::string translated = OptionEditing::utf8(localized.getText());
    return translated.empty() ? text : translated;
}

// The parameter's own title: a model parameter's display name, else the translation of its name.
std::string parameterTitle(Component* owner, const std::string& name) {
    // Only a UniversalComponent can supply a display name. A null owner fails the cast as well, so
    // the translated parameter name is used for it.
    if (auto* universal = dynamic_cast<UniversalComponent*>(owner)) {
        const std::string title = OptionEditing::utf8(universal->getParamTitle(CString(name.c_str())));
        if (!title.empty())
            return optionText(title);
    }
    return optionText(name);
}

// The title the page's form gives the element named by the path, else by the key of a
// configuration value's name ("Application.AutoSaver.enabled": "enabled").
std::string formRowTitle(Component& page, const std::string& path) {
    // A page that is no UserOption has no form to ask. The empty result makes optionRowTitle build
    // the title from the path instead.
    auto* option = dynamic_cast<UserOption*>(&page);
    if (!option)
        return {};
    const char* form = option->getFormName().text();
    std::string title = Quorix::optionFormTitle(form, path);
    const size_t dot = path.rfind('.');
    // The full path has been tried first; this second try uses what follows the last dot.
    // "Application.AutoSaver.enabled" is looked up again as "enabled", but "a.b/c" is not, because
    // a slash after the last dot means that the dot belongs to a child's name and not to the
    // parameter's.
    if (title.empty() && dot != std::string::npos && path.find('/', dot) == std::string::npos)
        title = Quorix::optionFormTitle(form, std::string_view(path).substr(dot + 1));
    return optionText(title);
}

// Lets the window's sheet work on an OptionDialogSession without knowing the option classes. A row
// number from the sheet is an index into session.getParameters(), the list getRows() walks in the
// same order, so getRows() must not skip or reorder entries, or the edits would reach the wrong
// parameter.
class SessionModel : public Quorix::OptionsDialogModel {
public:
    int32 countPages() const override { return session.countPages(); }
    std::string getTabTitle(int32 index) const override {
        UserOption* page = session.getPage(index);
        return page ? optionTabTitle(*page) : std::string();
    }
    int32 getSelected() const override { return session.getSelected(); }
    void select(int32 index) override { session.select(index); }

    std::vector<OptionsDialogRow> getRows() const override {
        std::vector<OptionsDialogRow> rows;
        UserOption* page = session.getPage(session.getSelected());
        for (const OptionParameter& shown : session.getParameters()) {
            IParameter& parameter = *shown.parameter;
            OptionsDialogRow row;
            // Without a selected page there is no form and no component to take a title from, so
            // the bare path stands in.
            row.title = page ? optionRowTitle(*page, shown) : shown.path;
            row.value = OptionEditing::valueText(parameter);
            row.kind = rowKindOf(shown.kind);
            row.fixed = shown.fixed;
            Variant value;
            parameter.getValue(value);
            // The switch state and the position are filled in for every kind of row, not just
            // toggles and ranges; row.kind tells the sheet which of them matters.
            row.on = value.asLargeInt() != 0;
            // The sheet gets a position from 0 to 1 even if the parameter reports a normalized
            // value outside it: 1.2 becomes 1.
            row.position = std::clamp(parameter.getNormalized(), 0.f, 1.f);
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void setToggle(int32 row, bool on) override {
        // A row number outside the list makes at() return null and the edit is dropped silently.
        // The other row edits do the same, except setText, which reports it.
        if (const OptionParameter* shown = at(row))
            session.setToggle(*shown, on);
    }
    void stepChoice(int32 row, int32 step) override {
        if (const OptionParameter* shown = at(row))
            session.stepChoice(*shown, step);
    }
    void stepRange(int32 row, int32 step) override {
        if (const OptionParameter* shown = at(row))
            session.stepRange(*shown, step);
    }
    void chooseFolder(int32 row) override {
        if (const OptionParameter* shown = at(row))
            session.chooseFolder(*shown);
    }
    OptionsTextError setText(int32 row, const std::string& text) override {
        // This test comes before the row lookup so that text arriving after the sheet was closed
        // is answered with the real reason and not with a missing row.
        if (!session.isOpen())
            return textError(OptionsTextError::kNotTaken, "the options dialog is closed");
        const OptionParameter* shown = at(row);
        // Rows count from 0 in the code and from 1 in the message: row 4 gives "no row 5".
        if (!shown)
            return textError(OptionsTextError::kNoRow, "no row " + std::to_string(row + 1));
        const OptionEditError error = OptionEditing::setFromText(*shown, text);
        return error.failed() ? textError(textErrorOf(error.code), error.message) : OptionsTextError();
    }

    bool canApply() const override { return session.canApply(); }
    void apply() override { session.apply(); }
    void close() override { session.close(); }

private:
    OptionDialogSession session;

    // The pointer leads into the session's own list, so use it at once and don't keep it over a
    // call that may change the list. The test for a negative row has to come before the cast,
    // which would turn -1 into a huge index.
    const OptionParameter* at(int32 row) const {
        const std::vector<OptionParameter>& shown = session.getParameters();
        return row >= 0 && row < int32(shown.size()) ? &shown[size_t(row)] : nullptr;
    }
};

}  // namespace

// Returns null when there are no option pages, so the caller has to test the result. The session
// is closed before the unused model is destroyed.
std::unique_ptr<Quorix::OptionsDialogModel> makeOptionsDialogModel() {
    auto made = std::make_unique<SessionModel>();
    if (made->countPages() == 0) {
        made->close();
        return nullptr;
    }
    return made;
}

// The title given by the page's form wins. Without one, the title is put together from the path,
// one part for each child component and the last part for the parameter itself.
std::string optionRowTitle(Component& page, const OptionParameter& parameter) {
    if (const std::string title = formRowTitle(page, parameter.path); !title.empty())
        return title;
    // The child components' part: each child's title, else its name.
    std::string shown;
    Component* walk = &page;
    size_t start = 0;
    // Each turn handles one child name in front of a slash. For "a/b/gain", where a has the title
    // "Audio" and b is not found, shown grows to "Audio/" and then "Audio/b/", and start is left
    // at "gain" for the return below. Once a child is missing, walk stays null and the remaining
    // names are used as they are.
    for (size_t slash = parameter.path.find('/'); slash != std::string::npos; slash = parameter.path.find('/', start)) {
        const std::string name = parameter.path.substr(start, slash - start);
        Component* child = walk ? walk->findChildComponent(String::fromUTF8(name.c_str())) : nullptr;
        const std::string title = child ? OptionEditing::utf8(child->getTitle()) : std::string();
        shown += (title.empty() ? name : optionText(title)) + "/";
        walk = child;
        start = slash + 1;
    }
    return shown + parameterTitle(parameter.owner, parameter.path.substr(start));
}

// The heading of the page's form comes first, translated where possible; OptionEditing supplies
// the title when the form has none.
std::string optionTabTitle(UserOption& page) {
    const std::string heading = optionText(Quorix::optionFormHeading(page.getFormName().text()));
    return heading.empty() ? OptionEditing::tabTitle(page) : heading;
}

}  // namespace Tessaly
