/*
 * Loads and saves the members of a package, either as XML archives or through an object's own
 * storage format. A load opens the member, reads it at once and leaves the reason for a failure in
 * lastError. A save is wrapped in a task that can write to whatever stream it is given; submitTask
 * either hands the task to the package's writer or runs it immediately on a newly created member.
 * The archives used for loading share the handler's context list, in which the handler is entered
 * from its construction to its destruction.
 */
#include "quorix/storage/archivehandler.h"

#include "quorix/memorystream.h"
#include "quorix/object/url.h"
#include "quorix/storage/runtime.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/system/system.h"

#include <mutex>

namespace Quorix {

DEFINE_CLASS_ABSTRACT(ArchiveSaveTask, Object)
DEFINE_CLASS_ABSTRACT(ArchiveHandler, Object)
DEFINE_CLASS_RECORD(ArchiveHandler::StorableTask, ArchiveSaveTask, nullptr,
                    CLASS_CREATE_FUNCTION(ArchiveHandler::StorableTask), false)
DEFINE_CLASS_CLONE(ArchiveHandler::StorableTask)
DEFINE_CLASS_RECORD(ArchiveHandler::XmlTask, ArchiveSaveTask, nullptr, CLASS_CREATE_FUNCTION(ArchiveHandler::XmlTask),
                    false)
DEFINE_CLASS_CLONE(ArchiveHandler::XmlTask)
DEFINE_CLASS_RECORD(ArchiveHandler::ArrayTask, ArchiveSaveTask, nullptr,
                    CLASS_CREATE_FUNCTION(ArchiveHandler::ArrayTask), false)
DEFINE_CLASS_CLONE(ArchiveHandler::ArrayTask)

namespace {

// The first handler alive in the process; later handlers of its package take its inherited
// reference.
std::mutex firstLock;
// Holds no reference. It is read and changed only under firstLock, and the destructor of the
// handler it points to clears it.
ArchiveHandler* firstHandler = nullptr;

}  // namespace

tresult ArchiveSaveTask::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPackageTask)
    return Object::queryInterface(iid, object);
}

tresult ArchiveHandler::StorableTask::run(IStream& stream, IUnknown*) {
    return object && object->save(stream) ? kResultOk : kResultFailed;
}

tresult ArchiveHandler::XmlTask::run(IStream& stream, IUnknown*) {
    if (!context || !object)
        return kResultFailed;
    // The archive is made only when the task runs, because the stream is not known before; the
    // name and flags wait in the task until then.
    XmlArchive archive(&stream, context.get());
    archive.name = archiveName;
    archive.flags = flags;
    return archive.saveObject(rootName, *object) ? kResultOk : kResultFailed;
}

tresult ArchiveHandler::ArrayTask::run(IStream& stream, IUnknown* progress) {
    if (!data)
        return kResultFailed;
    // A memory stream is written straight from its block, from the start and whatever its current
    // position. A write that takes fewer bytes than the block holds counts as a failure.
    if (auto block = queryInterfacePtr<IMemoryStream>(data.get())) {
        int32 size = block->getSize();
        // An empty block is a success with nothing written.
        if (size <= 0)
            return kResultOk;
        return stream.write(block->getMemoryAddress(), size) == size ? kResultOk : kResultFailed;
    }
    // The stream may have been left at any position by whoever filled it, so it is rewound first;
    // one that cannot seek to 0 fails the task.
    if (data->seek(0, IStream::kSeekSet) != 0)
        return kResultFailed;
    return GetFileUtilities()->copyStream(&stream, data.get(), progress, -1) ? kResultOk : kResultFailed;
}

ArchiveHandler::ArchiveHandler(IPackage* package, const CString& archiveName)
    : package(share(package)), archiveName(archiveName), context(adopt(new Attributes)) {
    context->setObject("ArchiveHandler", static_cast<Object*>(this), 0);
    // The lock covers the comparison and the copy of inherited, so that the first handler cannot
    // finish its destructor on another thread in between.
    std::lock_guard guard(firstLock);
    if (!firstHandler)
        firstHandler = this;
    else if (firstHandler->package.get() == package)
        inherited = firstHandler->inherited;
}

