// Option pages, option lists and the option manager.
#include "tessaly/options/useroption.h"
#include "tessaly/options/optionelements.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/startup.h"
#include "quorix/object/storage.h"
#include "quorix/storage/settings.h"

namespace Tessaly {

// Holds the pages of the options dialog, the lists that group them and the single manager that
// finds pages and runs the dialog. A page owns its elements: it restores them when opened, stores
// the modified ones on apply, and passes on changes of their parameters as its own signal. The
// manager searches its lists in order and hands them to a dialog created through the plug-in
// manager. The name of the main list's last selected page is read from the user settings when the
// manager is created and written back at shut-down, before the pages are released.
DEFINE_CLASS_RECORD(UserOption, Component, nullptr, CLASS_CREATE_FUNCTION(UserOption), false)
DEFINE_CLASS_RECORD(UserOptionList, Component, nullptr, CLASS_CREATE_FUNCTION(UserOptionList), false)


namespace {

// Names the settings section and also serves as the default name of a list. A new value would
// leave selections saved earlier unread.
const char* const kSettingsSection = "UserOptions";
const char* const kLastSelected = "lastSelected";

String userOptionTitle(const char* text) {
    return LocalizedString("UserOption", text).getText();
}

}  // namespace

//------------------------------------------------------------------------------------------
// UserOption
//------------------------------------------------------------------------------------------

UserOption::UserOption(const String& name, const String& title) : Component(name, title) {}

// Undoes the observer registration of addElement(). A parameter may be held elsewhere and outlive
// the page, and must not keep a destroyed page as its observer.
UserOption::~UserOption() {
    for (const AutoPtr<UserOptionElement>& element : elements)
        if (IParameter* param = element->getParameter())
            if (auto subject = queryInterfacePtr<ISubject>(param))
                subject->removeObserver(asObserver());
}

// Takes over the caller's reference to the element, so the caller must not release it. The pointer
// returned is good while the page keeps the element.
UserOptionElement* UserOption::addElement(UserOptionElement* element) {
    if (!element)
        return nullptr;
    if (IParameter* param = element->getParameter()) {
        // The element keeps its own reference to the parameter, so the list gets a shared one.
        // Observing the parameter is what brings its changes to notify().
        parameters.add(share(param), param->getTag());
        if (auto subject = queryInterfacePtr<ISubject>(param))
            subject->addObserver(asObserver());
    }
    elements.push_back(adopt(element));
    return element;
}

IImage* UserOption::getIcon() {
    auto theme = queryInterfacePtr<ITheme>(getTheme());
    if (!theme)
        return nullptr;
    // A page named CommandEditorOption asks the theme for the image
    // OptionIcon:CommandEditorOption.
    MutableCString imageName("OptionIcon:");
    imageName.appendString(getName(), Encoding::kUTF8);
    return theme->getImage(imageName);
}

bool UserOption::needsApply() {
    if (modified)
        return true;
    for (const AutoPtr<UserOptionElement>& element : elements)
        if (element->isModified())
            return true;
    return false;
}

bool UserOption::apply() {
    // Elements without changes are skipped, so their values are not stored again.
    for (const AutoPtr<UserOptionElement>& element : elements)
        if (element->isModified())
            element->store();
    modified = false;
    return true;
}

void UserOption::opened() {
    for (const AutoPtr<UserOptionElement>& element : elements)
        element->restore();
    modified = false;
}

IView* UserOption::createView(const CString& name, const Variant&, const Rect&) {
    if (name != CString("Options"))
        return nullptr;
    auto theme = queryInterfacePtr<ITheme>(getTheme());
    return theme ? theme->createView(formName, asUnknown()) : nullptr;
}

void UserOption::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, "changed") || !subject)
        return;
    // Only parameters count: a changed message from another kind of subject is not passed on.
    if (queryInterfacePtr<IParameter>(subject))
        signal(Message("changed"));
}

tresult UserOption::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUserOption)
    return Component::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// UserOptionList
//------------------------------------------------------------------------------------------

UserOptionList::UserOptionList(const String& name, const String& title)
    : Component(name.isEmpty() ? String::fromASCII(kSettingsSection) : name, title) {}

const String& UserOptionList::getTitle() {
    return Component::getTitle().isEmpty() ? getName() : Component::getTitle();
}

int32 UserOptionList::countOptions() {
    return countChildren() + int32(references.size());
}

