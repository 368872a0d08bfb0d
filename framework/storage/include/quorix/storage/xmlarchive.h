// The XML form of an archive.
//
// A list is an element: its plain values are XML attributes, its nested objects child
// elements named by their class (persistent name, else class name; a plain list is
// "Attributes") with "x:id" = the attribute name, and its queues "List" elements ("x:id" =
// the queue name; the entries of the unnamed queue stand directly in the element) whose
// plain values are "Data" elements with the text in "value". Values are read back with the
// text library's variant parser, so a string that would read back as another value (the text
// "1.50" reads as the number 1.5) is written with the prefix U+FFF9, which the reader drops.
//
// Flags: kKeepText (element text under "CDATA"), kUtf8Text, kDeclareNamespace ("xmlns:x" on
// the root element), kTolerateErrors (a malformed document loads what was read),
// kQuietParser.
#pragma once

#include "quorix/storage/archive.h"
#include "quorix/strings.h"
#include "quorix/system/location.h"

namespace Quorix {

class XmlArchive : public Archive {
public:
    explicit XmlArchive(IStream* stream, IAttributeList* context = nullptr) : Archive(stream, context) {}

    int32 getFormat() const override { return kXmlFormat; }
    // The list as the root element named rootName.
    bool save(const CString& rootName, const Attributes& attributes) override;

    // The text kept for an element (kKeepText): empties text, then, when the element's list
    // (any object that answers IAttributeList) holds a memory stream under "CDATA", appends
    // its bytes read as UTF-16 units and answers true; false when there is no such stream.
    static bool getText(String& text, IUnknown* element);

    // The URI written with "xmlns:x".
    static const String& getNamespaceUri();

    // Reads the object from the XML file as loadObject does. error, when given, tells why the
    // load failed (kCannotOpen with the text cannotOpen when the file cannot be opened for
    // reading) with the file's Url as its file, code kNone after a load that succeeded.
    static bool loadObjectFromFile(const IUrl& url, const CString& rootName, Object& object,
                                   const AllowedClasses& allowed, Error* error, const char* cannotOpen);

protected:
    // The root element must be named rootName (the document fails otherwise).
    bool loadDocument(const CString& rootName, Attributes& attributes) override;
};

}  // namespace Quorix
