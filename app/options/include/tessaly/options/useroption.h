// User options: the pages of the options dialog (UserOption), the lists that group them
// (UserOptionList) and the process-wide option manager that owns the main list "UserOptions",
// opens the dialog and keeps the dialog's last page in the user settings.
#pragma once

#include "quorix/component/component.h"
#include "quorix/gui/useroptions.h"

#include <vector>

namespace Quorix {
struct IColorSchemes;
}

namespace Tessaly {

using namespace Quorix;

class UserOptionElement;


class UserOption : public Component, public IUserOption {
public:
    DECLARE_CLASS_ABSTRACT(UserOption, Component)

    explicit UserOption(const String& name = String(), const String& title = String());
    UserOption(const UserOption&) = delete;
    // Stops observing the elements' parameters, then releases the elements.
    ~UserOption() override;

    const CString& getFormName() const { return formName; }
    void setModified(bool state) { modified = state; }

    // Takes over the caller's reference; the element's parameter joins the option's
    // parameters and is observed. Answers the element.
    UserOptionElement* addElement(UserOptionElement* element);
    int32 countElements() const { return int32(elements.size()); }

    // IUserOption
    using ObjectNode::getName;
    const String& getName() override { return ObjectNode::getName(); }
    const String& getTitle() override { return Component::getTitle(); }
    IImage* getIcon() override;
    bool needsApply() override;
    bool apply() override;
    void opened() override;
    void closed() override {}

    // IViewFactory: "Options" is the page's form, made by the theme.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    // IObserver: "changed" of a parameter is passed on as "changed" of the option.
    void notify(ISubject* subject, const IMessage& message) override;

    QUORIX_UNKNOWN_FORWARD(Object)

    IUserOption* asUserOption() { return this; }

protected:
    MutableCString formName;
    bool modified = false;
    std::vector<AutoPtr<UserOptionElement>> elements;
};

class UserOptionList : public Component, public IUserOptionList {
public:
    DECLARE_CLASS_ABSTRACT(UserOptionList, Component)

    // An empty name becomes "UserOptions".
    explicit UserOptionList(const String& name = String(), const String& title = String());
    UserOptionList(const UserOptionList&) = delete;

    // A page that the list does not own; nothing in the program adds one.
    void addOptionReference(IUserOption* option) { references.push_back(option); }

    // IUserOptionList
    using ObjectNode::getName;
    const String& getName() override { return ObjectNode::getName(); }
    const String& getTitle() override;
    int32 countOptions() override;
    IUserOption* getOption(int32 index) override;
    const String& getLastSelected() override { return lastSelected; }
    void setLastSelected(const String& name) override { lastSelected = name; }

    // "lastSelected" only.
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    QUORIX_UNKNOWN_FORWARD(Object)

    IUserOptionList* asUserOptionList() { return this; }

private:
    std::vector<IUserOption*> references;  // not counted
    String lastSelected;
};

class UserOptionManager : public Object {
public:
    // Made on first use (restoring the last page from the user settings) and released by the
    // class registry at shut-down.
    static UserOptionManager& instance();
    // Whether the process has one now (without making it).
    static bool exists();

    UserOptionList& getMainList() { return *mainList; }

    // The first page of that exact name across the lists; listOut, when given, is set to its
    // list, or null.
    IUserOption* findOption(const String& name, UserOptionList** listOut = nullptr);
    // Opens the options dialog on the list (null: the main list), at the page when given;
    // afterwards the user settings are asked to save.
    void runDialog(UserOptionList* list = nullptr, IUserOption* option = nullptr);

    // Section "UserOptions" of the user settings, attribute "lastSelected".
    void storeSettings();
    void restoreSettings();

    // For the shut-down: stores the settings and releases the main list's pages.
    static void shutdown();

private:
    UserOptionManager();
    ~UserOptionManager() override;

    AutoPtr<UserOptionList> mainList;
    std::vector<UserOptionList*> lists;  // the main list
};

}  // namespace Tessaly

namespace Tessaly {

class MainColorSchemeOption;

// The application's pages in the main list: the colour scheme page of the scheme "Main" of
// the service, then the language page with the language packs, offering a restart on a
// change, then the keyboard mapping pages. Answers the colour scheme page (kept by the list), or null (nothing added) with the
// reason when the service or its scheme is missing.
MainColorSchemeOption* addApplicationOptions(IColorSchemes* service, String& error);
// Its two steps: the colour scheme page (null with the reason, nothing added), and the
// language page.
MainColorSchemeOption* addColorSchemePage(IColorSchemes* service, String& error);
void addLocalePage();
// The keyboard mapping pages: the scheme page and the key command editor.
void addCommandPages();

}  // namespace Tessaly