ArchiveHandler::~ArchiveHandler() {
    // Queued tasks may still use the context.
    context->removeAttribute("ArchiveHandler");
    // Only the first handler clears the pointer. The next handler constructed then becomes the
    // first, even if older ones are still alive.
    std::lock_guard guard(firstLock);
    if (firstHandler == this)
        firstHandler = nullptr;
}

// The caller owns the stream through the AutoPtr. No package gives null, just as a member that
// cannot be opened does, so callers test once.
AutoPtr<IStream> ArchiveHandler::openStream(const String& fileName, int32 mode) const {
    if (!package)
        return nullptr;
    return adopt(package->openStream(fileName, mode, 0));
}

void ArchiveHandler::reportFailure(const String& fileName) const {
    reportWarning("Failed to load \"%s\" from package!\n", MutableCString(fileName, Encoding::kASCII).text());
}

void ArchiveHandler::setLastError(Error::Code code, const char* message, const String& fileName) {
    lastError.code = code;
    // A null message leaves the text already in lastError as it is.
    if (message)
        lastError.message = String::fromASCII(message);
    lastError.file = fileName;
}

bool ArchiveHandler::loadObject(const String& fileName, const CString& rootName, Object& object,
                                const AllowedClasses& allowed) {
    // Clears the result of an earlier call, so that after a success lastError does not show an old
    // failure.
    lastError = Error();
    auto stream = openStream(fileName, FileMode::kRead);
    if (!stream) {
        setLastError(Error::kCannotOpen, "The member cannot be opened", fileName);
        return false;
    }
    XmlArchive archive(stream.get(), context.get());
    archive.name = archiveName;
    if (archive.loadObject(rootName, object, allowed))
        return true;
    // The archive knows only its stream, so the member's name is added here. If it failed without
    // recording a reason, a general refusal is set instead, so a false answer always comes with an
    // error.
    lastError = archive.getError();
    if (lastError.failed())
        lastError.file = fileName;
    else
        setLastError(Error::kRefusedObject, "The member was refused", fileName);
    reportFailure(fileName);
    return false;
}

bool ArchiveHandler::loadStorable(const String& fileName, IStorable& object) {
    lastError = Error();
    auto stream = openStream(fileName, FileMode::kRead);
    if (!stream) {
        setLastError(Error::kCannotOpen, "The member cannot be opened", fileName);
        return false;
    }
    // The object reads the stream itself and answers only true or false, so every failure here
    // gets the same general error.
    if (object.load(*stream))
        return true;
    setLastError(Error::kRefusedObject, "The member was refused", fileName);
    reportFailure(fileName);
    return false;
}

bool ArchiveHandler::submitTask(const String& fileName, AutoPtr<ArchiveSaveTask> task, int32 flags) {
    if (!task || !package)
        return false;
    if (auto writer = queryInterfacePtr<IPackageWriter>(package.get())) {
        Url location;
        writer->getLocation(location);
        // Only a package whose location is not a folder gets the task through its writer. The
        // answer is then that of addTask and not the result of the task's run.
        if (location.getType() != IUrl::kFolder)
            return writer->addTask(fileName, task.get(), flags);
    }
    // A folder, or a package without a writer interface, is written before this call returns. The
    // flags play no part here, and the answer tells whether the task itself succeeded.
    auto stream = openStream(fileName, FileMode::kCreate);
    if (!stream)
        return false;
    return task->run(*stream, progress.get()) == kResultOk;
}

bool ArchiveHandler::saveStorable(const String& fileName, IStorable* object, int32 flags) {
    return submitTask(fileName, adopt(new StorableTask(object)), flags);
}

// As with saveStorable, true can mean that the task was accepted or that it has run, depending on
// the path submitTask takes.
bool ArchiveHandler::saveObject(const String& fileName, const CString& rootName, Object* object) {
    return submitTask(fileName, adopt(new XmlTask(*this, rootName, object)), 0);
}

}  // namespace Quorix
