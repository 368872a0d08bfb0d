// Reads and writes the member files of one package on behalf of the objects stored there:
// objects in XML archives, objects that store themselves as a whole file (IStorable) and raw
// byte blocks. Reading happens at once. A write is a save task: a zip package queues it with
// its deferred writer and runs it when the package is written (IPackageWriter::writePackage);
// a folder package opens the member and runs it at once.
//
//     AutoPtr<IPackage> package;  // from GetPackageHandler()->openPackage
//     auto handler = adopt(new ArchiveHandler(package.get(), "preset"));
//     handler->saveObject(String::fromASCII("metainfo.xml"), "MetaInformation", &info);
//
// Queued tasks keep what they write, not the handler: a handler may live on the stack also
// when its package queues, and a package that is never written frees its tasks.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/packages/package.h"
#include "quorix/storage/archive.h"
#include "quorix/storage/storableobject.h"

namespace Quorix {

// A deferred write of one member; run answers kResultOk or kResultFailed.
class ArchiveSaveTask : public Object, public IPackageTask {
public:
    DECLARE_CLASS_ABSTRACT(ArchiveSaveTask, Object)

    QUORIX_UNKNOWN_FORWARD(Object)
};

class ArchiveHandler : public Object {
public:
    DECLARE_CLASS_ABSTRACT(ArchiveHandler, Object)

    // Saves an IStorable object through its own save.
    class StorableTask : public ArchiveSaveTask {
    public:
        DECLARE_CLASS(ArchiveHandler::StorableTask, ArchiveSaveTask)
        explicit StorableTask(IStorable* object = nullptr) : object(share(object)) {}
        tresult run(IStream& stream, IUnknown* progress) override;

    private:
        AutoPtr<IStorable> object;
    };

    // Saves an object as an XML archive under the root name, with the handler's archive name
    // and context (shared: once the handler is gone the context no longer names it).
    class XmlTask : public ArchiveSaveTask {
    public:
        DECLARE_CLASS(ArchiveHandler::XmlTask, ArchiveSaveTask)
        XmlTask() = default;
        XmlTask(const ArchiveHandler& handler, const CString& rootName, Object* object, int32 flags = 0)
            : archiveName(handler.archiveName), context(handler.context), rootName(rootName),
              object(share(object)), flags(flags) {}
        tresult run(IStream& stream, IUnknown* progress) override;

    private:
        MutableCString archiveName;
        AutoPtr<Attributes> context;
        MutableCString rootName;
        AutoPtr<Object> object;
        int32 flags = 0;
    };

    // Copies a data stream: a memory stream's whole block in one write, any other stream from
    // its start through the file utilities' stream copy.
    class ArrayTask : public ArchiveSaveTask {
    public:
        DECLARE_CLASS(ArchiveHandler::ArrayTask, ArchiveSaveTask)
        explicit ArrayTask(IStream* data = nullptr) : data(share(data)) {}
        tresult run(IStream& stream, IUnknown* progress) override;

    private:
        AutoPtr<IStream> data;
    };

    // The package is retained; archiveName names every archive the handler makes.
    ArchiveHandler(IPackage* package, const CString& archiveName);
    ~ArchiveHandler() override;
    ArchiveHandler(const ArchiveHandler&) = delete;
    ArchiveHandler& operator=(const ArchiveHandler&) = delete;

    // The member (relative to the package root) opened in a FileMode mode; null when it cannot
    // be opened or its name is refused.
    AutoPtr<IStream> openStream(const String& fileName, int32 mode) const;

    // Reads the object from the member's XML archive under rootName, creating only the allowed
    // classes. A missing member answers false quietly; one that does not load is reported as a
    // warning, and getLastError tells why.
    bool loadObject(const String& fileName, const CString& rootName, Object& object,
                    const AllowedClasses& allowed = AllowedClasses());
    // Lets the object load itself from the member; reported as loadObject is.
    bool loadStorable(const String& fileName, IStorable& object);
    // Why the last load failed (kCannotOpen for a missing member), with the member's name as
    // its file; kNone after one that succeeded.
    const Error& getLastError() const { return lastError; }

    // Queues the task with a deferred writer (a zip package), else writes the member now with
    // it: the answer is whether the writer took it, or whether the task succeeded.
    bool submitTask(const String& fileName, AutoPtr<ArchiveSaveTask> task, int32 flags);
    bool saveStorable(const String& fileName, IStorable* object, int32 flags = 0);
    bool saveObject(const String& fileName, const CString& rootName, Object* object);

    const CString& getArchiveName() const { return archiveName; }
    // The context of every archive the handler makes: "ArchiveHandler" = this handler (not
    // retained, and removed when the handler goes).
    Attributes& getContext() const { return *context; }
    // Handed to every task that runs at once; may be null.
    IUnknown* getProgress() const { return progress.get(); }
    void setProgress(IUnknown* object) { progress = share(object); }
    // Taken from the first live handler when that one works on the same package.
    IUnknown* getInherited() const { return inherited.get(); }
    void setInherited(IUnknown* object) { inherited = share(object); }

private:
    AutoPtr<IPackage> package;
    MutableCString archiveName;
    AutoPtr<Attributes> context;
    AutoPtr<IUnknown> progress;
    AutoPtr<IUnknown> inherited;
    Error lastError;

    void reportFailure(const String& fileName) const;
    void setLastError(Error::Code code, const char* message, const String& fileName);
};

}  // namespace Quorix
