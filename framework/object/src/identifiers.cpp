// The shared identifiers, interned in the order below before the program's other static
// initialisers run (class records and other constants may use them), released at exit.
#include "quorix/object/identifiers.h"
#include "quorix/quorixtext.h"

// Ahead of the program's initialisers of default priority.
#define QUORIX_EARLY_INIT __attribute__((init_priority(1000)))
// Expands to the definition of one constant: IDENTIFIER(Signals::kActivate, "activate") becomes
// const CString Signals::kActivate with the priority attribute and the value
// GetConstantCString("activate"). The semicolon is part of the macro, so the uses go without one.
// As the names are qualified, each constant must already be declared in its scope with the same
// type, or its line here does not compile. At equal priority the constants of one unit are built
// from top to bottom, but the order against another unit's objects of priority 1000 is not fixed
// by the number, so such objects must not read these constants while they are being built.
#define IDENTIFIER(name, text) const CString name QUORIX_EARLY_INIT = GetConstantCString(text);

namespace Quorix {

// Object messages
IDENTIFIER(Signals::kActivate, "activate")
IDENTIFIER(Signals::kDeactivate, "deactivate")
IDENTIFIER(Signals::kChanged, "changed")
IDENTIFIER(Signals::kPropertyChanged, "propertyChanged")
IDENTIFIER(Signals::kDestroyed, "destroyed")
IDENTIFIER(Signals::kResolver, "Resolver")

// Documentation and markup words
IDENTIFIER(Meta::kClassDocGroup, "Class:DocGroup")
IDENTIFIER(DocBook::kBook, "book")
IDENTIFIER(DocBook::kPart, "part")
IDENTIFIER(DocBook::kArticle, "article")
IDENTIFIER(DocBook::kChapter, "chapter")
IDENTIFIER(DocBook::kReference, "reference")
IDENTIFIER(DocBook::kRefEntry, "refentry")
IDENTIFIER(DocBook::kRefMeta, "refmeta")
IDENTIFIER(DocBook::kRefEntryTitle, "refentrytitle")
IDENTIFIER(DocBook::kRefNameDiv, "refnamediv")
IDENTIFIER(DocBook::kRefName, "refname")
IDENTIFIER(DocBook::kRefSect1, "refsect1")
IDENTIFIER(Html::kHtml, "html")
IDENTIFIER(Html::kHead, "head")
IDENTIFIER(Html::kBody, "body")
IDENTIFIER(Html::kTitle, "title")
IDENTIFIER(Html::kMeta, "meta")
IDENTIFIER(Html::kStyle, "style")

// Languages
IDENTIFIER(Languages::kEnglish, "en")
IDENTIFIER(Languages::kGerman, "de")
IDENTIFIER(Languages::kFrench, "fr")
IDENTIFIER(Languages::kSpanish, "es")
IDENTIFIER(Languages::kItalian, "it")
IDENTIFIER(Languages::kPortuguese, "pt")
IDENTIFIER(Languages::kJapanese, "ja")
IDENTIFIER(Languages::kChinese, "zh")
IDENTIFIER(Languages::kEnglishUS, "en-US")
IDENTIFIER(Languages::kGermanDE, "de-DE")
IDENTIFIER(Languages::kNeutral, "neutral")

// File and volume information
IDENTIFIER(Meta::kFileCreatorName, "File::CreatorName")
IDENTIFIER(Meta::kFilePermissions, "File::Permissions")
IDENTIFIER(Meta::kFileAlternativeUrl, "File::AlternativeUrl")
IDENTIFIER(Meta::kDisplayName, "DisplayName")
IDENTIFIER(Meta::kSecurityAccessData, "SecurityAccessData")
IDENTIFIER(Meta::kVolumePackageID, "PackageID")
IDENTIFIER(Meta::kDeviceContainerID, "DeviceContainerID")

// Error handler
IDENTIFIER(Signals::kErrorHandler, "Quorix.ErrorHandler")
IDENTIFIER(Signals::kCrashReported, "CrashReported")
IDENTIFIER(Signals::kLowMemoryWarning, "LowMemoryWarning")
IDENTIFIER(Signals::kOpenFile, "openFile")

// Locales
IDENTIFIER(Signals::kLocales, "Quorix.Locales")
IDENTIFIER(Signals::kInputLanguageChanged, "InputLanguageChanged")
IDENTIFIER(Signals::kApplicationLanguageChanged, "ApplicationLanguageChanged")
IDENTIFIER(Languages::kHeaderUS, "US")
IDENTIFIER(Languages::kHeaderDE, "DE")
IDENTIFIER(Languages::kHeaderSI, "SI")
IDENTIFIER(Languages::kHeaderUS2, "US")
IDENTIFIER(Languages::kMainTableID, "~main")

// File system
IDENTIFIER(Signals::kFileSystem, "Quorix.FileSystem")
IDENTIFIER(Signals::kReleaseFile, "ReleaseFile")
IDENTIFIER(Signals::kFileCreated, "FileCreated")
IDENTIFIER(Signals::kFileRemoved, "FileRemoved")
IDENTIFIER(Signals::kFileMoved, "FileMoved")
IDENTIFIER(Signals::kFileChanged, "FileChanged")

// Package options
IDENTIFIER(PackageOptions::kFormatVersion, "formatVersion")
IDENTIFIER(PackageOptions::kCompressed, "compressed")
IDENTIFIER(PackageOptions::kCompressionLevel, "compressionLevel")
IDENTIFIER(PackageOptions::kBasicEncrypted, "basicencrypted")
IDENTIFIER(PackageOptions::kXteaEncrypted, "xteaencrypted")
IDENTIFIER(PackageOptions::kAesEncrypted, "aesencrypted")
IDENTIFIER(PackageOptions::kReservedBlockSize, "reservedblocksize")
IDENTIFIER(PackageOptions::kThreadSafe, "threadsafe")
IDENTIFIER(PackageOptions::kFailOnInvalid, "failOnInvalid")
IDENTIFIER(PackageOptions::kDetailedProgressEnabled, "detailedProgressEnabled")

// Package handler
IDENTIFIER(Signals::kPackageHandler, "Quorix.PackageHandler")
IDENTIFIER(Signals::kPackagesChanged, "PackagesChanged")
IDENTIFIER(Signals::kPackageMounted, "PackageMounted")
IDENTIFIER(Signals::kPackageUnmounted, "PackageUnmounted")
IDENTIFIER(Signals::kRescanPackages, "RescanPackages")

// Package metadata
IDENTIFIER(Meta::kPackagePrefix, "Package:")
IDENTIFIER(Meta::kPackageID, "Package:ID")
IDENTIFIER(Meta::kPackageShortID, "Package:ShortID")
IDENTIFIER(Meta::kPackageName, "Package:Name")
IDENTIFIER(Meta::kPackageLocalizedName, "Package:LocalizedName")
IDENTIFIER(Meta::kPackageCopyright, "Package:Copyright")
IDENTIFIER(Meta::kPackageVendor, "Package:Vendor")
IDENTIFIER(Meta::kPackageDescription, "Package:Description")
IDENTIFIER(Meta::kPackageLocalizedDescription, "Package:LocalizedDescription")
IDENTIFIER(Meta::kPackageVersion, "Package:Version")
IDENTIFIER(Meta::kPackageWebsite, "Package:Website")
IDENTIFIER(Meta::kPackageExecutable, "Package:Executable")
IDENTIFIER(Meta::kPackageIcon, "Package:Icon")
IDENTIFIER(Meta::kPackageIconSet, "Package:IconSet")
IDENTIFIER(Meta::kPackageIconSetName, "package.iconset")

// Class metadata, first group
IDENTIFIER(Meta::kClassID, "Class:ID")
IDENTIFIER(Meta::kClassName, "Class:Name")
IDENTIFIER(Meta::kClassRevision, "Class:Revision")
IDENTIFIER(Meta::kClassCategory, "Class:Category")
IDENTIFIER(Meta::kClassSubCategory, "Class:SubCategory")
IDENTIFIER(Meta::kClassVendor, "Class:Vendor")
IDENTIFIER(Meta::kClassVersion, "Class:Version")
IDENTIFIER(Meta::kClassFolder, "Class:Folder")
IDENTIFIER(Meta::kClassLocalizedName, "Class:LocalizedName")
IDENTIFIER(Meta::kClassLocalizedSubCategory, "Class:LocalizedSubCategory")
IDENTIFIER(Meta::kClassLocalizedDescription, "Class:LocalizedDescription")

// Translation keys
IDENTIFIER(Meta::kTranslationStringTable, "Translation:StringTable")
IDENTIFIER(Meta::kTranslationTableID, "Translation:TableID")
IDENTIFIER(Meta::kTranslationSharedTableID, "Translation:SharedTableID")

// System information
IDENTIFIER(Meta::kOSName, "OSName")
IDENTIFIER(Meta::kOSVersion, "OSVersion")
IDENTIFIER(Meta::kDeviceModel, "DeviceModel")
IDENTIFIER(Meta::kDeviceModelSubtype, "DeviceModelSubtype")
IDENTIFIER(Meta::kDeviceIdentifier, "DeviceIdentifier")
IDENTIFIER(Meta::kCPUSpeed, "CPUSpeed")
IDENTIFIER(Meta::kCPUSpeedMHz, "CPUSpeedMHz")
IDENTIFIER(Meta::kCPUIdentifier, "CPUIdentifier")
IDENTIFIER(Meta::kCPUModel, "CPUModel")
IDENTIFIER(Meta::kPhysicalRAMSize, "PhysicalRAMSize")
IDENTIFIER(Meta::kDiskModel, "DiskModel")
IDENTIFIER(Meta::kDiskSerialNumber, "DiskSerialNumber")
IDENTIFIER(Meta::kVolumeSerialNumber, "VolumeSerialNumber")
IDENTIFIER(Meta::kSystemFolderFSID, "SystemFolderFSID")
IDENTIFIER(Meta::kMACAddress, "MACAddress")
IDENTIFIER(Meta::kEthernetAdapter, "EthernetAdapter")
IDENTIFIER(Meta::kEthernetAdapterList, "EthernetAdapterList")
IDENTIFIER(Meta::kProcessIsTranslated, "ProcessIsTranslated")
IDENTIFIER(Signals::kSystemInformation, "Quorix.SystemInformation")
IDENTIFIER(Signals::kContentLocationChanged, "ContentLocationChanged")
IDENTIFIER(Signals::kDeploymentLocationChanged, "DeploymentLocationChanged")
IDENTIFIER(Signals::kStatsUpdated, "statsUpdated")
IDENTIFIER(ContentLocations::kDocuments, "documents")
IDENTIFIER(ContentLocations::kICloud, "icloud")
IDENTIFIER(ContentLocations::kDropbox, "dropbox")
IDENTIFIER(ContentLocations::kGoogleDrive, "googledrive")
IDENTIFIER(ContentLocations::kOneDrive, "onedrive")
IDENTIFIER(ContentLocations::kCloud, "cloud")
IDENTIFIER(ContentLocations::kOther, "other")

// Safety
IDENTIFIER(Signals::kSafety, "Quorix.Safety")
IDENTIFIER(Signals::kSafetyOptionsChanged, "SafetyOptionsChanged")
IDENTIFIER(Signals::kModuleException, "ModuleException")

// Class metadata, second group
IDENTIFIER(Meta::kClassMetaClassID, "Class:MetaClassID")
IDENTIFIER(Meta::kClassAltClassID, "Class:AltClassID")
IDENTIFIER(Meta::kClassComponentClassID, "Class:ComponentClassID")
IDENTIFIER(Meta::kClassImageResource, "Class:ImageResource")
IDENTIFIER(Meta::kClassTextResource, "Class:TextResource")

// Plug-ins and code loaders
IDENTIFIER(CodeLoaders::kNative, "Native")
IDENTIFIER(CodeLoaders::kScript, "Script")
IDENTIFIER(CodeLoaders::kCore, "Core")
IDENTIFIER(Meta::kServicePriority, "servicePriority")
IDENTIFIER(CodeLoaders::kCoreCodeLoader, "CoreCodeLoader")
IDENTIFIER(Signals::kPlugIns, "Quorix.PlugIns")
IDENTIFIER(Signals::kClassCategoryChanged, "ClassCategoryChanged")
IDENTIFIER(Signals::kRescanPlugIns, "RescanPlugIns")
IDENTIFIER(Signals::kResetBlacklist, "ResetBlacklist")
IDENTIFIER(Signals::kResetBlacklistDone, "ResetBlacklistDone")
IDENTIFIER(Signals::kTerminatePlugIns, "TerminatePlugIns")

// Scripting
IDENTIFIER(CodeLoaders::kScriptCodeLoader, "ScriptCodeLoader")
IDENTIFIER(CodeLoaders::kJavaScriptMimeType, "application/javascript")
IDENTIFIER(CodeLoaders::kLuaMimeType, "application/lua")
IDENTIFIER(CodeLoaders::kGcThreshold, "gcThreshold")
IDENTIFIER(CodeLoaders::kJitThreshold, "jitThreshold")
IDENTIFIER(CodeLoaders::kStubsEnabled, "stubsEnabled")
IDENTIFIER(CodeLoaders::kStringsEnabled, "stringsEnabled")
IDENTIFIER(CodeLoaders::kLogMallocs, "logMallocs")
IDENTIFIER(Signals::kScriptAdded, "scriptAdded")
IDENTIFIER(Signals::kScriptRemoved, "scriptRemoved")
IDENTIFIER(Signals::kScriptChanged, "scriptChanged")

namespace {

// Interned at start-up without a constant of their own.
struct InternedTexts {
    // The struct has no data; constructing an object of it is just a way to run these calls during
    // static initialisation. A bare call cannot stand at namespace scope, and the priority
    // attribute can be put on an object of class type but not on a statement. The constructor also
    // has to stay written out by hand: a const object without an initialiser needs a user-provided
    // default constructor, so with the calls moved elsewhere and the constructor dropped, the
    // definition below would no longer compile.
    InternedTexts() {
        // The call is made for its effect on the interned strings, and what it returns is dropped
        // at the end of the statement. Code that wants this text as a constant therefore has no
        // name to refer to and must ask for it by its spelling. The slash belongs to the text:
        // "cid/" and "cid" are two different strings, so a changed ending here would intern
        // something else than before without any error from the compiler.
        GetConstantCString("cid/");
        // Runs after the call above, since the statements of a constructor body keep their order.
        // A further text that needs no constant can be added as one more call in this body; a text
        // that other code wants to name belongs in the IDENTIFIER list instead, together with a
        // declaration for its constant.
        GetConstantCString("filetype/");
    }
};
// Defining this object is what triggers the calls in the constructor; without it the struct would
// compile and intern nothing. It has the same priority as the constants and stands below them in
// the same unit, so the two texts come after all the identifiers above and still ahead of objects
// of default priority. Moving the definition further up would change the interning order, and
// leaving out the attribute would delay the two texts until the default-priority initialisers run.
// The unnamed namespace keeps the object private to this unit, so the name cannot clash with one
// elsewhere.
const InternedTexts internedTexts QUORIX_EARLY_INIT;

}  // namespace

}  // namespace Quorix