IUserOption* UserOptionList::getOption(int32 index) {
    const int32 children = countChildren();
    if (index < 0)
        return nullptr;
    // Children come first, then the references. With 3 children and 2 references, index 4 becomes
    // 4 - 3 = 1 and gives references[1]; index 5 becomes 2 and gives null.
    if (index < children) {
        // A child of another class still takes up an index and yields null, so callers must check
        // each result.
        auto* option = nativeCast<UserOption>(getChildAt(index));
        return option ? option->asUserOption() : nullptr;
    }
    index -= children;
    return index < int32(references.size()) ? references[size_t(index)] : nullptr;
}

bool UserOptionList::load(const Storage& storage) {
    Variant value;
    // A missing or non-text value leaves the current selection as it is, and loading still reports
    // success.
    if (storage.getAttributes() && storage.getAttributes()->getAttribute(value, kLastSelected) && value.isString())
        lastSelected = value.asString();
    return true;
}

bool UserOptionList::save(const Storage& storage) const {
    if (Attributes* attributes = storage.getAttributes())
        attributes->setAttribute(kLastSelected, Variant(lastSelected), Attributes::kShare);
    return true;
}

tresult UserOptionList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUserOptionList)
    return Component::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// UserOptionManager
//------------------------------------------------------------------------------------------

namespace {

AutoPtr<UserOptionManager>& theManager() {
    static AutoPtr<UserOptionManager>* manager = new AutoPtr<UserOptionManager>;  // kept to the end
    return *manager;
}

// At shut-down, before the framework goes: the last page stored, the pages released.
Terminator managerTerminator(UserOptionManager::shutdown, 1000);

}  // namespace

UserOptionManager& UserOptionManager::instance() {
    AutoPtr<UserOptionManager>& manager = theManager();
    if (!manager)
        manager = adopt(new UserOptionManager);
    return *manager;
}

// Asks without creating the manager, which instance() would do.
bool UserOptionManager::exists() {
    return theManager().get() != nullptr;
}

UserOptionManager::UserOptionManager() : mainList(adopt(new UserOptionList)) {
    mainList->setTitle(userOptionTitle("Options"));
    // The vector holds plain pointers; mainList keeps this one alive. Being first, it is also the
    // first that findOption() searches.
    lists.push_back(mainList.get());
    restoreSettings();
}

UserOptionManager::~UserOptionManager() {
    mainList->removeAllChildren();
}

void UserOptionManager::shutdown() {
    // Emptying the shared pointer first makes exists() false while the pages go. The local
    // reference keeps the manager alive until the end of this method.
    AutoPtr<UserOptionManager> manager = std::move(theManager());
    if (!manager)
        return;
    manager->storeSettings();
    manager->mainList->removeAllChildren();
}

IUserOption* UserOptionManager::findOption(const String& name, UserOptionList** listOut) {
    if (listOut)
        *listOut = nullptr;
    for (UserOptionList* list : lists) {
        const int32 count = list->countOptions();
        for (int32 i = 0; i < count; i++) {
            IUserOption* option = list->getOption(i);
            // The first match wins, so a page with the same name in a later list is not reached.
            if (option && option->getName().compare(name) == 0) {
                if (listOut)
                    *listOut = list;
                return option;
            }
        }
    }
    return nullptr;
}

void UserOptionManager::runDialog(UserOptionList* list, IUserOption* option) {
    if (!list)
        list = mainList.get();
    AutoPtr<IUserOptionDialog> dialog;
    if (GetPlugInManager()->createInstance(kUserOptionDialogClass, IUserOptionDialog::iid,
                                           reinterpret_cast<void**>(dialog.receive())) != kResultOk ||
        !dialog)
        return;
    std::vector<IUserOptionList*> shown;
    int32 selected = -1;
    bool anyOption = false;
    for (UserOptionList* known : lists) {
        // The dialog gets the position of the list to show. With two known lists and the second
        // one asked for, selected is 1; a list that is not known is appended below and gets 2.
        if (known == list)
            selected = int32(shown.size());
        shown.push_back(known->asUserOptionList());
        anyOption = anyOption || known->countOptions() > 0;
    }
    if (selected < 0) {
        selected = int32(shown.size());
        shown.push_back(list->asUserOptionList());
        anyOption = anyOption || list->countOptions() > 0;
    }
    if (!anyOption)
        return;
    // run() takes a list but no page, so the wanted page is passed on as the list's last selected
    // name. This must happen before the call.
    if (option)
        list->setLastSelected(option->getName());
    dialog->run(shown.data(), int32(shown.size()), selected);
    Settings::signalAutoSave();
}

void UserOptionManager::storeSettings() {
    if (Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII(kSettingsSection)))
        mainList->save(Storage(section));
}

void UserOptionManager::restoreSettings() {
    if (Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII(kSettingsSection)))
        mainList->load(Storage(section));
}

}  // namespace Tessaly
