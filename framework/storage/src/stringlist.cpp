// String lists and the condition state of XML readers.
#include "quorix/storage/stringlist.h"
#include "quorix/storage/xmlcondition.h"

#include "quorix/object/attributes.h"
#include "quorix/object/iterator.h"
#include "quorix/object/storage.h"
#include "quorix/storage/configuration.h"
#include "quorix/system/system.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace Quorix {

//------------------------------------------------------------------------------------------
// StringList
//------------------------------------------------------------------------------------------

DEFINE_CLASS(StringList, Object)

StringList::StringList(const StringList& other) : Object(other) {
    // Going through add gives the copy its own boxed strings, so the two lists share no entries.
    for (const auto& entry : other.entries)
        add(entry->getText());
}

// An index out of range gives an empty string, which a caller can't tell from an empty entry
// without checking count().
String StringList::at(int32 index) const {
    if (index < 0 || index >= count())
        return String();
    return entries[size_t(index)]->getText();
}

int32 StringList::indexOf(const String& text) const {
    for (int32 i = 0; i < count(); i++)
        if (entries[size_t(i)]->getText().compare(text, 0) == 0)
            return i;
    return -1;
}

bool StringList::contains(const String& text) const {
    return indexOf(text) >= 0;
}

void StringList::add(const String& text) {
    if (auto entry = adopt(new Boxed::String(text)))
        entries.push_back(std::move(entry));
}

void StringList::addOnce(const String& text) {
    if (!contains(text))
        add(text);
}

// Removes the first match and leaves later duplicates: taking "a" from a, b, a leaves b, a. False
// means the text was not in the list.
bool StringList::remove(const String& text) {
    const int32 index = indexOf(text);
    if (index < 0)
        return false;
    entries.erase(entries.begin() + index);
    return true;
}

bool StringList::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    // The strings are queued under the empty name, which load asks for again. They are passed with
    // kShare because this list goes on holding them.
    for (const auto& entry : entries)
        list->queueAttribute(CString(), Variant(entry->asUnknown()), IAttributeList::kShare);
    return true;
}

// Appends to the entries already there and does not clear them. Storage without attributes or
// without a queue counts as an empty list, not as a failure.
bool StringList::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    auto iterator = adopt(list ? list->newQueueIterator(CString(), &Boxed::String::metaClass) : nullptr);
    if (!iterator)
        return true;
    // The entry still belongs to the stored queue, so share takes a further reference where adopt
    // would take over one that is not ours. Objects of another type are passed over.
    while (!iterator->done())
        if (auto* entry = dynamic_cast<Boxed::String*>(iterator->next()))
            entries.push_back(share(entry));
    return true;
}

//------------------------------------------------------------------------------------------
// XmlCondition
//------------------------------------------------------------------------------------------

namespace {

std::string ascii(const String& text) {
    return MutableCString(text, Encoding::kASCII).text();
}

bool startsWith(const std::string& text, const char* prefix) {
    // Comparing at most the prefix length from position 0 is valid for a text shorter than the
    // prefix too; it then just compares unequal.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Read from the registry again at each "defined" test, so a changed setting counts from the next
// instruction on. Without the setting the text is empty.
std::string definitions() {
    Variant value;
    if (!Registry::instance().getValue(value, "XML.Parsers", "definitions"))
        return std::string();
    String text;
    value.toString(text);
    return ascii(text);
}

}  // namespace

// The language is asked for once, at the first call, and kept. A language changed later does not
// affect conditions in this process.
const MutableCString& XmlCondition::getLanguage() {
    static const MutableCString& code = *[] {
        String language;
        if (ILocaleManager* manager = GetLocaleManager())
            manager->getLanguage(language);
        return new MutableCString(language, Encoding::kASCII);  // kept until exit
    }();
    return code;
}

// Turns one instruction into the new skip state. For example "platform" with "mac,win" reads on,
// with "linux" it skips, and "not:platform" with "win" skips.
void XmlCondition::evaluate(const String& keyText, const String& valueText) {
    std::string key = ascii(keyText);
    const std::string value = ascii(valueText);
    // Needed at the end for "nested:", after skip has been overwritten by the test.
    const bool before = skip;
    // "nested:" is taken off before "not:" is looked for, so the two combine in the order
    // "nested:not:platform" and not the other way round.
    const bool nested = startsWith(key, "nested:");
    if (nested)
        key.erase(0, std::strlen("nested:"));
    const bool negated = startsWith(key, "not:");
    if (negated)
        key.erase(0, std::strlen("not:"));

    bool tested = true;
    bool read = false;
    if (key == "platform")
        read = contains(value, "win");
    else if (key == "platform_arch")
        read = contains(value, "win_x64");
    else if (key == "platform64" || key == "desktop_platform")
        read = value != "0";
    else if (key == "config")
        read = strcasecmp(value.c_str(), "release") == 0;
    else if (key == "language")
        read = contains(value, getLanguage().text());
    else if (key == "defined")
        read = contains(definitions(), value);
    else
        tested = false;
    // A known key with an empty value switches reading on again and so ends a condition. An
    // unknown key leaves the state as it was.
    if (tested)
        skip = value.empty() ? false : !read;
    if (negated)
        skip = !skip;
    // A nested condition can narrow what is read but can't switch reading on inside content that
    // was already being skipped.
    if (nested && before)
        skip = true;
}

}  // namespace Quorix
