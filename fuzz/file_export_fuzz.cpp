// Reads arbitrary bytes as what an exportable object names itself: the first line its file name,
// the second its file type's extension (UTF-8). The export task made for it must write directly
// into the drop folder under one legal name, whatever the object says.
#include "quorix/browser/fileexport.h"
#include "quorix/browser/fileoperation.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Quorix;

namespace {

class FuzzedExportItem : public Unknown, public IFileExportItem {
public:
    FuzzedExportItem(const String& name, const String& extension) : name(name), extension(extension) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IFileExportItem)
        return Unknown::queryInterface(iid, object);
    }
    bool getFileName(String& out) override {
        out = name;
        return true;
    }
    bool getFileType(FileType& out) override {
        out = FileType("Fuzzed", nullptr, nullptr);
        out.extension = extension;
        return true;
    }
    bool isDownload() override { return false; }
    int32 exportTo(const IUrl&, IProgressNotify*) override { return 1; }

private:
    String name, extension;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    const std::string first = text.substr(0, newline);
    const std::string second = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    const String name = String::fromUTF8(first.c_str(), int32(first.size()));
    const String extension = String::fromUTF8(second.c_str(), int32(second.size()));

    const Url folder(String::fromASCII("file"), String(), String::fromASCII("/nonexistent/drop"), IUrl::kFolder);
    auto exporter = adopt(new FileExporter(folder));
    auto item = adopt(new FuzzedExportItem(name, extension));
    if (!exporter->addItem(item.get(), String()))
        return 0;
    const Url& destination = exporter->getTasks().front()->destination;
    String last;
    destination.getName(last, true);
    if (!isLegalFileName(last))
        std::abort();
    Url parent(destination);
    parent.ascend();
    if (!parent.isEqualUrl(folder, false))
        std::abort();
    return 0;
}
