// The framework's shared vocabulary of 8-bit identifiers: object messages, signal sources
// and the messages posted on them, metadata keys, package options, language codes and
// markup words. Each is a process-wide interned constant (made before other static
// initialisers of the program run, released at exit), so identifiers may be compared as
// texts or as constants.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

// Object messages, signal sources ("Quorix." + service) and the messages posted on them.
namespace Signals {
// Messages that objects signal to their observers.
extern const CString kActivate;         // "activate"
extern const CString kDeactivate;       // "deactivate"
extern const CString kChanged;          // "changed"
extern const CString kPropertyChanged;  // "propertyChanged"
extern const CString kDestroyed;        // "destroyed"
extern const CString kResolver;         // "Resolver" (looked up by name in an owner)

// Error handler
extern const CString kErrorHandler;      // "Quorix.ErrorHandler"
extern const CString kCrashReported;     // "CrashReported"
extern const CString kLowMemoryWarning;  // "LowMemoryWarning"
extern const CString kOpenFile;          // "openFile"

// Locales
extern const CString kLocales;                     // "Quorix.Locales"
extern const CString kInputLanguageChanged;        // "InputLanguageChanged"
extern const CString kApplicationLanguageChanged;  // "ApplicationLanguageChanged"

// File system (the file's Url is the argument)
extern const CString kFileSystem;   // "Quorix.FileSystem"
extern const CString kReleaseFile;  // "ReleaseFile"
extern const CString kFileCreated;  // "FileCreated"
extern const CString kFileRemoved;  // "FileRemoved"
extern const CString kFileMoved;    // "FileMoved"
extern const CString kFileChanged;  // "FileChanged"

// Package handler
extern const CString kPackageHandler;    // "Quorix.PackageHandler"
extern const CString kPackagesChanged;   // "PackagesChanged"
extern const CString kPackageMounted;    // "PackageMounted"
extern const CString kPackageUnmounted;  // "PackageUnmounted"
extern const CString kRescanPackages;    // "RescanPackages"

// System information
extern const CString kSystemInformation;          // "Quorix.SystemInformation"
extern const CString kContentLocationChanged;     // "ContentLocationChanged"
extern const CString kDeploymentLocationChanged;  // "DeploymentLocationChanged"
extern const CString kStatsUpdated;               // "statsUpdated"

// Safety
extern const CString kSafety;                // "Quorix.Safety"
extern const CString kSafetyOptionsChanged;  // "SafetyOptionsChanged"
extern const CString kModuleException;       // "ModuleException"

// Plug-in manager
extern const CString kPlugIns;               // "Quorix.PlugIns"
extern const CString kClassCategoryChanged;  // "ClassCategoryChanged"
extern const CString kRescanPlugIns;         // "RescanPlugIns"
extern const CString kResetBlacklist;        // "ResetBlacklist"
extern const CString kResetBlacklistDone;    // "ResetBlacklistDone"
extern const CString kTerminatePlugIns;      // "TerminatePlugIns"

// Scripting
extern const CString kScriptAdded;    // "scriptAdded"
extern const CString kScriptRemoved;  // "scriptRemoved"
extern const CString kScriptChanged;  // "scriptChanged"
}  // namespace Signals

// Keys of the metadata lists of packages, classes, translations, files and the system.
namespace Meta {
// Package information
extern const CString kPackagePrefix;                // "Package:"
extern const CString kPackageID;                    // "Package:ID"
extern const CString kPackageShortID;               // "Package:ShortID"
extern const CString kPackageName;                  // "Package:Name"
extern const CString kPackageLocalizedName;         // "Package:LocalizedName"
extern const CString kPackageCopyright;             // "Package:Copyright"
extern const CString kPackageVendor;                // "Package:Vendor"
extern const CString kPackageDescription;           // "Package:Description"
extern const CString kPackageLocalizedDescription;  // "Package:LocalizedDescription"
extern const CString kPackageVersion;               // "Package:Version"
extern const CString kPackageWebsite;               // "Package:Website"
extern const CString kPackageExecutable;            // "Package:Executable"
extern const CString kPackageIcon;                  // "Package:Icon"
extern const CString kPackageIconSet;               // "Package:IconSet"
extern const CString kPackageIconSetName;           // "package.iconset"

// Class descriptions
extern const CString kClassDocGroup;              // "Class:DocGroup"
extern const CString kClassID;                    // "Class:ID"
extern const CString kClassName;                  // "Class:Name"
extern const CString kClassRevision;              // "Class:Revision"
extern const CString kClassCategory;              // "Class:Category"
extern const CString kClassSubCategory;           // "Class:SubCategory"
extern const CString kClassVendor;                // "Class:Vendor"
extern const CString kClassVersion;               // "Class:Version"
extern const CString kClassFolder;                // "Class:Folder"
extern const CString kClassLocalizedName;         // "Class:LocalizedName"
extern const CString kClassLocalizedSubCategory;  // "Class:LocalizedSubCategory"
extern const CString kClassLocalizedDescription;  // "Class:LocalizedDescription"
extern const CString kClassMetaClassID;           // "Class:MetaClassID"
extern const CString kClassAltClassID;            // "Class:AltClassID"
extern const CString kClassComponentClassID;      // "Class:ComponentClassID"
extern const CString kClassImageResource;         // "Class:ImageResource"
extern const CString kClassTextResource;          // "Class:TextResource"

// Translations
extern const CString kTranslationStringTable;    // "Translation:StringTable"
extern const CString kTranslationTableID;        // "Translation:TableID"
extern const CString kTranslationSharedTableID;  // "Translation:SharedTableID"

// File and volume information
extern const CString kFileCreatorName;     // "File::CreatorName"
extern const CString kFilePermissions;     // "File::Permissions"
extern const CString kFileAlternativeUrl;  // "File::AlternativeUrl"
extern const CString kDisplayName;         // "DisplayName"
extern const CString kSecurityAccessData;  // "SecurityAccessData"
extern const CString kVolumePackageID;     // "PackageID"
extern const CString kDeviceContainerID;   // "DeviceContainerID"

// System information
extern const CString kOSName;               // "OSName"
extern const CString kOSVersion;            // "OSVersion"
extern const CString kDeviceModel;          // "DeviceModel"
extern const CString kDeviceModelSubtype;   // "DeviceModelSubtype"
extern const CString kDeviceIdentifier;     // "DeviceIdentifier"
extern const CString kCPUSpeed;             // "CPUSpeed"
extern const CString kCPUSpeedMHz;          // "CPUSpeedMHz"
extern const CString kCPUIdentifier;        // "CPUIdentifier"
extern const CString kCPUModel;             // "CPUModel"
extern const CString kPhysicalRAMSize;      // "PhysicalRAMSize"
extern const CString kDiskModel;            // "DiskModel"
extern const CString kDiskSerialNumber;     // "DiskSerialNumber"
extern const CString kVolumeSerialNumber;   // "VolumeSerialNumber"
extern const CString kSystemFolderFSID;     // "SystemFolderFSID"
extern const CString kMACAddress;           // "MACAddress"
extern const CString kEthernetAdapter;      // "EthernetAdapter"
extern const CString kEthernetAdapterList;  // "EthernetAdapterList"
extern const CString kProcessIsTranslated;  // "ProcessIsTranslated"

// Services
extern const CString kServicePriority;  // "servicePriority"
}  // namespace Meta

