// Objects stored as whole files.
#include "quorix/storage/storableobject.h"

#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/xmlarchive.h"

#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

#include "quorix/autoptr.h"
#include "quorix/memorystream.h"

namespace Quorix {

namespace {

// The names here are the ones invokeMethod compares against, so a method added to this table needs
// a branch there too. The null row ends the table.
const MethodDefinition kStorableObjectMethods[] = {
    {"saveToFile", "path", "bool"},
    {"loadFromFile", "path", "bool"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Static record: not in the class registry.
DEFINE_CLASS_STATIC(StorableObject, Object, kStorableObjectMethods, nullptr)
DEFINE_CLASS_CLONE(StorableObject)

tresult StorableObject::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStorable)
    return Object::queryInterface(iid, object);
}

// Subclasses that write another format override this together with save and load, as
// JsonStorableObject does; the three have to agree.
bool StorableObject::getFormat(FileType& format) const {
    format = *GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kXmlType);
    return true;
}

bool StorableObject::save(IStream& stream) const {
    // The root element gets the stored name of the class, and loadXml asks for the same name.
    // XmlListReader refuses a document whose root is called anything else.
    XmlArchive archive(&stream);
    return archive.saveObject(Archive::getStoredName(*this), *this);
}

bool StorableObject::load(IStream& stream) {
    return loadXml(stream);
}

bool StorableObject::loadXml(IStream& stream) {
    XmlArchive archive(&stream);
    return archive.loadObject(Archive::getStoredName(*this), *this, getAllowedClasses());
}

// By default no class is listed for the objects inside a file. A subclass whose state holds other
// objects returns its own list here, and load and loadXml pass it to the archive.
const AllowedClasses& StorableObject::getAllowedClasses() const {
    static const AllowedClasses* none = new AllowedClasses;  // kept until exit
    return *none;
}

bool StorableObject::saveToFile(const IUrl& location) const {
    // The object is written to memory first, and the file is created after that has worked. A
    // failing save therefore leaves an existing file as it was.
    MemoryStream content;
    if (!save(static_cast<IStream&>(content)))
        return false;
    auto file = adopt(GetFileSystem()->openStream(location, FileMode::kCreate, 0));
    if (file == nullptr)
        return false;
    const int32 size = content.getSize();
    // Empty content counts as saved without a write call. Otherwise a short write is a failure: 80
    // of 120 bytes written returns false.
    return size == 0 || file->write(content.getMemoryAddress(), size) == size;
}

bool StorableObject::loadFromFile(const IUrl& location) {
    auto file = adopt(GetFileSystem()->openStream(location, FileMode::kRead, 0));
    return file != nullptr && load(*file);
}

// Calls loadXml directly instead of load, so a class whose load reads another format, such as
// JsonStorableObject, can still read an XML file.
bool StorableObject::loadXmlFromFile(const IUrl& location) {
    auto file = adopt(GetFileSystem()->openStream(location, FileMode::kRead, 0));
    return file != nullptr && loadXml(*file);
}

// The return value says whether the method name was known; whether the file was saved or loaded
// goes into result. Names other than these two are left to Object.
bool StorableObject::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    const bool save = method == CString("saveToFile");
    if (!save && method != CString("loadFromFile"))
        return Object::invokeMethod(result, message);
    const Variant& argument = message.getArg(0);
    bool done = false;
    // An argument that is no object, or an object without IUrl, gives a null location. Then no
    // file is touched and result is false.
    if (auto location = adopt(argument.isObject() ? queryInterfaceOf<IUrl>(argument.objectValue()) : nullptr))
        done = save ? saveToFile(*location) : loadFromFile(*location);
    result.setBool(done);
    return true;
}

//------------------------------------------------------------------------------------------
// JsonStorableObject
//------------------------------------------------------------------------------------------

DEFINE_CLASS(JsonStorableObject, StorableObject)

bool JsonStorableObject::getFormat(FileType& format) const {
    format = *GetFileTypeRegistry()->getBuiltInFileType(IFileTypeRegistry::kJsonType);
    return true;
}

// The root has no name in JSON, so save and load both pass an empty one and must stay alike in
// this.
bool JsonStorableObject::save(IStream& stream) const {
    JsonArchive archive(&stream);
    return archive.saveObject(CString(), *this);
}

bool JsonStorableObject::load(IStream& stream) {
    JsonArchive archive(&stream);
    return archive.loadObject(CString(), *this, getAllowedClasses());
}

}  // namespace Quorix
