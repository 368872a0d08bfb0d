// Preset meta information: the text values that describe a preset's target class, the preset as
// a document and the storage of its data, under fixed keys; readers that answer an empty text for
// an absent key, and the operations that fill the class and document keys.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/presets/pluginfo/pluginclass.h"

namespace Quorix {

// A class as the plug-in manager describes it, as far as the meta information needs it.
struct IPlugInClassDescription {
    virtual const UID& getClassID() const = 0;
    virtual const String& getName() const = 0;
    virtual const String& getCategory() const = 0;
    virtual const String& getSubCategory() const = 0;
    // The class attribute of that name; false when the class has none.
    virtual bool getClassAttribute(Variant& value, const CString& name) const = 0;
    // The vendor text of the record of the module that provides the class.
    virtual String getProviderVendor() const = 0;

protected:
    ~IPlugInClassDescription() = default;
};

// The plug-in manager's description of a class.
class DescribedPlugInClass : public IPlugInClassDescription {
public:
    // False when no factory of the plug-in manager describes the class.
    bool find(const UID& classID) { return GetPlugInManager()->describeClass(description, classID); }

    const UID& getClassID() const override { return description.classID; }
    const String& getName() const override { return description.name; }
    const String& getCategory() const override { return description.category; }
    const String& getSubCategory() const override { return description.subCategory; }
    bool getClassAttribute(Variant& value, const CString& name) const override;
    String getProviderVendor() const override { return description.vendor; }

    PlugInClassDescription description;
};

namespace PresetMetaInfo {

extern const CString kClassID;              // "Class:ID"
extern const CString kClassAltClassID;      // "Class:AltClassID"
extern const CString kClassName;            // "Class:Name"
extern const CString kClassCategory;        // "Class:Category"
extern const CString kClassSubCategory;     // "Class:SubCategory"
extern const CString kClassVendor;          // "Class:Vendor"
extern const CString kDocumentTitle;        // "Document:Title"
extern const CString kDocumentDescription;  // "Document:Description"
extern const CString kDocumentMimeType;     // "Document:MimeType"
extern const CString kDocumentCreator;      // "Document:Creator"
extern const CString kDocumentGenerator;    // "Document:Generator"
extern const CString kPresetDataFile;       // "Preset:DataFile"
extern const CString kPresetDataMimeType;   // "Preset:DataMimeType"
extern const CString kPresetSubFolder;      // "Preset:SubFolder"
extern const CString kPresetTypeDescription;  // "Preset:TypeDescription"

// The key's value as text (a number or an object converted), empty when the key is absent.
String getText(IAttributeList& metaInfo, const CString& key);
String getClassName(IAttributeList& metaInfo);
String getVendor(IAttributeList& metaInfo);
String getDataFile(IAttributeList& metaInfo);
// "Class:ID", or "Class:Category" when the class id is empty.
String getClassKey(IAttributeList& metaInfo);

// Fills "Class:ID", "Class:Name", "Class:Category", "Class:SubCategory" and "Class:Vendor" (the
// class attribute when it is there: its text, empty for another kind of value; else the
// provider's vendor).
void assignClass(IAttributeList& metaInfo, const IPlugInClassDescription& description);
// Sets "Document:MimeType", "Document:Creator" (who stores, as the user named it) and
// "Document:Generator" (the application's title and version).
void stampMetaInfo(IAttributeList& metaInfo, const String& mimeType);
// The text that names who stores presets: the configuration value "Presets" "creator" that the
// user chooses (empty until then); never the account or the machine's name.
extern const char* const kCreatorSection;
extern const char* const kCreatorKey;
String getCreator();

}  // namespace PresetMetaInfo

}  // namespace Quorix
