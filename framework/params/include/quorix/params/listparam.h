// List parameters: ListParam, an IntParam whose value is the index of the selected entry of
// an owned list of entries; MenuParam, whose menu its controller may extend; PaletteParam,
// which also carries a palette. And ParamObjectList, the small object list of the preset
// parameters.
//
// Entries are objects: a Boxed::String (a text), a Boxed::Variant (a value), a
// Boxed::VariantWithTitle (a value shown by its title), or any other object (shown by its
// toString). An entry whose text is exactly "-" is a separator, which stepping skips. Every
// change of the entries keeps the range 0 .. number of entries - 1 and the selection inside it.
//
//     ListParam channels("channel");
//     channels.appendString(String::fromASCII("Left"), -1);
//     channels.appendValue(Variant(int32(2)), -1);
//     channels.selectValue(Variant(int32(2)), true);  // selects 1
#pragma once

#include "quorix/containers.h"
#include "quorix/object/autoptrvector.h"
#include "quorix/object/objectarray.h"
#include "quorix/params/parameters.h"

namespace Quorix {

struct IListParameter : IUnknown {
    QUORIX_DECLARE_IID(0x143641B5, 0x92A0, 0x4A2E, 0xB7, 0x0C, 0x84, 0xC5, 0x7E, 0x8F, 0xBD, 0xB3)

    // A new entry before position index when 0 <= index <= count, else at the end.
    virtual void appendString(const String& text, int32 index) = 0;
    virtual void appendTitledValue(const Variant& value, const String& title, int32 index) = 0;
    virtual void appendValue(const Variant& value, int32 index) = 0;
    // The first entry equal to a Boxed::Variant holding value (by the entry's equals); -1.
    virtual int32 indexOf(const Variant& value) = 0;
    // A value entry's value, a text entry's text, another entry itself (an object value); the
    // empty Variant without an entry. The out value holds its own reference.
    virtual void getValueAt(Variant& out, int32 index) = 0;
    // Value and text entries take the value (a text entry the text of a string, else the
    // empty text) and a change is announced: true. Other entries and no entry: false.
    virtual bool setValueAt(int32 index, const Variant& value) = 0;
    virtual void getSelectedValue(Variant& out) = 0;  // empty for an empty list
    virtual bool selectValue(const Variant& value, bool update) = 0;
    virtual void removeAt(int32 index) = 0;
    virtual void removeAll() = 0;
    virtual bool isEmpty() = 0;
    // The entry whose value is nearest as a number (ties keep the earlier one); -1 when empty.
    virtual int32 findNearest(const Variant& value) = 0;
    virtual bool selectNearest(const Variant& value, bool update) = 0;

protected:
    ~IListParameter() = default;
};

struct IMenuParameter : IUnknown {
    QUORIX_DECLARE_IID(0xA019385A, 0xE02C, 0x46E1, 0x9F, 0xE9, 0xE0, 0x83, 0x52, 0x86, 0x02, 0x44)

    // The controller's IObserver hears "extendMenu" with the menu as argument.
    virtual void extendMenu(IUnknown* menu) = 0;

protected:
    ~IMenuParameter() = default;
};

// How a parameter wants its menu presented. The menu framework asks the parameter's menu for it.
struct IMenuPresentation : IUnknown {
    QUORIX_DECLARE_IID(0x69E33B30, 0xF8D4, 0x4730, 0xAC, 0xCE, 0xE2, 0xA9, 0xEE, 0xE3, 0x82, 0x7A)

    // The presentation name of the menu, e.g. "TreeMenu"; empty for the plain one.
    virtual CString getMenuType() = 0;
    // True when the parameter has filled menu itself (through builder).
    virtual bool buildMenu(IUnknown* menu, IUnknown* builder) = 0;
    // True when the parameter has handled the choice of item index of menu itself.
    virtual bool onMenuItemChosen(IUnknown* menu, int32 index) = 0;

protected:
    ~IMenuPresentation() = default;
};

//------------------------------------------------------------------------------------------
// ListParam
//------------------------------------------------------------------------------------------

class ListParam : public IntParam, public IListParameter {
public:
    DECLARE_CLASS(ListParam, IntParam)

    // No entries: range 0 .. -1, value 0.
    explicit ListParam(const CString& name = CString());
    // The IntParam part and a clone of every entry, in order.
    ListParam(const ListParam& other);

    IListParameter* asListParameter() { return this; }
    int32 countEntries() const { return entries.count(); }
    Object* getEntry(int32 index) const { return entries.at(index); }  // null outside

