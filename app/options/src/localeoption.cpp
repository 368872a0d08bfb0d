// The language option.
#include "tessaly/options/localeoption.h"
#include "tessaly/options/colorschemeoption.h"
#include "tessaly/options/languagepacks.h"
#include "tessaly/views/control/viewaccessor.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/url.h"
#include "quorix/packages/package.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"
#include "quorix/system/languages.h"
#include "quorix/system/threads.h"

#include <charconv>
#include <cstring>

namespace Tessaly {

// Offers the interface language as a list parameter on an options page and carries the choice
// through to the language manager. Each entry is a LanguageItem, standing either for a bare
// language code or for a language pack, and addEntry preselects the one in use. A user's change
// arrives in paramChanged, which switches the manager, stores the choice and announces or requests
// a restart. A change made elsewhere arrives in notify and only moves the selection. The list also
// answers commands, whose names are entry indices.
DEFINE_CLASS_RECORD(LocaleOption, UserOption, nullptr, (+[]() -> Object* { return new LocaleOption; }), false)
DEFINE_CLASS(LocaleOption::LanguageItem, Object)

namespace {

const char* const kCategory = "Select Language";

String localeOptionText(const char* text) {
    return LocalizedString("UserOption", text).getText();
}

IImage* loadImageWithHelper(const IUrl& location) {
    // A member of a mounted package is read through the package handler.
    if (location.getProtocol() == String::fromASCII("package")) {
        AutoPtr<IStream> stream = adopt(GetPackageHandler()->openStream(location, FileMode::kRead, 0));
        return stream ? GetGraphicsHelper()->decodeImage(stream.get(), nullptr) : nullptr;
    }
    return GetGraphicsHelper()->loadImage(location, nullptr);
}

LocaleOption::ImageLoader imageLoader = loadImageWithHelper;

String restartNotice() {
    return localeOptionText("Language will be changed next time you start $APPNAME.");
}

}  // namespace

//------------------------------------------------------------------------------------------
// LanguageItem
//------------------------------------------------------------------------------------------

LocaleOption::LanguageItem::LanguageItem(const CString& code, const String& title, ILanguagePack* pack)
    : code(code), title(title), pack(share(pack)) {}

// The copy points at the same pack and icon objects as the original; only the code and title are
// copied as values.
LocaleOption::LanguageItem::LanguageItem(const LanguageItem& other)
    : Object(other), code(other.code), title(other.title), pack(share(other.pack.get())), icon(share(other.icon.get())) {}

// The argument decides how to compare. If it has a pack, both items must hold that same pack
// object; if it has none, equal codes are enough, even when this item has a pack. Swapping the two
// sides can therefore change the result, and notify passes its probe as the argument.
bool LocaleOption::LanguageItem::equals(const Object& other) const {
    const auto* item = dynamic_cast<const LanguageItem*>(&other);
    if (!item)
        return false;
    if (item->pack)
        return item->pack.get() == pack.get();
    return item->code == code;
}

bool LocaleOption::LanguageItem::toString(String& text, int32) const {
    text = title;
    return true;
}

//------------------------------------------------------------------------------------------
// LocaleOption
//------------------------------------------------------------------------------------------

LocaleOption::LocaleOption() : UserOption(String::fromASCII("LocaleOption"), localeOptionText("General")) {
    formName = "Quorix/LocaleOption";
    localeSink.enable(true);
    languages = nativeCast<ListParam>(parameters.addMenu("language", kLanguageTag));
    String title;
    if (!GetLanguageManager()->getLanguageTitle(title, "en"))
        title = String::fromASCII("EN");
    // English is added before any pack and so takes index 0.
    addEntry(new LanguageItem("en", title));
}

LocaleOption::~LocaleOption() {
    localeSink.enable(false);
}

// A pack item is judged by the identity of the active pack, not by its code, so two packs for one
// language are never both current.
bool LocaleOption::isCurrent(const LanguageItem& item) const {
    ILanguageManager* manager = GetLanguageManager();
    if (item.getPack())
        return item.getPack() == manager->getActivePack();
    MutableCString current;
    manager->getLanguage(current);
    return current == item.getCode();
}

void LocaleOption::addEntry(LanguageItem* item) {
    const bool current = isCurrent(*item);
    languages->addObject(item, -1);
    // The new entry is the last one, hence the count minus one. The value is set unannounced, as
    // this only shows the present state and must not run paramChanged like a user's choice.
    if (current)
        languages->setValue(Variant(int64(languages->countEntries() - 1)), false);
}

// Call this once, after the packs have been registered: it appends without looking for entries
// already in the list.
void LocaleOption::addLanguagePacks() {
    ILanguageManager* manager = GetLanguageManager();
    const int32 count = manager->countLanguagePacks();
    for (int32 i = 0; i < count; i++)
        if (ILanguagePack* pack = manager->getLanguagePack(i)) {
            String title;
            pack->getTitle(title);
            addEntry(new LanguageItem(pack->getLanguage(), title, pack));
        }
}

bool LocaleOption::paramChanged(IParameter* param) {
    if (!param || param->getTag() != kLanguageTag)
        return false;
    Variant index;
    param->getValue(index);
    // An index without a LanguageItem counts as handled, but switches nothing.
    auto* item = dynamic_cast<LanguageItem*>(languages->getEntry(index.asInt()));
    if (!item)
        return true;
    AutoPtr<LanguageItem> chosen = share(item);  // the switch may change the list
    // This must be asked before the manager is switched; afterwards the chosen item would be the
    // current one and the change would go unnoticed.
    const bool changed = !isCurrent(*chosen);
    if (changed && !restartOnChange)
        Alert::showInformation(restartNotice());
    ILanguageManager* manager = GetLanguageManager();
    if (chosen->getPack())
        manager->setActivePack(chosen->getPack());
    else
        manager->setLanguage(chosen->getCode());
    // storeChoice reads the language and pack back from the manager, so it has to follow the
    // switch above.
    if (changed)
        LanguagePacks::storeChoice();  // applied at the next start
    // The restart is requested last, when the choice is already stored for the next start to find.
    // Without restartOnChange the user has only been shown the notice.
    if (changed && restartOnChange)
        SignalSource(CString("Quorix.Application")).signal(Message("RequestRestart", Variant(restartNotice())));
    return true;
}

// Null brings the default loader back, so imageLoader can be called without a check.
void LocaleOption::setImageLoader(ImageLoader loader) {
    imageLoader = loader ? loader : loadImageWithHelper;
}

// Mounts the package for a moment so that its "language.png" can be addressed by a package URL,
// and unmounts it before returning. Each step that fails gives an empty pointer, which leaves the
// menu item without a pack image.
AutoPtr<IImage> LocaleOption::loadPackImage(ILanguagePack& pack) {
    const CString path = pack.getPath();
    if (path.isEmpty())
        return {};
    Url location;
    if (!location.fromPosixPath(path.text(), IUrl::kDetect))
        return {};
    IPackageHandler* packages = GetPackageHandler();
    AutoPtr<IPackage> package;
    if (!packages->openPackage(location, FileMode::kRead, package.receive(), nullptr) || !package)
        return {};
    // One name per thread, so that two threads never share a mount.
    String mountName = String::fromASCII("~languagepack");
    mountName.appendIntValue(int64(GetThreadSelfID()));
    if (!packages->mountPackage(mountName, package.get()))
        return {};
    Url image(String::fromASCII("package"), mountName, String::fromASCII("language.png"), IUrl::kFile);
    // The image has to be loaded while the mount stands. A return added between mounting and
    // unmounting would leave the package mounted under this thread's name.
    AutoPtr<IImage> result = adopt(imageLoader(image));
    packages->unmountPackage(mountName);
    return result;
}

void LocaleOption::addMenuIcons(IUnknown* menuObject) {
    auto menu = queryInterfacePtr<IMenu>(menuObject);
    if (!menu)
        return;
    auto theme = queryInterfacePtr<ITheme>(getTheme());
    // Menu item i is taken to be list entry i, so the menu must show the entries in list order
    // from its start.
    for (int32 i = 0; i < menu->countItems(); i++) {
        auto* item = dynamic_cast<LanguageItem*>(languages->getEntry(i));
        if (!item)
            continue;
        // The icon is kept in the item and looked up only while missing. A theme image named after
        // the code, such as "LanguageCode:de", goes before the picture inside the pack, which
        // spares opening the package.
        if (!item->getIcon()) {
            MutableCString imageName("LanguageCode:");
            imageName.append(item->getCode().text());
            if (IImage* themed = theme ? theme->getImage(imageName) : nullptr)
                item->setIcon(themed);
            else if (item->getPack())
                item->setIcon(loadPackImage(*item->getPack()).get());
        }
        menu->setItemIcon(i, item->getIcon());
    }
}

void LocaleOption::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, ParamSignals::kExtendMenu)) {
        // Menus of other parameters raise the same signal; only the one belonging to the language
        // list gets icons.
        if (subject && queryInterfacePtr<IParameter>(subject) == static_cast<IParameter*>(languages))
            addMenuIcons(message.getArg(0).objectValue());
        return;
    }
    if (!isMessageID(message, "ApplicationLanguageChanged")) {
        UserOption::notify(subject, message);
        return;
    }
    const MutableCString code(message.getArg(0).asString(), Encoding::kASCII);
    AutoPtr<ILanguagePack> pack;
    // The pack is an optional second argument. Without it the search below compares language codes
    // alone.
    if (message.getArgCount() > 1 && message.getArg(1).isObject())
        pack = queryInterfacePtr<ILanguagePack>(message.getArg(1).objectValue());
    LanguageItem probe(code, String(), pack.get());
    // The loop stops at the first match. If no entry fits, -1 is passed to the list in place of an
    // index.
    int64 found = -1;
    for (int32 i = 0; i < languages->countEntries() && found < 0; i++)
        if (Object* entry = languages->getEntry(i); entry && entry->equals(probe))
            found = i;
    // Unannounced, because the language has already been switched; announcing it would send
    // paramChanged to switch it again.
    languages->setValue(Variant(found), false);
}

bool LocaleOption::checkCommandCategory(const CommandMsg& message) {
    if (message.category == CString(kCategory))
        return true;
    return UserOption::checkCommandCategory(message);
}

bool LocaleOption::interpretCommand(const CommandMsg& message) {
    if (message.category != CString(kCategory))
        return UserOption::interpretCommand(message);
    const char* name = message.name.text();
    // The command name is a zero-based entry index: "2" means the third entry. A name that does
    // not start with a number gives 0, and digits followed by other text are read up to that text.
    int64 number = 0;
    if (std::from_chars(name, name + std::strlen(name), number).ec != std::errc())
        number = 0;
    // A check-only command asks just for the tick mark, so the list value must stay as it is.
    if (message.isCheckOnly()) {
        Variant current;
        languages->getValue(current);
        if (auto state = queryInterfacePtr<ICommandState>(message.invoker))
            state->setAttribute(ICommandState::kCheckMark, Variant(int64(number == current.asLargeInt() ? 1 : 0)));
        return true;
    }
    // Announced, so that paramChanged carries out the switch as it does for a choice on the page.
    languages->setValue(Variant(number), true);
    return true;
}

}  // namespace Tessaly
