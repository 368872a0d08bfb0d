/*
 * Reads and writes a preset's meta information as named attributes of an IAttributeList. The
 * getters all go through getText and give an empty text for a missing attribute. assignClass
 * copies a plug-in's description into the list, which later decides the preset's folders, while
 * stampMetaInfo fills in the document attributes just before PresetFile saves.
 */
#include "quorix/presets/presetmetainfo.h"

#include "quorix/component/runtimeenvironment.h"
#include "quorix/storage/configuration.h"

namespace Quorix {

// These texts are the attribute names used for both writing and reading, so after a change here
// the attributes of presets saved earlier are no longer found.
const CString PresetMetaInfo::kClassID = "Class:ID";
const CString PresetMetaInfo::kClassAltClassID = "Class:AltClassID";
const CString PresetMetaInfo::kClassName = "Class:Name";
const CString PresetMetaInfo::kClassCategory = "Class:Category";
const CString PresetMetaInfo::kClassSubCategory = "Class:SubCategory";
const CString PresetMetaInfo::kClassVendor = "Class:Vendor";
const CString PresetMetaInfo::kDocumentTitle = "Document:Title";
const CString PresetMetaInfo::kDocumentDescription = "Document:Description";
const CString PresetMetaInfo::kDocumentMimeType = "Document:MimeType";
const CString PresetMetaInfo::kDocumentCreator = "Document:Creator";
const CString PresetMetaInfo::kDocumentGenerator = "Document:Generator";
const CString PresetMetaInfo::kPresetDataFile = "Preset:DataFile";
const CString PresetMetaInfo::kPresetDataMimeType = "Preset:DataMimeType";
const CString PresetMetaInfo::kPresetSubFolder = "Preset:SubFolder";
const CString PresetMetaInfo::kPresetTypeDescription = "Preset:TypeDescription";
const char* const PresetMetaInfo::kCreatorSection = "Presets";
const char* const PresetMetaInfo::kCreatorKey = "creator";

// Returns false both when the class has no attribute list and when the list lacks the name;
// assignClass then turns to the provider's vendor.
bool DescribedPlugInClass::getClassAttribute(Variant& value, const CString& name) const {
    auto attributes = queryInterfacePtr<IAttributeList>(description.attributes.get());
    return attributes && attributes->getAttribute(value, name);
}

// Values that aren't strings are converted to text. Callers can't tell a missing attribute from an
// empty one.
String PresetMetaInfo::getText(IAttributeList& metaInfo, const CString& key) {
    Variant value;
    String text;
    if (metaInfo.getAttribute(value, key))
        value.toString(text);
    return text;
}

String PresetMetaInfo::getClassName(IAttributeList& metaInfo) {
    return getText(metaInfo, kClassName);
}

String PresetMetaInfo::getVendor(IAttributeList& metaInfo) {
    return getText(metaInfo, kClassVendor);
}

String PresetMetaInfo::getDataFile(IAttributeList& metaInfo) {
    return getText(metaInfo, kPresetDataFile);
}

String PresetMetaInfo::getClassKey(IAttributeList& metaInfo) {
    const String classID = getText(metaInfo, kClassID);
    // The category stands in for a class that has no ID.
    return classID.isEmpty() ? getText(metaInfo, kClassCategory) : classID;
}

void PresetMetaInfo::assignClass(IAttributeList& metaInfo, const IPlugInClassDescription& description) {
    setClassID(metaInfo, description.getClassID());
    metaInfo.setAttribute(kClassName, Variant(description.getName()));
    metaInfo.setAttribute(kClassCategory, Variant(description.getCategory()));
    metaInfo.setAttribute(kClassSubCategory, Variant(description.getSubCategory()));
    Variant attribute;
    String vendor;
    // The class's own vendor goes before the provider's. If the attribute exists but is no string,
    // the vendor stays empty and the provider is not asked.
    if (description.getClassAttribute(attribute, kClassVendor)) {
        if (attribute.isString())
            vendor = attribute.asString();
    } else {
        vendor = description.getProviderVendor();
    }
    metaInfo.setAttribute(kClassVendor, Variant(vendor));
}

String PresetMetaInfo::getCreator() {
    // The user's own choice: never the account or the machine's name.
    Variant value;
    // A setting that is missing or no string gives an empty creator, which stampMetaInfo writes
    // all the same, replacing an earlier one.
    if (Registry::instance().getValue(value, CString(kCreatorSection), CString(kCreatorKey)) && value.isString())
        return value.asString();
    return String();
}

void PresetMetaInfo::stampMetaInfo(IAttributeList& metaInfo, const String& mimeType) {
    metaInfo.setAttribute(kDocumentMimeType, Variant(mimeType));
    metaInfo.setAttribute(kDocumentCreator, Variant(getCreator()));
    metaInfo.setAttribute(kDocumentGenerator, Variant(RuntimeEnvironment::instance().getGenerator()));
}

}  // namespace Quorix