    // Takes over the caller's reference of an entry of any kind; placed as by appendString.
    void addObject(Object* entry, int32 index);
    Object* getSelectedObject() const;  // no reference added; null for an empty list
    // Selects the entry by identity; false when it is not in the list.
    bool selectObject(Object* entry, bool update);

    // IObject: also the script methods "appendString", "appendValue", "removeAll",
    // "getValueAt", "getSelectedValue" and "selectValue".
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // IUnknown: IListParameter, then those of IntParam.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParameter
    int32 getType() const override { return ParamType::kList; }
    // Keeps the selection inside the new range; announced when the list became or stopped
    // being empty, or the selection stayed.
    void setMax(const Variant& value) override;
    void increment() override;  // to the next entry that is no separator
    void decrement() override;
    // The entry's text (through the formatter when it prints the entry's value); an index
    // without entry leaves out as it was. An empty list with a formatter prints the value.
    void printValue(String& out, const Variant& value) const override;
    // The entry whose text is the text (or, with a formatter, whose value the text reads as).
    ParamTextResult fromString(const String& text, bool update) override;

    // IListParameter
    void appendString(const String& text, int32 index) override;
    void appendTitledValue(const Variant& value, const String& title, int32 index) override;
    void appendValue(const Variant& value, int32 index) override;
    int32 indexOf(const Variant& value) override;
    void getValueAt(Variant& out, int32 index) override;
    bool setValueAt(int32 index, const Variant& value) override;
    void getSelectedValue(Variant& out) override;
    bool selectValue(const Variant& value, bool update) override;
    void removeAt(int32 index) override;
    void removeAll() override;
    bool isEmpty() override { return entries.isEmpty(); }
    int32 findNearest(const Variant& value) override;
    bool selectNearest(const Variant& value, bool update) override;

protected:
    ObjectArray entries;  // owning

    void insertEntry(Object* entry, int32 index);  // takes over the reference
    void updateMax() { setMax(Variant(entries.count() - 1)); }
    bool isSeparator(int32 index) const;
    // A value entry's value, else the entry as an object value.
    static void entryValue(Variant& out, Object* entry);
};

//------------------------------------------------------------------------------------------
// MenuParam, PaletteParam
//------------------------------------------------------------------------------------------

class MenuParam : public ListParam, public IMenuParameter {
public:
    DECLARE_CLASS(MenuParam, ListParam)

    explicit MenuParam(const CString& name = CString()) : ListParam(name) {}
    MenuParam(const MenuParam& other) : ListParam(other), IMenuParameter() {}

    QUORIX_UNKNOWN_FORWARD(Object)

    // Nothing without a controller or when the controller is no observer.
    void extendMenu(IUnknown* menu) override;
};

class PaletteParam : public ListParam, public IPaletteProvider {
public:
    DECLARE_CLASS(PaletteParam, ListParam)

    explicit PaletteParam(const CString& name = CString()) : ListParam(name) {}
    PaletteParam(const PaletteParam& other);  // shares the palette

    QUORIX_UNKNOWN_FORWARD(Object)

    // IPaletteProvider: with kMutable a new palette is announced as "rangeChanged"; the
    // palette itself is not observed.
    IUnknown* getPalette() override { return palette.get(); }
    void setPalette(IUnknown* newPalette) override;

protected:
    AutoPtr<IUnknown> palette;
};

//------------------------------------------------------------------------------------------
// ParamObjectList
//------------------------------------------------------------------------------------------

struct IParamObjectList : IUnknown {
    QUORIX_DECLARE_IID(0xC8B4992D, 0xF767, 0x457D, 0xB5, 0x2F, 0xCA, 0x2C, 0x3A, 0xBE, 0xB4, 0x0C)

    virtual int32 count() = 0;
    virtual IUnknown* getAt(int32 index) = 0;  // null outside 0 .. count - 1; no reference

protected:
    ~IParamObjectList() = default;
};

// A list of objects embedded in its owner (not counted itself); holds one reference per object.
class ParamObjectList : public IParamObjectList {
public:
    ParamObjectList() = default;
    ParamObjectList(const ParamObjectList&) = delete;
    ParamObjectList& operator=(const ParamObjectList&) = delete;
    virtual ~ParamObjectList() { removeAll(); }

    // Appends the object, taking over the caller's reference (null is ignored).
    void add(IUnknown* object);
    void removeAll();

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    int32 count() override;
    IUnknown* getAt(int32 index) override;

private:
    // Made by the first add; a pointer so that removeAll can detach the objects at once.
    AutoPtrVector<IUnknown>* objects = nullptr;
};

}  // namespace Quorix
