// Dictionary objects and associations.
#include "quorix/object/stringdictionary.h"
#include "quorix/object/attributequeue.h"
#include "quorix/quorixtext.h"
#include "quorix/object/storage.h"

#include <cstring>

namespace Quorix {

namespace {

// One shared empty string, so that the accessors returning a reference have something valid to
// refer to when the inner dictionary could not be created. It is built on first use and lives
// until the program ends.
const String& emptyString() {
    static const String empty;
    return empty;
}

// The 8-bit counterpart of emptyString(), used by CStringDictionary in the same way.
const CString& emptyCString() {
    static const CString empty;
    return empty;
}

// A String read from 8-bit text as ASCII.
String asciiString(const CString& text) {
    String result;
    result.appendASCII(text.text());
    return result;
}

// Queues a new Association of key and value under the empty name (the queue owns it).
void queueAssociation(Attributes& list, const String& key, const String& value) {
    // A pair is stored as one object. All pairs share the same empty name, which is also the name
    // readAssociations() asks for. With kTakeOver the reference made by new passes to the queue,
    // so there is no release here.
    auto* association = new Association(key, value);
    if (association)
        list.queueAttribute(CString(), Variant(static_cast<IUnknown*>(association->asObject())),
                            IAttributeList::kTakeOver);
}

// Calls add with the key and value of each Association queued under the empty name.
template <class Add>
void readAssociations(const Storage& storage, Add add) {
    // Storage without attributes, or without such a queue, leads to a null iterator. add is then
    // not called, and a dictionary being loaded stays empty.
    Attributes* list = storage.getAttributes();
    auto iterator = adopt(list ? list->newQueueIterator(CString(), &Object::metaClass) : nullptr);
    if (!iterator)
        return;
    // The walk ends on done(), not on a null element. Null elements and objects of other classes
    // are skipped, so one foreign entry does not cut off the pairs behind it.
    while (!iterator->done()) {
        Object* element = iterator->next();
        if (element && element->canCast(&Association::metaClass))
            if (auto* association = dynamic_cast<Association*>(element))
                add(*association);
    }
}

}  // namespace

//------------------------------------------------------------------------------------------
// StringDictionary
//------------------------------------------------------------------------------------------

DEFINE_CLASS(StringDictionary, Object)

StringDictionary::StringDictionary() : dictionary(adopt(CreateStringDictionary())) {}

// The copy gets an inner dictionary of its own and takes over the entries, so later changes to one
// object do not reach the other. If either inner dictionary is missing, no entries are copied.
StringDictionary::StringDictionary(const StringDictionary& other)
    : Object(other), IStringDictionary(), dictionary(adopt(CreateStringDictionary())) {
    if (dictionary && other.dictionary)
        dictionary->copyFrom(*other.dictionary);
}

// Compares by lookup, not by position: a=1, b=2 equals b=2, a=1. An object that cannot be cast to
// this class is compared by identity.
bool StringDictionary::equals(const Object& other) const {
    if (!other.canCast(&StringDictionary::metaClass))
        return this == &other;
    const auto* dict = dynamic_cast<const StringDictionary*>(&other);
    // The counts must match first, because the loop below only walks the keys of this dictionary.
    // Without the check, a=1 would equal a=1, b=2.
    if (!dict || dict->count() != count())
        return false;
    for (int32 i = 0; i < count(); i++)
        if (dict->lookup(keyAt(i)).compare(valueAt(i), 0) != 0)
            return false;
    return true;
}

// Queues one Association for each entry, in index order. The case setting is not stored. The
// result is true even when the storage has no attributes.
bool StringDictionary::save(const Storage& storage) const {
    if (Attributes* list = storage.getAttributes())
        for (int32 i = 0; i < count(); i++)
            queueAssociation(*list, keyAt(i), valueAt(i));
    return true;
}

// Clears first, so loading replaces the entries instead of merging with them. The case setting
// stays as it was.
bool StringDictionary::load(const Storage& storage) {
    removeAll();
    readAssociations(storage, [this](const Association& association) {
        append(association.getKey(), association.getValue());
    });
    return true;
}

tresult StringDictionary::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStringDictionary)
    return Object::queryInterface(iid, object);
}

// Without an inner dictionary the object reads as case-sensitive and empty, so callers need no
// separate check for a failed creation.
bool StringDictionary::isCaseSensitive() const {
    return !dictionary || dictionary->isCaseSensitive();
}

void StringDictionary::setCaseSensitive(bool caseSensitive) {
    if (dictionary)
        dictionary->setCaseSensitive(caseSensitive);
}

// Zero for a missing inner dictionary makes the loops in equals() and save() do nothing.
int32 StringDictionary::count() const {
    return dictionary ? dictionary->count() : 0;
}

// The index goes on to the inner dictionary unchecked. The loops in this class keep it from 0 to
// count() - 1.
const String& StringDictionary::keyAt(int32 index) const {
    return dictionary ? dictionary->keyAt(index) : emptyString();
}

const String& StringDictionary::valueAt(int32 index) const {
    return dictionary ? dictionary->valueAt(index) : emptyString();
}

// Without an inner dictionary the answer is the shared empty string, which a caller cannot tell
// from an empty value stored under the key.
const String& StringDictionary::lookup(const String& key) const {
    return dictionary ? dictionary->lookup(key) : emptyString();
}

