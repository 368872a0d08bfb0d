// Container: interfaces, copying and the script face shared by every container.
#include "quorix/object/container.h"
#include "quorix/object/attributes.h"
#include "quorix/object/iterator.h"
#include "quorix/object/storage.h"

#include <cstring>

namespace Quorix {

namespace {

// Implements what containers have in common on top of add, at, count, findEqual and newIterator:
// copying, saving, loading, interface access and script calls. Ownership decides how references
// are handled. An owning container releases its elements, so each element added to it must bring a
// reference along, while a non-owning one merely borrows them. The names in the script tables have
// to match the strings tested in getProperty and invokeMethod, and each table ends with a null
// entry.
constexpr MethodDefinition containerMethods[] = {
    {"at", "index", "Object"},
    {"findEqual", "object_or_string", "Object"},
    {"newIterator", nullptr, "Iterator"},
    {nullptr, nullptr, nullptr},
};

constexpr PropertyDefinition containerProperties[] = {
    {"count", 0, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// An object value without a reference: the element's IObject, or a null object.
void setObjectResult(Variant& result, Object* object) {
    result = static_cast<IUnknown*>(object ? object->asObject() : nullptr);
}

}  // namespace

DEFINE_CLASS_STATIC(Container, Object, containerMethods, containerProperties)

void Container::copyFrom(const Container& other) {
    if (&other == this)
        return;
    bool owning = other.ownsObjects();
    if (auto iterator = adopt(other.newIterator())) {
        while (!iterator->done()) {
            Object* element = iterator->next();
            if (!element)
                continue;
            if (owning) {
                // An owning container needs elements of its own, so it gets clones. The reference
                // from cloning passes to the container, or is released here if add refuses the
                // clone.
                Object* copy = element->clone();
                if (copy && !add(copy))
                    copy->release();
            } else {
                // A borrowed element is shared with the source container and gets no reference.
                add(element);
            }
        }
    }
    setOwnsObjects(owning);
}

bool Container::save(const Storage& storage) const {
    // Storage without attributes is not an error for a container: nothing is written and saving
    // counts as done.
    Attributes* list = storage.getAttributes();
    if (!list)
        return true;
    // load does not read this number. It takes items until the queue gives no more.
    list->setInt("count", count());
    if (auto iterator = adopt(newIterator())) {
        while (!iterator->done()) {
            Object* element = iterator->next();
            list->queueAttribute("items",
                                 Variant(static_cast<IUnknown*>(element ? element->asObject() : nullptr)), 0);
        }
    }
    return true;
}

bool Container::load(const Storage& storage) {
    if (!ownsObjects()) {
        // From now on the container releases its elements: take a reference of the ones it
        // only borrowed so far.
        if (auto iterator = adopt(newIterator())) {
            while (!iterator->done())
                if (Object* element = iterator->next())
                    element->retain();
        }
        setOwnsObjects(true);
    }
    Attributes* list = storage.getAttributes();
    if (!list)
        return true;
    Variant value;
    // Stops when the queue is empty, at a value that is no object, or at an object without a
    // native Object behind it. Elements added up to then stay, and the result is still true.
    while (list->unqueueAttribute("items", value)) {
        if (!value.isObject())
            break;
        IUnknown* unknown = value.objectValue();
        Object* element = nativeObjectCast(unknown);
        if (!element) {
            if (unknown)
                unknown->release();  // handed over by the queue
            break;
        }
        // Whether the container kept the element is judged by its count, not by the result of add.
        // An unchanged count means the reference was not taken over and has to be given back.
        int32 before = count();
        add(element);  // takes over the reference
        if (count() == before)
            element->release();
    }
    return true;
}

tresult Container::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IContainer)
    QUORIX_QUERY_INTERFACE(iid, object, IMutableContainer)
    return Object::queryInterface(iid, object);
}

bool Container::addObject(IUnknown* object, int32) {
    // Only objects with a native Object behind them can be stored; others are refused.
    Object* element = nativeObjectCast(object);
    if (!element)
        return false;
    // An owning container takes over a reference, but the caller keeps its own, so one is added
    // beforehand and taken back if add refuses. A borrowing container stores the element
    // uncounted.
    if (ownsObjects())
        element->retain();
    if (add(element))
        return true;
    if (ownsObjects())
        element->release();
    return false;
}

IIterator* Container::createIterator() {
    Iterator* iterator = newIterator();
    return iterator ? iterator->asIterator() : nullptr;  // the new iterator's reference
}

bool Container::getProperty(Variant& value, const CString& name) {
    if (std::strcmp(name.text(), "count") == 0) {
        value = count();
        return true;
    }
    return false;
}

// True means that the method name is known, not that something was found. An unknown name returns
// false and leaves result untouched.
bool Container::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    if (std::strcmp(method, "at") == 0) {
        setObjectResult(result, at(message.getArg(0).asInt()));
        return true;
    }
    if (std::strcmp(method, "findEqual") == 0) {
        const Variant& argument = message.getArg(0);
        // A native object is searched with findEqual. Everything else, including an object without
        // a native side, is compared by its text further down.
        if (argument.isObject())
            if (Object* key = nativeObjectCast(argument.objectValue())) {
                setObjectResult(result, findEqual(*key));
                return true;
            }
        String text;
        argument.toString(text);
        // An empty text matches nothing, not even elements whose own text is empty, and result is
        // left as it was.
        if (text.isEmpty())
            return true;
        if (auto iterator = adopt(newIterator())) {
            while (!iterator->done()) {
                Object* element = iterator->next();
                String elementText;
                // Elements that cannot give a text are passed over. The first match in iteration
                // order wins.
                if (element && element->toString(elementText, 0) && elementText == text) {
                    setObjectResult(result, element);
                    break;
                }
            }
        }
        return true;
    }
    if (std::strcmp(method, "newIterator") == 0) {
        auto inner = adopt(newIterator());
        // The wrapper takes over the inner iterator. If the container supplies none, the script
        // gets a null object and the call still counts as handled.
        auto iterator = adopt(inner ? new RetainingIterator(std::move(inner), this) : nullptr);
        if (!iterator) {
            setObjectResult(result, nullptr);
            return true;
        }
        result.setObject(iterator->asObject());  // the value holds a reference of its own
        return true;
    }
    return false;
}

}  // namespace Quorix
