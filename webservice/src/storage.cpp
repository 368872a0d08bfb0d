// Cloud storage and collaboration calls, their lists, and asset uploads.
#include "tessaly/webservice/webservice.h"
#include "quorix/system/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessaly {

namespace {

// Sends the storage and collaboration calls, turns their answers into lists, and runs an asset
// upload from start to end. uploadAsset checks the file and hands an AssetUpload to the transfer
// manager as the task of a transfer. That task creates the asset at the service, PUTs the file to
// the address it gets back, reports progress now and then, and completes the transfer once the
// service has been sent 100 %. At most one API call is current at a time, held in pending, and the
// file itself travels in put. Completion handlers and HTTP notifications drive the steps, so each
// of them must cope with events that come at once or late.
std::string utf8Of(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// An empty value is not sent at all, so a caller cannot use one to clear something at the service.
void setWhenSet(Request& request, const char* key, const String& value) {
    if (!value.isEmpty())
        request.parameters.set(key, utf8Of(value));
}

// The slash is kept because it separates path segments.
bool keptInPath(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// The URL with every byte of its path outside the unreserved set and "/" percent-encoded.
std::string encodeUrlPath(const std::string& url) {
    const size_t scheme = url.find("://");
    // The search starts behind "://", so the slashes of the scheme are not taken for the path.
    // Text without a scheme is all path.
    const size_t pathStart = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
    // Only a host, with no slash after it: there is nothing to encode.
    if (pathStart == std::string::npos)
        return url;
    // The query and fragment are copied as they are; encoding their '=' and '&' would change their
    // meaning.
    size_t pathEnd = url.find_first_of("?#", pathStart);
    if (pathEnd == std::string::npos)
        pathEnd = url.size();
    static const char digits[] = "0123456789ABCDEF";
    std::string out = url.substr(0, pathStart);
    for (size_t i = pathStart; i < pathEnd; i++) {
        // Unsigned, so a byte above 127 gives an index from 0 to 15 below and not a negative one.
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (keptInPath(c)) {
            out += char(c);
        } else {
            // A space, 0x20, becomes "%20". A '%' is encoded as well, so "a%20b" would turn into
            // "a%2520b": the path must come in unencoded.
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out + url.substr(pathEnd);
}

}  // namespace

namespace {

template <class List>
AutoPtr<List> makeResultList(IUnknown* result) {
    // Finds the list in whichever form the answer has it: a single object is read as one item, a
    // list filled during parsing is shared without copying, and an array in the tree is read item
    // by item. Null stands for a result of another class, an answer of no such form, or items that
    // cannot be read.
    auto* serverResult = nativeCast<ServerResult>(result);
    if (!serverResult)
        return AutoPtr<List>();
    auto list = adopt(new List);
    if (Attributes* object = serverResult->getResponseObject()) {
        if (!list->readItem(*object))
            return AutoPtr<List>();
    } else if (ResultList* read = serverResult->getResultList()) {
        // Read while the answer came: the result's own list.
        return read->canCast(&List::metaClass) ? share(static_cast<List*>(read)) : AutoPtr<List>();
    } else if (AttributeQueue* array = serverResult->getResponseArray()) {
        if (!list->readItems(*array))
            return AutoPtr<List>();
    } else {
        return AutoPtr<List>();
    }
    return list;
}

}  // namespace

AutoPtr<StorageList> makeStorageList(IUnknown* result) {
    return makeResultList<StorageList>(result);
}

AutoPtr<CollaboratorList> makeCollaboratorList(IUnknown* result) {
    return makeResultList<CollaboratorList>(result);
}

// True only says that the answer was an object. uploadUrl may still be empty, which onAssetCreated
// checks before it uses the address.
bool readCreateAssetResult(std::string& uploadUrl, String& assetId, IUnknown* result) {
    auto* serverResult = nativeCast<ServerResult>(result);
    Attributes* object = serverResult ? serverResult->getResponseObject() : nullptr;
    if (!object)
        return false;
    uploadUrl = encodeUrlPath(utf8Of(object->getString("uploadUrl")));
    assetId = object->getString("assetId");
    return true;
}

// Server: storage

IAsyncOperation* Server::getStorageStats(const RequestParameters& p) {
    Request request("user/storage/stats");
    return getRequest(request, &p);
}

IAsyncOperation* Server::listStorageFolder(const StorageParameters& p) {
    Request request("user/storage");
    request.parameters.set("categoryId", utf8Of(p.categoryId));
    setWhenSet(request, "parentId", p.parentId);
    // The list passed here is filled while the answer is parsed; makeStorageList later picks it up
    // from the result.
    return getRequest(request, &p, adopt(new StorageList));
}

IAsyncOperation* Server::createStorageFolder(const StorageParameters& p) {
    Request request("user/storage/create_folder");
    request.parameters.set("categoryId", utf8Of(p.categoryId));
    setWhenSet(request, "parentId", p.parentId);
    request.parameters.set("name", utf8Of(p.name));
    return postRequest(request, &p);
}

IAsyncOperation* Server::createAsset(const AssetUploadParams& p) {
    Request request("user/storage/create_asset");
    request.parameters.set("fileName", utf8Of(p.fileName));
    request.parameters.set("categoryId", utf8Of(p.categoryId));
    setWhenSet(request, "parentId", p.parentId);
    // Extension and MIME type go together or not at all.
    if (p.fileType.isSet()) {
        request.parameters.set("extension", utf8Of(p.fileType.extension));
        request.parameters.set("mimeType", utf8Of(p.fileType.mimeType));
    }
    request.parameters.set("fileSize", std::to_string(p.fileSize));
    setWhenSet(request, "uploadType", p.uploadType);
    if (p.fileMetaInfoType.isSet())
        request.parameters.set("fileMetaInfoType", utf8Of(p.fileMetaInfoType.mimeType));
    setWhenSet(request, "fileMetaInfo", p.fileMetaInfo);
    setWhenSet(request, "stemGroupingId", p.stemGroupingId);
    setWhenSet(request, "formatGroupingId", p.formatGroupingId);
    setWhenSet(request, "description", p.description);
    return postRequest(request, &p);
}

IAsyncOperation* Server::updateUploadProgress(const StorageParameters& p) {
    Request request("user/storage/update_progress");
    request.parameters.set("categoryId", utf8Of(p.categoryId));
    request.parameters.set("assetId", utf8Of(p.assetId));
    request.parameters.set("percentDone", std::to_string(p.percentDone));
    return postRequest(request, &p);
}

// Only builds the address, with the access token in its query; nothing is sent.
std::string Server::getStorageDownloadUrl(const StorageParameters& p) {
    FormFields query;
    query.set("categoryId", utf8Of(p.categoryId));
    query.set("assetId", utf8Of(p.assetId));
    query.set("access_token", utf8Of(p.accessToken));
    return makeUrl("user/storage/download", &query);
}

IAsyncOperation* Server::deleteStorageItem(const StorageParameters& p) {
    Request request("user/storage/delete");
    request.parameters.set("categoryId", utf8Of(p.categoryId));
    request.parameters.set("id", utf8Of(p.id));
    return postRequest(request, &p);
}

// Items are addressed by "id". An empty parent or name is left out of the request.
IAsyncOperation* Server::updateAsset(const StorageParameters& p) {
    Request request("user/storage/update_asset");
    request.parameters.set("categoryId", utf8Of(p.categoryId));
    setWhenSet(request, "parentId", p.parentId);
    request.parameters.set("id", utf8Of(p.id));
    setWhenSet(request, "name", p.name);
    return postRequest(request, &p);
}

// Server: collaboration

IAsyncOperation* Server::listCollaborators(const CollaborationParameters& p) {
    Request request("user/collaboration/collaborators");
    request.parameters.set("workspace_id", utf8Of(p.workspaceId));
    return getRequest(request, &p, adopt(new CollaboratorList));
}

IAsyncOperation* Server::inviteCollaborator(const CollaborationParameters& p) {
    Request request("user/collaboration/invite_collaborator");
    request.parameters.set("workspace_id", utf8Of(p.workspaceId));
    request.parameters.set("email", utf8Of(p.email));
    return postRequest(request, &p);
}

// Status and role are sent only when given, so one can be passed without the other.
IAsyncOperation* Server::updateCollaborator(const CollaborationParameters& p) {
    Request request("user/collaboration/update_collaborator");
    request.parameters.set("id", utf8Of(p.id));
    setWhenSet(request, "status", p.status);
    setWhenSet(request, "role", p.role);
    return postRequest(request, &p);
}

IAsyncOperation* Server::notifySyncComplete(const CollaborationParameters& p) {
    Request request("user/collaboration/notify_sync_complete");
    request.parameters.set("folder_id", utf8Of(p.folderId));
    // Sent as "true" or left out; there is no "false" form.
    if (p.firstSync)
        request.parameters.set("first_sync", "true");
    return postRequest(request, &p);
}

Net::TransferManager& Server::getTransferManager() const {
    return transferManager ? *transferManager : Net::TransferManager::instance();
}

std::shared_ptr<Net::Transfer> Server::uploadAsset(const std::string& localPath, const AssetParams& parameters,
                                                   std::string* reason) {
    AssetUploadParams params;
    // Copies just the AssetParams part; the file name and size are filled in below.
    static_cast<AssetParams&>(params) = parameters;
    const size_t slash = localPath.rfind('/');
    const std::string name = slash == std::string::npos ? localPath : localPath.substr(slash + 1);
    params.fileName = String::fromUTF8(name.c_str());
    // The last dot counts: "song.tar.gz" gives "gz". A leading dot starts a hidden name and not an
    // extension, so ".profile" has none.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        params.fileType.extension = String::fromUTF8(name.substr(dot + 1).c_str());
    // The announced size is the one the transfer moves.
    int64 size = 0;
    // Opened to learn the size and to find out early that a file cannot be read, before the
    // service is asked to create an asset for it.
    AutoPtr<IStream> probe = adopt(OpenFileForReading(localPath, &size));
    if (!probe) {
        if (reason)
            *reason = "\"" + localPath + "\" is no file that can be read";
        return nullptr;
    }
    probe = nullptr;
    params.fileSize = size;
    // The transfer is given only the service's base address; the real upload address becomes known
    // when createAsset answers.
    auto task = adopt(new AssetUpload(*this, params));
    std::shared_ptr<Net::Transfer> transfer =
        getTransferManager().createTransfer(makeUrl(std::string(), nullptr), localPath, task.get(), reason);
    if (transfer)
        transfer->setTitle(utf8Of(WebApi::uploadTitle()));
    return transfer;
}

// AssetUpload

// Ends one API call of the upload: releases that call only, never one that replaced it.
class AssetUpload::CallEnd : public Unknown, public IAsyncCompletionHandler {
public:
    CallEnd(AssetUpload* upload, int32 kind) : upload(upload), kind(kind) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
        return Unknown::queryInterface(iid, object);
    }
    // The pointer is cleared before the upload is told, so a second completion does nothing, and
    // this object no longer touches the upload if that call ends its life.
    void onCompleted(IAsyncOperation& operation) override {
        if (!upload)
            return;
        AssetUpload* target = upload;
        upload = nullptr;
        if (kind == kCreate)
            target->onAssetCreated(operation);
        else
            target->callEnded(operation, kind == kFinalReport);
    }
    void forget() { upload = nullptr; }

    enum { kCreate, kReport, kFinalReport };

private:
    AssetUpload* upload;
    int32 kind;
};

AssetUpload::AssetUpload(Server& server, const AssetUploadParams& params) : server(server), params(params) {}

tresult AssetUpload::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, Net::ITransferTask)
    return Object::queryInterface(iid, object);
}

// Detaches the handler before cancelling, so the end of the call cannot reach an object that is
// being destroyed. The transfer is forgotten first, so nothing is reported to it from here.
AssetUpload::~AssetUpload() {
    transfer = nullptr;
    if (pending) {
        AutoPtr<IAsyncOperation> call = std::move(pending);
        call->setCompletionHandler(nullptr);
        if (call->getState() == IAsyncOperation::kStarted)
            call->cancel();
    }
    stopPut();
}

void AssetUpload::start(Net::Transfer& transfer, IStream* source) {
    this->transfer = &transfer;
    data = share(source);
    AutoPtr<IAsyncOperation> call = adopt(server.createAsset(params));
    // Set before the handler, so a completion that comes at once finds its own call in pending.
    pending = call;
    call->setCompletionHandler(adopt(new CallEnd(this, CallEnd::kCreate)).get());
    // Covers a call that had ended before the handler was set, such as a refused request. If the
    // handler did run, onAssetCreated has cleared pending, and the second test keeps it from
    // running twice.
    if (call->getState() >= IAsyncOperation::kCompleted && pending == call)
        onAssetCreated(*call);
}

// Starts the PUT if the service gave an address and the source is still held; otherwise the upload
// fails. A failed call and an answer without "uploadUrl" both leave url empty and take the same
// way out.
void AssetUpload::onAssetCreated(IAsyncOperation& operation) {
    retain();  // the listener may let go of the upload
    std::string url;
    if (operation.getState() == IAsyncOperation::kCompleted) {
        Variant result;
        operation.getResult(result);
        if (result.isObject())
            readCreateAssetResult(url, assetId, result.objectValue());
    }
    if (pending.get() == &operation)
        pending = nullptr;
    if (!url.empty() && data) {
        put = adopt(server.createHttpRequest());
        if (put->open("PUT", url.c_str()) == kResultOk) {
            put->setRequestHeader("Content-Type", "application/octet-stream");
            // Observing starts before send, so no progress or end message is missed.
            queryInterfacePtr<ISubject>(put.get())->addObserver(asObserver());
            put->send(Variant(static_cast<IUnknown*>(data.get())));
        } else {
            GetLogger()->report(LogRecord(String::fromUTF8(("The upload address is refused: " + put->getErrorText()).c_str()), LogRecord::kError));
            stopPut();
            data = nullptr;
            complete(kResultFailed);
        }
    } else {
        data = nullptr;
        complete(kResultFailed);
    }
    // Must stay last: this may drop the final reference to the upload.
    release();
}

void AssetUpload::notify(ISubject* subject, const IMessage& message) {
    // Once stopPut has taken the request away, late messages go to the base class and cannot end
    // the upload a second time.
    if (!put || subject == nullptr)
        return Object::notify(subject, message);
    const char* id = message.getID().text();
    if (std::strcmp(id, Net::kProgressMessage) == 0) {
        // A progress message carries the bytes moved and then the total.
        onProgress(message.getArg(0).asLargeInt(), message.getArg(1).asLargeInt());
    } else if (put->getState() >= Net::IHttpRequest::kCompleted) {
        onPutEnded();
    }
}

// Passes every step to the transfer but sends the service only some: the first, then one at a time
// and more than 4999 clock units apart. After a report at 1000, 5999 is too early and 6000 is due.
// An unknown total counts as no progress.
void AssetUpload::onProgress(int64 bytes, int64 total) {
    const double fraction = total > 0 ? double(bytes) / double(total) : 0.0;
    const int64 now = GetSignalHandler()->getTime();
    if (!pending && (!progressReported || now - lastProgressTime > 4999)) {
        progressReported = true;
        lastProgressTime = now;
        // Truncated, so 995 of 1000 bytes report 99; 100 is sent only when all bytes are through.
        lastPercent = int32(fraction * 100);
        StorageParameters report;
        static_cast<RequestParameters&>(report) = params;
        report.categoryId = params.categoryId;
        report.assetId = assetId;
        report.percentDone = lastPercent;
        replacePending(server.updateUploadProgress(report), false);
    }
    if (transfer)
        transfer->progressNotify(fraction);
}

// Fails the upload if the PUT failed. Otherwise it makes sure a report of 100 % goes out before
// completing: one already sent is waited for, or a last one is sent now.
void AssetUpload::onPutEnded() {
    // Read before stopPut, which empties put.
    const bool succeeded = put->getState() == Net::IHttpRequest::kCompleted;
    stopPut();
    data = nullptr;
    if (!succeeded) {
        complete(kResultFailed);
        return;
    }
    if (lastPercent >= 100) {
        // The report of 100 % may still be on its way: the upload ends once it has arrived, so
        // that the service is told it is whole before anyone lets go of the upload.
        if (pending)
            lastReportOnItsWay = true;
        else
            complete(kResultOk);
        return;
    }
    StorageParameters report;
    static_cast<RequestParameters&>(report) = params;
    report.categoryId = params.categoryId;
    report.assetId = assetId;
    report.percentDone = 100;
    lastPercent = 100;
    // Takes the place of a progress report still under way. If that one said 40 %, it is cancelled
    // and this one carries 100.
    replacePending(server.updateUploadProgress(report), true);
}

// Takes ownership of the new call and makes it the current one, cancelling an unfinished older
// one. As in start, pending is set before the handler, and a call that has already ended is
// handled here.
void AssetUpload::replacePending(IAsyncOperation* operation, bool finalReport) {
    AutoPtr<IAsyncOperation> call = adopt(operation);
    if (pending) {
        // The replaced call ends on its own; its end releases only itself.
        AutoPtr<IAsyncOperation> old = std::move(pending);
        if (old->getState() < IAsyncOperation::kCompleted)
            old->cancel();
    }
    pending = call;
    call->setCompletionHandler(adopt(new CallEnd(this, finalReport ? CallEnd::kFinalReport : CallEnd::kReport)).get());
    if (call->getState() >= IAsyncOperation::kCompleted && pending == call)
        callEnded(*call, finalReport);
}

// Progress reports only free the slot for the next one. The final report, or the awaited one of
// 100 %, completes the upload; whether the report itself succeeded is not looked at, because the
// file has already arrived.
void AssetUpload::callEnded(IAsyncOperation& operation, bool finalReport) {
    if (pending.get() == &operation)
        pending = nullptr;
    if (finalReport || (lastReportOnItsWay && !pending))
        complete(kResultOk);
}

// Tells the transfer the outcome at most once, however many paths lead here.
void AssetUpload::complete(tresult result) {
    if (completed)
        return;
    completed = true;
    if (Net::Transfer* told = transfer) {
        // Cleared before the call, so nothing that happens inside uploadComplete can use the
        // transfer again through this object.
        transfer = nullptr;
        retain();  // the transfer lets go of its task as it ends
        told->uploadComplete(result);
        release();
    }
}

// Takes the request out of put and stops observing before it aborts, so the abort does not come
// back through notify as a failed upload. A request that has already ended is only released.
void AssetUpload::stopPut() {
    if (put) {
        AutoPtr<Net::IHttpRequest> request = std::move(put);
        queryInterfacePtr<ISubject>(request.get())->removeObserver(asObserver());
        if (request->getState() == Net::IHttpRequest::kStarted)
            request->abort();
    }
}

// Ends the upload silently: the transfer is forgotten first and uploadComplete is not called.
void AssetUpload::cancel() {
    transfer = nullptr;
    data = nullptr;
    lastPercent = 0;
    lastProgressTime = 0;
    progressReported = false;
    lastReportOnItsWay = false;
    assetId = String();
    if (pending) {
        AutoPtr<IAsyncOperation> call = std::move(pending);
        // Without its handler the cancelled call cannot reach onAssetCreated or callEnded.
        call->setCompletionHandler(nullptr);
        call->cancel();
    }
    stopPut();
}

}  // namespace Tessaly
