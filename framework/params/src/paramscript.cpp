// The script side of the parameter classes: properties and methods through IObject.
#include "paramscript.h"

#include "quorix/object/classregistry.h"
#include "quorix/object/formatter.h"
#include "quorix/object/message.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"

#include "numbers.h"

#include <cmath>
#include <cstring>

namespace Quorix {

namespace ParamScript {

// The argument texts are those the script hosts have always been shown.
const MethodDefinition kParameterMethods[] = {
    {"setValue", "value: variant, update: bool = false", nullptr},
    {"fromString", "str: string, update: bool = false", nullptr},
    {"setNormalized", "value: float, upate: bool = false", nullptr},
    {"getNormalized", "", "float"},
    {"setFormatter", "formatter: Formatter", nullptr},
    {"setCurve", "curve: string", nullptr},
    {"isType", "type: string", "bool"},
    {"setSignalAlways", "state: bool = true", nullptr},
    {nullptr, nullptr, nullptr},
};

// These names must agree with the branches of Parameter::getProperty. setProperty accepts the same
// names except type, which can only be read. The entry with a null name ends the table.
const PropertyDefinition kParameterProperties[] = {
    {"type", kIntValue, nullptr, nullptr},
    {"value", kAnyValue, nullptr, nullptr},
    {"min", kAnyValue, nullptr, nullptr},
    {"max", kAnyValue, nullptr, nullptr},
    {"default", kAnyValue, nullptr, nullptr},
    {"name", kStringValue, nullptr, nullptr},
    {"string", kStringValue, nullptr, nullptr},
    {"enabled", kFlagValue, nullptr, nullptr},
    {"signalAlways", kFlagValue, nullptr, nullptr},
    {"reverse", kFlagValue, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// The list's additions to the parameter methods; ListParam::invokeMethod tests its own names and
// passes the rest on to IntParam.
const MethodDefinition kListParamMethods[] = {
    {"appendString", "str: string", nullptr},
    {"appendValue", "value: variant", nullptr},
    {"removeAll", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

const MethodDefinition kImageProviderMethods[] = {
    {"setImage", "image: Object, update: bool", nullptr},
    {nullptr, nullptr, nullptr},
};

}  // namespace ParamScript

namespace {

// The match is exact and case-sensitive: "Value" is not "value".
bool is(const CString& name, const char* expected) {
    return std::strcmp(name.text(), expected) == 0;
}

// Callers pass text that ends with their own scope, such as the local in the string property, so
// share() has to follow the assignment before this returns.
void setShared(Variant& value, const String& text) {
    value = text;
    value.share();
}

// Scripts get flag properties as the integers 1 and 0, whereas the isType method answers with a
// real boolean through setBool.
void setTruth(Variant& value, bool truth) {
    value = int32(truth ? 1 : 0);
}

// The flag bit that a flag property stands for, 0 for other names.
uint32 flagOfProperty(const CString& name) {
    if (is(name, "signalAlways"))
        return ParamFlags::kSignalAlways;
    if (is(name, "reverse"))
        return ParamFlags::kReverse;
    // The 0 makes the "if (uint32 mask = ...)" branches of getProperty and setProperty fail, so
    // that the name is reported as unknown.
    return 0;
}

// An update argument: an integer, or a double cut toward zero, that is not 0; anything else
// (and no argument) is false.
bool updateArgument(const IMessage& message, int32 index) {
    return message.getArg(index).asLargeInt() != 0;
}

// The object that an argument holds, or null.
IUnknown* objectArgument(const IMessage& message, int32 index) {
    const Variant& argument = message.getArg(index);
    // Takes no reference of its own; callers query the pointer at once for the interface they
    // need.
    return argument.isObject() ? argument.objectValue() : nullptr;
}

// The text of a string argument; any other value is the empty text.
String stringArgument(const IMessage& message, int32 index) {
    return message.getArg(index).asString();
}

}  // namespace

//------------------------------------------------------------------------------------------
// Parameter
//------------------------------------------------------------------------------------------

bool Parameter::getProperty(Variant& value, const CString& propertyName) {
    // False means that the name is unknown, and value is then left as it was. Derived classes test
    // their own names first and call this for the rest.
    if (is(propertyName, "type"))
        value = getType();
    else if (is(propertyName, "value"))
        getValue(value);
    else if (is(propertyName, "min"))
        getMin(value);
    else if (is(propertyName, "max"))
        getMax(value);
    else if (is(propertyName, "default"))
        getDefault(value);
    else if (is(propertyName, "name"))
        setShared(value, String::fromASCII(name.text()));
    else if (is(propertyName, "string")) {
        String text;
        // The cast names the toString of IParameter explicitly, whatever other toString the class
        // has in scope.
        static_cast<IParameter*>(this)->toString(text);
        setShared(value, text);
    } else if (is(propertyName, "enabled"))
        setTruth(value, isEnabled());
    else if (uint32 mask = flagOfProperty(propertyName))
        setTruth(value, isFlag(mask));
    else
        return false;
    return true;
}

// Value and string are set with update false; a script that wants the update calls the setValue or
// fromString method with a second argument. True means only that the name is known: the results of
// the setters are not looked at, so it does not say that the value was taken.
bool Parameter::setProperty(const CString& propertyName, const Variant& value) {
    if (is(propertyName, "value"))
        setValueFromVariant(this, value, false);
    else if (is(propertyName, "min"))
        setMin(value);
    else if (is(propertyName, "max"))
        setMax(value);
    else if (is(propertyName, "default"))
        setDefault(value);
    else if (is(propertyName, "name"))
        setName(MutableCString(value.asString(), Encoding::kASCII));
    else if (is(propertyName, "string"))
        fromString(value.asString(), false);
    else if (is(propertyName, "enabled"))
        enable(value.asBool());
    else if (uint32 mask = flagOfProperty(propertyName))
        setFlag(mask, value.asBool());
    else
        return false;
    return true;
}

// True means that the method name is known, apart from setCurve, which also needs its argument.
// Only getNormalized and isType write to result; after the other methods it holds what the caller
// put there.
bool Parameter::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    if (is(method, "setValue"))
        setValueFromVariant(this, message.getArg(0), updateArgument(message, 1));
    else if (is(method, "fromString"))
        fromString(stringArgument(message, 0), updateArgument(message, 1));
    else if (is(method, "setNormalized"))
        setNormalized(message.getArg(0).asFloat(), message.getArg(1).asBool());
    else if (is(method, "getNormalized"))
        result = double(getNormalized());
    else if (is(method, "setFormatter"))
        setFormatter(queryInterfacePtr<IFormatter>(objectArgument(message, 0)));
    else if (is(method, "setCurve")) {
        // Without an argument the present curve stays and the call fails. The other methods do not
        // count their arguments, except setSignalAlways, which has a default.
        if (message.getArgCount() < 1)
            return false;
        String text;
        // Uses toString and not stringArgument, so a value that is not a string is turned into
        // text instead of becoming empty.
        message.getArg(0).toString(text);
        setCurve(adopt(ParamCurve::createCurve(MutableCString(text, Encoding::kASCII))));
    } else if (is(method, "isType")) {
        MutableCString className(stringArgument(message, 0), Encoding::kASCII);
        // A class name that is not in the registry is no error: record is null, the answer is
        // false and the call still succeeds.
        const MetaClass* record = ClassRegistry::instance().findClass(className.text());
        result.setBool(record && canCast(record));
    } else if (is(method, "setSignalAlways"))
        setFlag(ParamFlags::kSignalAlways, message.getArgCount() < 1 || message.getArg(0).asBool());
    else
        return false;
    return true;
}

//------------------------------------------------------------------------------------------
// ScrollParam
//------------------------------------------------------------------------------------------

bool ScrollParam::getProperty(Variant& value, const CString& propertyName) {
    if (is(propertyName, "numPages")) {
        // The page size is a fraction of the whole range, so its rounded reciprocal is the page
        // count: 0.25 gives 4, and 0.3 gives 3.33 and so 3. A page size of 0 counts as one page
        // and avoids the division.
        value = pageSize == 0.f ? 1.0 : double(std::round(1.f / pageSize));
        return true;
    }
    // Pages count from 0 and the fraction is cut off: with a page size of 0.25, a normalized value
    // of 0.6 gives 2.4 and so page 2. A page size of 0 leaves just page 0.
    if (is(propertyName, "currentPage")) {
        // A page size near 0 (or not a number) must not make the conversion undefined.
        int64 page = pageSize == 0.f ? 0 : truncateToInt64(double(getNormalized() / pageSize));
        // A tiny page size can give a page beyond the int32 range: 1 divided by 1e-12 is about
        // 1e12. Such a result is saturated instead of wrapping round.
        value = saturateCast<int32>(page);
        return true;
    }
    return IntParam::getProperty(value, propertyName);
}

//------------------------------------------------------------------------------------------
// ListParam
//------------------------------------------------------------------------------------------

bool ListParam::invokeMethod(Variant& result, const IMessage& message) {
    // appendValue passes its argument as it stands, while appendString goes through
    // stringArgument, so appendString with the number 5 adds an empty text. Only getValueAt and
    // getSelectedValue are given result to fill.
    const CString& method = message.getID();
    if (is(method, "appendString"))
        appendString(stringArgument(message, 0), -1);
    else if (is(method, "appendValue"))
        appendValue(message.getArg(0), -1);
    else if (is(method, "removeAll"))
        removeAll();
    else if (is(method, "getValueAt"))
        getValueAt(result, message.getArg(0).asInt());
    else if (is(method, "getSelectedValue"))
        getSelectedValue(result);
    else if (is(method, "selectValue"))
        selectValue(message.getArg(0), message.getArg(1).asBool());
    else
        return IntParam::invokeMethod(result, message);
    return true;
}

//------------------------------------------------------------------------------------------
// ColorParam, ImageProvider
//------------------------------------------------------------------------------------------

bool ColorParam::getProperty(Variant& value, const CString& propertyName) {
    // The palette is known only to this class, so it is tested before the names that Parameter
    // handles.
    if (is(propertyName, "palette")) {
        value = palette.get();
        return true;
    }
    return Parameter::getProperty(value, propertyName);
}

bool ColorParam::setProperty(const CString& propertyName, const Variant& value) {
    if (is(propertyName, "palette")) {
        // A value that holds no object becomes a null pointer for the query. The call returns true
        // all the same, since that only says that the property exists.
        IUnknown* object = value.isObject() ? value.objectValue() : nullptr;
        setPalette(queryInterfacePtr<IColorPalette>(object));
        return true;
    }
    return Parameter::setProperty(propertyName, value);
}

// Adds setImage to the methods of Parameter. An argument that holds no object goes into the query
// as null, and a missing update argument counts as false.
bool ImageProvider::invokeMethod(Variant& result, const IMessage& message) {
    if (is(message.getID(), "setImage")) {
        setImage(queryInterfacePtr<IImage>(objectArgument(message, 0)), updateArgument(message, 1));
        return true;
    }
    return Parameter::invokeMethod(result, message);
}

}  // namespace Quorix