// The inner dictionary is missing only if it could not be created, hence kOutOfMemory. Otherwise
// the inner result is passed on, as in the other methods that return a tresult.
tresult StringDictionary::set(const String& key, const String& value) {
    return dictionary ? dictionary->set(key, value) : kOutOfMemory;
}

tresult StringDictionary::append(const String& key, const String& value) {
    return dictionary ? dictionary->append(key, value) : kOutOfMemory;
}

void StringDictionary::remove(const String& key) {
    if (dictionary)
        dictionary->remove(key);
}

void StringDictionary::removeAll() {
    if (dictionary)
        dictionary->removeAll();
}

tresult StringDictionary::copyFrom(const IStringDictionary& other) {
    return dictionary ? dictionary->copyFrom(other) : kOutOfMemory;
}

tresult StringDictionary::convertInto(ICStringDictionary& target, uint32 encoding) const {
    return dictionary ? dictionary->convertInto(target, encoding) : kOutOfMemory;
}

//------------------------------------------------------------------------------------------
// CStringDictionary
//------------------------------------------------------------------------------------------

DEFINE_CLASS(CStringDictionary, Object)

CStringDictionary::CStringDictionary() : dictionary(adopt(CreateCStringDictionary())) {}

// As in StringDictionary, the entries go into a separate inner dictionary, so the two objects can
// change independently.
CStringDictionary::CStringDictionary(const CStringDictionary& other)
    : Object(other), ICStringDictionary(), dictionary(adopt(CreateCStringDictionary())) {
    if (dictionary && other.dictionary)
        dictionary->copyFrom(*other.dictionary);
}

bool CStringDictionary::equals(const Object& other) const {
    if (!other.canCast(&CStringDictionary::metaClass))
        return this == &other;
    const auto* dict = dynamic_cast<const CStringDictionary*>(&other);
    if (!dict || dict->count() != count())
        return false;
    // The values are compared byte for byte, so "On" and "on" differ whatever the case setting is.
    for (int32 i = 0; i < count(); i++)
        if (std::strcmp(dict->lookup(keyAt(i)).text(), valueAt(i).text()) != 0)
            return false;
    return true;
}

// Association holds wide strings, so keys and values are widened as ASCII first. The stored form
// is the same as that of StringDictionary, and either class can read what the other saved.
bool CStringDictionary::save(const Storage& storage) const {
    if (Attributes* list = storage.getAttributes())
        for (int32 i = 0; i < count(); i++)
            queueAssociation(*list, asciiString(keyAt(i)), asciiString(valueAt(i)));
    return true;
}

bool CStringDictionary::load(const Storage& storage) {
    removeAll();
    // Narrows both strings back to ASCII, the reverse of save(). The temporary strings live until
    // append() returns.
    readAssociations(storage, [this](const Association& association) {
        append(MutableCString(association.getKey(), Encoding::kASCII),
               MutableCString(association.getValue(), Encoding::kASCII));
    });
    return true;
}

tresult CStringDictionary::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICStringDictionary)
    return Object::queryInterface(iid, object);
}

bool CStringDictionary::isCaseSensitive() const {
    return !dictionary || dictionary->isCaseSensitive();
}

void CStringDictionary::setCaseSensitive(bool caseSensitive) {
    if (dictionary)
        dictionary->setCaseSensitive(caseSensitive);
}

int32 CStringDictionary::count() const {
    return dictionary ? dictionary->count() : 0;
}

const CString& CStringDictionary::keyAt(int32 index) const {
    return dictionary ? dictionary->keyAt(index) : emptyCString();
}

const CString& CStringDictionary::valueAt(int32 index) const {
    return dictionary ? dictionary->valueAt(index) : emptyCString();
}

const CString& CStringDictionary::lookup(const CString& key) const {
    return dictionary ? dictionary->lookup(key) : emptyCString();
}

tresult CStringDictionary::set(const CString& key, const CString& value) {
    return dictionary ? dictionary->set(key, value) : kOutOfMemory;
}

tresult CStringDictionary::append(const CString& key, const CString& value) {
    return dictionary ? dictionary->append(key, value) : kOutOfMemory;
}

void CStringDictionary::remove(const CString& key) {
    if (dictionary)
        dictionary->remove(key);
}

void CStringDictionary::removeAll() {
    if (dictionary)
        dictionary->removeAll();
}

tresult CStringDictionary::copyFrom(const ICStringDictionary& other) {
    return dictionary ? dictionary->copyFrom(other) : kOutOfMemory;
}

tresult CStringDictionary::convertInto(IStringDictionary& target, uint32 encoding) const {
    return dictionary ? dictionary->convertInto(target, encoding) : kOutOfMemory;
}

//------------------------------------------------------------------------------------------
// Association
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Association, Object)

bool Association::save(const Storage& storage) const {
    // load() reads these same two names, so a change to either must be made in both methods.
    if (Attributes* list = storage.getAttributes()) {
        list->setAttribute("key", Variant(key), 0);
        list->setAttribute("value", Variant(value), 0);
    }
    return true;
}

// A missing attribute empties its member, so an Association that is loaded again keeps no text
// from before. The result is true in either case.
bool Association::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    Variant stored;
    if (list && list->getAttribute(stored, "key"))
        stored.toString(key);
    else
        key.empty();
    // Clears the value left from the key, so that the second read starts from an empty variant.
    stored.clear();
    if (list && list->getAttribute(stored, "value"))
        stored.toString(value);
    else
        value.empty();
    return true;
}

}  // namespace Quorix
