// Objects stored as whole files.
#include "quorix/storage/storableobject.h"

#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

#include "quorix/autoptr.h"
#include "quorix/memorystream.h"

namespace Quorix {

namespace {

const MethodDefinition kStorableObjectMethods[] = {
    {"saveToFile", "path", "bool"},
    {"loadFromFile", "path", "bool"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

// Static record: not in the class registry.
DEFINE_CLASS_STATIC(StorableObject, Object, kStorableObjectMethods, nullptr)
DEFINE_CLASS_CLONE(StorableObject)

bool StorableObject::save(IStream&) const {
    return false;
}

bool StorableObject::load(IStream&) {
    return false;
}

bool StorableObject::saveToFile(const IUrl& location) const {
    MemoryStream content;
    if (!save(static_cast<IStream&>(content)))
        return false;
    auto file = adopt(GetFileSystem()->openStream(location, FileMode::kCreate, 0));
    if (file == nullptr)
        return false;
    const int32 size = content.getSize();
    return size == 0 || file->write(content.getMemoryAddress(), size) == size;
}

bool StorableObject::loadFromFile(const IUrl& location) {
    auto file = adopt(GetFileSystem()->openStream(location, FileMode::kRead, 0));
    return file != nullptr && load(*file);
}

bool StorableObject::invokeMethod(Variant& result, const IMessage& message) {
    const CString& method = message.getID();
    const bool save = method == CString("saveToFile");
    if (!save && method != CString("loadFromFile"))
        return Object::invokeMethod(result, message);
    const Variant& argument = message.getArg(0);
    bool done = false;
    if (auto location = adopt(argument.isObject() ? queryInterfaceOf<IUrl>(argument.objectValue()) : nullptr))
        done = save ? saveToFile(*location) : loadFromFile(*location);
    result.setBool(done);
    return true;
}

}  // namespace Quorix
