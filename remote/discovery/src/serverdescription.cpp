/*
 * Describes one server as plain values that can be filled from a discovered service record,
 * compared, and written to or read from storage attributes. Filling from a record sets only what
 * the record carries, so the ids, host and port keep their values. Saving and loading share the
 * same attribute keys, which have to change together. The class id travels as text in both the
 * record and the storage, and replaces the current one only when it parses.
 */
#include "quorix/discovery/serverdescription.h"

#include <cstring>

#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"

namespace Quorix {

DEFINE_CLASS(ServerDescription, Object)

namespace {

String textOf(const char* utf8) {
    return utf8 ? String::fromUTF8(utf8) : String();
}

// A class id text as ASCII (at most 127 characters) read into id; id stays on failure.
void scanClassId(UID& id, const String& text) {
    MutableCString ascii(text, Encoding::kASCII);
    char buffer[128] = {};
    // Copying at most 127 characters into the zeroed buffer keeps the last byte as terminator,
    // even for longer text.
    std::strncpy(buffer, ascii.text(), sizeof buffer - 1);
    UID read;
    if (read.scan(buffer))
        id = read;
}

String stringAttribute(Attributes& attributes, const CString& key) {
    Variant value;
    String text;
    if (attributes.getAttribute(value, key))
        value.toString(text);
    return text;
}

}  // namespace

void ServerDescription::fillFromService(const Nembra::ServiceRecord& record) {
    version = String();
    name = textOf(record.name);
    // Searches from the end, so only the last slash separates the version: "Strip/A/2.0" gives
    // name "Strip/A" and version "2.0". Without a slash the version stays empty.
    for (int32 i = name.length() - 1; i >= 0; i--)
        if (name.at(i) == '/') {
            // Must come before the name is shortened, because the version is cut from the same
            // string.
            version = name.subString(i + 1);
            name = name.subString(0, i);
            break;
        }
    category = textOf(record.category);
    if (record.classId) {
        UID read;
        if (read.scan(record.classId))
            classId = read;
    }
    persistentId = textOf(record.persistentId);
    flags = int32(record.flags);
}

// An object of another class compares unequal. hostName takes no part, so descriptions differing
// only there are equal.
bool ServerDescription::equals(const Object& other) const {
    auto* d = dynamic_cast<const ServerDescription*>(&other);
    return d && serverId == d->serverId && serverContext == d->serverContext && hostAddress == d->hostAddress &&
           port == d->port && name == d->name && version == d->version && category == d->category &&
           classId == d->classId && flags == d->flags && persistentId == d->persistentId;
}

bool ServerDescription::save(const Storage& storage) const {
    Attributes* a = storage.getAttributes();
    // Having no attributes counts as success, with nothing written.
    if (!a)
        return true;
    char idText[40] = {};
    classId.print(idText);
    a->setInt("serverId", serverId);
    a->setInt("serverContext", serverContext);
    a->setString("hostAddress", hostAddress);
    a->setString("hostName", hostName);
    a->setInt("port", port);
    a->setString("name", name);
    a->setString("version", version);
    a->setString("category", category);
    a->setString("classId", String::fromASCII(idText));
    a->setInt("flags", flags);
    a->setString("persistentId", persistentId);
    return true;
}

bool ServerDescription::load(const Storage& storage) {
    Attributes* a = storage.getAttributes();
    if (!a)
        return true;
    serverId = int32(a->getInt("serverId"));
    serverContext = int32(a->getInt("serverContext"));
    hostAddress = stringAttribute(*a, "hostAddress");
    hostName = stringAttribute(*a, "hostName");
    // Keeps the low 16 bits, so a stored 65537 loads as 1.
    port = uint16(a->getInt("port") & 0xFFFF);
    name = stringAttribute(*a, "name");
    version = stringAttribute(*a, "version");
    category = stringAttribute(*a, "category");
    scanClassId(classId, stringAttribute(*a, "classId"));
    flags = int32(a->getInt("flags"));
    persistentId = stringAttribute(*a, "persistentId");
    return true;
}

tresult ServerDescription::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IServerDescription)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