// Kinds of content location.
namespace ContentLocations {
extern const CString kDocuments;    // "documents"
extern const CString kICloud;       // "icloud"
extern const CString kDropbox;      // "dropbox"
extern const CString kGoogleDrive;  // "googledrive"
extern const CString kOneDrive;     // "onedrive"
extern const CString kCloud;        // "cloud"
extern const CString kOther;        // "other"
}  // namespace ContentLocations

// Names of the options that the package writer takes.
namespace PackageOptions {
extern const CString kFormatVersion;            // "formatVersion"
extern const CString kCompressed;               // "compressed"
extern const CString kCompressionLevel;         // "compressionLevel"
extern const CString kBasicEncrypted;           // "basicencrypted"
extern const CString kXteaEncrypted;            // "xteaencrypted"
extern const CString kAesEncrypted;             // "aesencrypted"
extern const CString kReservedBlockSize;        // "reservedblocksize"
extern const CString kThreadSafe;               // "threadsafe"
extern const CString kFailOnInvalid;            // "failOnInvalid"
extern const CString kDetailedProgressEnabled;  // "detailedProgressEnabled"
}  // namespace PackageOptions

// Language codes, locale names and the codes of the locale header.
namespace Languages {
extern const CString kEnglish;     // "en"
extern const CString kGerman;      // "de"
extern const CString kFrench;      // "fr"
extern const CString kSpanish;     // "es"
extern const CString kItalian;     // "it"
extern const CString kPortuguese;  // "pt"
extern const CString kJapanese;    // "ja"
extern const CString kChinese;     // "zh"
extern const CString kEnglishUS;   // "en-US"
extern const CString kGermanDE;    // "de-DE"
extern const CString kNeutral;     // "neutral"
// Two-letter codes of the locale header; the two "US" are separate constants.
extern const CString kHeaderUS;   // "US"
extern const CString kHeaderDE;   // "DE"
extern const CString kHeaderSI;   // "SI"
extern const CString kHeaderUS2;  // "US"
// The table id with which code outside the main module asks for the main module's texts.
extern const CString kMainTableID;  // "~main"
}  // namespace Languages

// Kinds of code, code loaders and the script engine's words.
namespace CodeLoaders {
extern const CString kNative;              // "Native"
extern const CString kScript;              // "Script"
extern const CString kCore;                // "Core"
extern const CString kCoreCodeLoader;      // "CoreCodeLoader"
extern const CString kScriptCodeLoader;    // "ScriptCodeLoader"
extern const CString kJavaScriptMimeType;  // "application/javascript"
extern const CString kLuaMimeType;         // "application/lua"
extern const CString kGcThreshold;         // "gcThreshold"
extern const CString kJitThreshold;        // "jitThreshold"
extern const CString kStubsEnabled;        // "stubsEnabled"
extern const CString kStringsEnabled;      // "stringsEnabled"
extern const CString kLogMallocs;          // "logMallocs"
}  // namespace CodeLoaders

// DocBook element names.
namespace DocBook {
extern const CString kBook;           // "book"
extern const CString kPart;           // "part"
extern const CString kArticle;        // "article"
extern const CString kChapter;        // "chapter"
extern const CString kReference;      // "reference"
extern const CString kRefEntry;       // "refentry"
extern const CString kRefMeta;        // "refmeta"
extern const CString kRefEntryTitle;  // "refentrytitle"
extern const CString kRefNameDiv;     // "refnamediv"
extern const CString kRefName;        // "refname"
extern const CString kRefSect1;       // "refsect1"
}  // namespace DocBook

// HTML element names.
namespace Html {
extern const CString kHtml;   // "html"
extern const CString kHead;   // "head"
extern const CString kBody;   // "body"
extern const CString kTitle;  // "title"
extern const CString kMeta;   // "meta"
extern const CString kStyle;  // "style"
}  // namespace Html

}  // namespace Quorix
