// The option page that chooses the user interface language: the built-in English and every
// language pack of the language manager, as the menu parameter "language" (tag 100). Choosing
// another entry switches the language manager, stores the choice for the next start and
// tells the user that the change takes effect then (or, with restartOnChange, asks the application to offer a
// restart). It follows switches that others make.
#pragma once

#include "tessaly/options/useroption.h"
#include "quorix/object/signals.h"

namespace Quorix {
struct ILanguagePack;
class ListParam;
}  // namespace Quorix

namespace Tessaly {

class LocaleOption : public UserOption {
public:
    DECLARE_CLASS_ABSTRACT(LocaleOption, UserOption)

    static constexpr int32 kLanguageTag = 100;

    // One entry of the menu.
    class LanguageItem : public Object {
    public:
        DECLARE_CLASS(LanguageItem, Object)

        LanguageItem(const CString& code = CString(), const String& title = String(),
                     ILanguagePack* pack = nullptr);
        LanguageItem(const LanguageItem& other);

        const CString& getCode() const { return code; }
        const String& getTitle() const { return title; }
        ILanguagePack* getPack() const { return pack.get(); }
        // Loaded on the first menu that shows the entry, then kept (shared with copies).
        IImage* getIcon() const { return icon.get(); }
        void setIcon(IImage* image) { icon = share(image); }

        // Another item with the same pack; without a pack, the same code.
        bool equals(const Object& other) const override;
        bool toString(String& text, int32 flags = 0) const override;

    private:
        MutableCString code;
        String title;
        AutoPtr<ILanguagePack> pack;
        AutoPtr<IImage> icon;
    };

    // Reads an image from a location (one reference, or null); the graphics helper's by
    // default. Tests put their own in place (null restores the default).
    using ImageLoader = IImage* (*)(const IUrl& location);
    static void setImageLoader(ImageLoader loader);

    LocaleOption();
    LocaleOption(const LocaleOption&) = delete;
    ~LocaleOption() override;

    bool getRestartOnChange() const { return restartOnChange; }
    void setRestartOnChange(bool state) { restartOnChange = state; }

    // One entry per language pack of the language manager.
    void addLanguagePacks();
    ListParam& getLanguageList() const { return *languages; }

    bool paramChanged(IParameter* param) override;
    void notify(ISubject* subject, const IMessage& message) override;
    // "Select Language" with the entry's index as the command name.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    bool restartOnChange = false;
    ListParam* languages = nullptr;  // in the parameters
    SignalSink localeSink{"Quorix.Locales", static_cast<IObserver*>(this)};

    void addEntry(LanguageItem* item);
    bool isCurrent(const LanguageItem& item) const;
    // "extendMenu": the entries' icons onto the menu's items.
    void addMenuIcons(IUnknown* menu);
    static AutoPtr<IImage> loadPackImage(ILanguagePack& pack);
};

}  // namespace Tessaly
