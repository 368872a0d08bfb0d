// The interface and class ids against the text form under which they are published: a wrong
// digit in a constant passes every test that only names the constant, but peers, stored
// files and plug-ins that look an interface or class up by its id would not find it.

#include "quorix/base.h"
#include "quorix/component/component.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/component/universalcomponent.h"
#include "quorix/dictionary.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/configuration.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/menubar.h"
#include "quorix/gui/useroptions.h"
#include "quorix/gui/clipboard.h"
#include "quorix/gui/itemview.h"
#include "quorix/gui/popupselector.h"
#include "quorix/gui/workspace.h"
#include "quorix/istream.h"
#include "quorix/istring.h"
#include "quorix/json.h"
#include "quorix/markup.h"
#include "quorix/memorystream.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/boxed.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/container.h"
#include "quorix/object/datetime.h"
#include "quorix/object/formatter.h"
#include "quorix/object/interfaces.h"
#include "quorix/object/logging.h"
#include "quorix/object/message.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/objectnode.h"
#include "quorix/object/trigger.h"
#include "quorix/object/url.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameter.h"
#include "quorix/params/parameters.h"
#include "quorix/params/parammenu.h"
#include "quorix/regexp.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"
#include "quorix/system/languages.h"
#include "quorix/system/location.h"
#include "quorix/system/logging.h"
#include "quorix/system/messaging.h"
#include "quorix/system/system.h"
#include "quorix/system/threads.h"
#include "quorix/textstreamer.h"
#include "quorix/textwriter.h"
#include "quorix/transform.h"
#include "quorix/translation.h"
#include "quorix/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quorix;

namespace {

// Holds each published id beside its expected text and checks the pair in both directions: the
// constant is printed and compared with the text, and the text is scanned and compared with the
// constant. A second pass compares the published ids with one another, where two may be equal
// exactly when their texts are. The framework's own ids have no text to compare with, so they are
// only tested for validity and for being distinct from the published ones and from each other.
// Both tests read the same constant tables and change nothing, so their order doesn't matter.
struct IdRow {
    // A reference, so the tests compare the very constant that other code uses rather than a copy
    // held in the table. The constant has to outlive the table, which static ids do.
    const UID& id;
    // Written exactly as UID::print writes it, since the comparison is character by character:
    // braces, hyphens and upper-case digits. A lower-case digit here would fail the test even if
    // the id were right.
    const char* text;
    // Used only in failure messages, to lead from a failed row back to the constant in the source.
    const char* name;
};

// The # operator takes the argument as it is spelled, so ID_ROW(IString::iid, ...) gets the name
// "IString::iid" and the label can't drift from the constant being tested. The result is a braced
// initializer in the member order of IdRow; reordering the members means changing this too.
#define ID_ROW(constant, text) \
    { constant, text, #constant }

// Ids with a published text form. Rows with equal texts name one id on purpose (each
// writer's class id is its interface id).
const IdRow kPublishedIds[] = {
    // quorixtext
    ID_ROW(IUnknown::iid, "{00000000-0000-0000-C000-000000000046}"),
    ID_ROW(IJsonHandler::iid, "{742FEA4B-A666-47CF-A693-1CAA595A8DBC}"),
    ID_ROW(IXmlParser::iid, "{E66FF5B1-99C8-49C2-8914-6E791EA5AE3C}"),
    ID_ROW(IElementWriter::iid, "{F3640AC2-2323-42A8-A834-EBB036FBBF38}"),
    ID_ROW(IXmlWriter::iid, "{233F3A82-6682-4D4F-A8EF-3B3338941384}"),
    ID_ROW(IString::iid, "{75590D21-D91F-4DD0-B852-EDFEB3DA65D3}"),
    ID_ROW(IStringRawAccess::iid, "{BA41BD76-4A6D-4B84-BBCE-657BAE6A8739}"),
    ID_ROW(IStringFormat::iid, "{2A761BE7-B704-4FDF-BED0-92EBC1CE40DE}"),
    ID_ROW(IStringTokenizer::iid, "{EBACB468-B4C9-4D98-8414-23F1F61FC2C4}"),
    ID_ROW(IMutableCString::iid, "{793CF11A-ED86-4913-930E-080D8F39150D}"),
    ID_ROW(IUnicodeUtilities::iid, "{9F2AD0BF-5C5B-43F1-BB4A-F329D636D698}"),
    ID_ROW(IDataTransformer::iid, "{C4AE3CD7-4343-4A67-AEEB-DFC97557F5C3}"),
    ID_ROW(IZlibSettings::iid, "{B64E6B9C-B91B-461F-BE56-FF0B2C9B0957}"),
    ID_ROW(ICompressionLevel::iid, "{68C45F1A-E8C8-4383-A50B-7250FF0D682B}"),
    ID_ROW(ClassID::Base16Encoding, "{B460CAC2-C56C-47E7-B4BD-9C114BE4F872}"),
    ID_ROW(ClassID::Base32Encoding, "{6ED03060-BC9E-4E9D-977D-FEE880B50541}"),
    ID_ROW(ClassID::Base64Encoding, "{16A5BE85-5D6B-47D0-B9B6-184CA2B5F410}"),
    ID_ROW(ClassID::ZlibCompression, "{0F677662-CDA7-40B0-950A-88B1BFFCC6FB}"),
    ID_ROW(IMemoryStream::iid, "{4BFCD923-CD79-47FF-8FB4-FE02450B3818}"),
    ID_ROW(IMemory::iid, "{E01A2165-2790-4106-B35D-21E012520A0B}"),
    ID_ROW(IStream::iid, "{7FCAB9B0-E595-4A01-9EF1-A73F22BA89BD}"),
    ID_ROW(ITransformStream::iid, "{D3272BCD-7637-41BD-8C54-B6BD3457F8F5}"),
    ID_ROW(IRegularExpression::iid, "{809F43A7-7EC6-49F0-8096-E16B5B4E56A6}"),
    ID_ROW(IStringDictionary::iid, "{EA3B3F22-9F08-45D2-A780-4B0BF61E0787}"),
    ID_ROW(ICStringDictionary::iid, "{F60D4B7B-5FF3-4213-8BDF-D9656064B892}"),
    ID_ROW(IMarkupRenderer::iid, "{AC9B00B4-866C-4001-8CB8-74C239D826A7}"),
    ID_ROW(IMarkupTableCell::iid, "{82DB20BB-3D39-4B82-91D3-7F1D0FBE95DC}"),
    ID_ROW(IMarkupTableRow::iid, "{70EF9EED-0B02-4943-937E-9E0CA55FA16E}"),
    ID_ROW(IMarkupTable::iid, "{B9D7D6AB-7A70-48B4-8E47-FD9F12714694}"),
    ID_ROW(IHtmlWriter::iid, "{42DD4092-AC3B-4FF5-9C8B-205C6EBCF418}"),
    ID_ROW(IRtfWriter::iid, "{202944D4-E3AF-4172-AC22-9F5ED9579CB0}"),
    ID_ROW(IDocBookWriter::iid, "{EE838AEA-062B-4FF4-89C6-ABC50832A25B}"),
    ID_ROW(ITranslationTable::iid, "{3599536D-CBE9-4F6F-A820-6EF29668500C}"),
    ID_ROW(ClassID::PlainTextWriter, "{D7E06D6B-9C01-426B-B87D-2875B4FDCCC1}"),
    ID_ROW(ClassID::XmlWriter, "{233F3A82-6682-4D4F-A8EF-3B3338941384}"),
    ID_ROW(ClassID::HtmlWriter, "{42DD4092-AC3B-4FF5-9C8B-205C6EBCF418}"),
    ID_ROW(ClassID::RtfWriter, "{202944D4-E3AF-4172-AC22-9F5ED9579CB0}"),
    ID_ROW(ClassID::DocBookWriter, "{EE838AEA-062B-4FF4-89C6-ABC50832A25B}"),
    ID_ROW(ITextWriter::iid, "{D7E06D6B-9C01-426B-B87D-2875B4FDCCC1}"),
    ID_ROW(IMarkupWriter::iid, "{9AE4E410-2FF0-4C31-B512-65813C7E52D4}"),
    ID_ROW(ITextStreamer::iid, "{30B1BA60-08AB-47D8-AB93-88853F358F90}"),
    // quorixgui: the menu bar builder, the options dialog and workspaces
    ID_ROW(kMenuBarBuilderClass, "{32AC7729-5EE3-4273-AF9D-AF501E7CE5B0}"),
    ID_ROW(IMenuBarBuilder::iid, "{35B765D3-B428-49BF-B6F3-B27B37C596EC}"),
    ID_ROW(IMenuExtension::iid, "{A019385A-E02C-46E1-9FE9-E08352860244}"),
    ID_ROW(kUserOptionDialogClass, "{06E0C7B4-073E-4187-A530-A0DF8DF60526}"),
    ID_ROW(IUserOptionDialog::iid, "{FBD80A3A-979D-491D-A1EC-0692E9D16D6B}"),
    // quorixgui: item views, the popup selector and the clipboard's text stream
    ID_ROW(IColumnHeaderList::iid, "{DC299B1A-2B1C-497A-A468-75DDE2262CAD}"),
    ID_ROW(kColumnHeaderListClass, "{E0C5B54B-BAA3-4DAA-BE2D-E14CB50D5613}"),
    ID_ROW(IItemView::iid, "{2E0176F9-47D7-4046-9DDB-D5256C572FCF}"),
    ID_ROW(IListViewType::iid, "{15929FBB-A083-4E13-8E44-CC3E8F6D9BCA}"),
    ID_ROW(IItemModel::iid, "{5A8661F7-CC02-4432-BBCD-98F9929D9CFA}"),
    ID_ROW(IPopupSelector::iid, "{5E35098C-1335-4C17-8C1A-5C8B5077ADA2}"),
    ID_ROW(kPopupSelectorClass, "{FCDB7599-685E-4E20-9C7B-4CC21A2BDE00}"),
    ID_ROW(kClipboardTextStream, "{8C89995D-5CD0-47F9-AA63-7471F3D7E3C3}"),
    // quorixsystem
    ID_ROW(IUrl::iid, "{BFCA729D-5097-4B38-9F15-5213F97900C4}"),
    ID_ROW(IMessage::iid, "{D943E242-F8C7-4ED8-805C-4C478546B114}"),
    ID_ROW(IObserver::iid, "{FBB66AB6-CDF0-4E39-8E8E-0CB99F062C46}"),
    ID_ROW(ISubject::iid, "{DEFB56D5-495E-4F17-9D52-FAD48B2FC871}"),
    ID_ROW(ILogReporter::iid, "{F8F3A8BD-85A2-460D-84F8-29B377235479}"),
    ID_ROW(IFileSystem::iid, "{3E510860-30AD-4F70-A933-6B0C1DC41328}"),
    ID_ROW(IObjectFactory::iid, "{C489642F-ED26-490F-B60A-67886458B0C1}"),
    // quorixgui
    ID_ROW(ITheme::iid, "{9D9E7CB6-FE4A-426E-8641-BDDA4584843B}"),
    ID_ROW(IColorPalette::iid, "{F1B7737D-26CA-45CE-9338-1C693C17D650}"),
    ID_ROW(IImage::iid, "{184C6791-8392-4569-A15D-883EA95A6DC5}"),
    ID_ROW(ITextModel::iid, "{D1C7DCB2-71D8-44B0-A71D-3217F3B903AE}"),
    ID_ROW(IColorSchemes::iid, "{6CB3EFEF-0C27-492B-A7C4-3D8B54658C36}"),
    // quorixobject
    ID_ROW(kLogLockKind, "{D50316C0-6C0A-455B-9B0C-5A22490FB18E}"),
    ID_ROW(AttributeQueue::kClassID, "{A0303ADD-0E4F-4557-8CA4-AE3ECC42C493}"),
    ID_ROW(PersistentAttributes::kClassID, "{9B8AA2E3-36FD-4FCB-B1DF-DE71E1A546B3}"),
    ID_ROW(Attributes::kClassID, "{138ED4E7-1786-4A9D-A0EF-D76FBA49B4DA}"),
    ID_ROW(IAttributeQueue::iid, "{567820B2-B8BC-4A0C-B55D-44E4C5BE5034}"),
    ID_ROW(IAttribute::iid, "{E525580F-477C-44A6-9653-3037ECDA3B70}"),
    ID_ROW(IAttributeFilter::iid, "{F8080968-7C0B-4761-B2EA-69EAE1E1D147}"),
    ID_ROW(IAttributeList::iid, "{6BB2C332-0137-4820-B137-4701B390E512}"),
    ID_ROW(IBoxedDateTime::iid, "{1BB2EF84-F2FC-4C79-B219-C6E7E8A2552F}"),
    ID_ROW(IFormatter::iid, "{08E5A60D-B0AC-4D1C-8BF6-6F9A27FE416F}"),
    ID_ROW(IFormatterRange::iid, "{B273E100-D284-4E07-8DC7-5747BD464D1A}"),
    ID_ROW(IUrlFilter::iid, "{E87EEFD2-E062-4CE5-9883-C1A26EEAE43D}"),
    ID_ROW(IFileTypeFilter::iid, "{BAE218AC-EFE3-4E57-AA3E-30E8028BC0C0}"),
    ID_ROW(ICommandHandler::iid, "{CB8108A9-DC88-4152-ADE0-C3AE489D75B5}"),
    ID_ROW(IObjectNode::iid, "{DD45C0C2-0903-4648-9AA0-CB89E5A6CD02}"),
    ID_ROW(IContainer::iid, "{703469C0-5C71-4488-9C9F-93DB435E72E8}"),
    ID_ROW(IBoxedUID::iid, "{CE2D68EA-63F6-4587-A680-5F9EBA2EF0B4}"),
    ID_ROW(IBoxedVariant::iid, "{BC561730-096D-4FB9-B6C1-F152A98EEE7C}"),
    ID_ROW(IClassFactory::iid, "{BEAC2A68-8C44-4CE3-B446-589BD9215CEE}"),
    ID_ROW(IUnknownList::iid, "{462F2BF1-256F-402F-A575-F62C55615F71}"),
    ID_ROW(INativeObject::iid, "{96314A11-726A-4D00-82A9-E710C7DFF928}"),
    ID_ROW(ITypeInfo::iid, "{7988774A-59C5-47B0-B839-949C78383AE6}"),
    ID_ROW(ITypeInfo::iidClassInfo, "{AA0AD2D0-65DA-4D7E-B063-6D298FB3DA4B}"),
    ID_ROW(IObject::iid, "{2E726012-522C-4108-9862-0CD571795249}"),
    ID_ROW(IExtensionProvider::iid, "{E28156BC-674A-4663-81E3-77274637F226}"),
    ID_ROW(IIterator::iid, "{CEC32585-7E3F-44A2-BD59-D1D8CCB2587D}"),
    ID_ROW(IClassLibrary::iid, "{25CA4B07-72B2-46D9-A59F-C5B398B4C3BF}"),
    // quorixparams
    ID_ROW(IParamCurve::iid, "{FCD72F78-6AA7-402F-9545-0FAD3004D92C}"),
    ID_ROW(IScaleMarks::iid, "{32762611-58F4-4168-80D7-F28C553AD8AB}"),
    ID_ROW(IGainScale::iid, "{8886800A-17F9-4FE4-9276-20C05FAC4212}"),
    ID_ROW(IAliasParam::iid, "{18DE48EE-1B7A-462F-9E24-F9386DB892EA}"),
    ID_ROW(IListParameter::iid, "{143641B5-92A0-4A2E-B70C-84C57E8FBDB3}"),
    ID_ROW(IMenuParameter::iid, "{A019385A-E02C-46E1-9FE9-E08352860244}"),
    ID_ROW(IParamObjectList::iid, "{C8B4992D-F767-457D-B52F-CA2C3ABEB40C}"),
    ID_ROW(ICommandParameter::iid, "{A99CC915-729D-4ED8-A8A2-549A6D309A13}"),
    ID_ROW(IColorParam::iid, "{82B6BB43-B4ED-4D1C-B1AB-1B25254CC373}"),
    ID_ROW(IImageProvider::iid, "{9E539BC2-6155-4851-8ADD-5B1083570AB1}"),
    ID_ROW(ITextModelProvider::iid, "{694A2C48-7E84-434A-85C4-98FB5C806D68}"),
    ID_ROW(ParamClassID::kParameter, "{B7856683-5F77-4C4C-A10D-4350E251BE66}"),
    ID_ROW(ParamClassID::kIntParam, "{3EE3EB3D-4A73-4D7D-9004-FCFBE819069F}"),
    ID_ROW(ParamClassID::kFloatParam, "{F548B970-E58B-43DE-A9FE-121D4378BCC5}"),
    ID_ROW(ParamClassID::kStringParam, "{AF7656DC-DD3E-47B7-A763-746E1BC2C7B3}"),
    ID_ROW(ParamClassID::kListParam, "{6E4557D2-8482-469E-B5B0-E6C902B1D353}"),
    ID_ROW(ParamClassID::kMenuParam, "{5B640B62-3BD9-48F3-8DCA-AFC3CE91EA04}"),
    ID_ROW(ParamClassID::kPaletteParam, "{77B397AC-FCF6-441F-8D53-FA4A364E3122}"),
    ID_ROW(ParamClassID::kCommandParam, "{E046BDE8-D9CD-4A16-946A-F0E52ECDC6B3}"),
    ID_ROW(ParamClassID::kColorParam, "{8167AE15-0651-489A-8984-CB242A1EA98D}"),
    ID_ROW(ParamClassID::kImageProvider, "{A0B92148-A412-4449-9C80-3E6E63A34694}"),
    ID_ROW(ParamClassID::kScrollParam, "{9BA1808B-F2B8-4CB4-8502-2FD3DAB41B14}"),
    ID_ROW(ParamClassID::kTextModelProvider, "{19E52C6D-F51F-46D3-A558-D7A5FE61C960}"),
    ID_ROW(ParamClassID::kAliasParam, "{249D8E02-E1D6-43E0-8BE5-A6C7DB57E0CE}"),
    ID_ROW(IParamObserver::iid, "{31971683-812B-4ECE-91EC-79FBBD1CEAF0}"),
    ID_ROW(IParameter::iid, "{0A9A3DD8-1262-4152-BEFA-CDCB8D1A1EF6}"),
    ID_ROW(IController::iid, "{46EE5C3A-6A49-4EBC-A074-4FC4C592EED9}"),
    ID_ROW(IParamResolver::iid, "{91B1C554-2717-447F-866A-376607F88106}"),
    ID_ROW(IPaletteProvider::iid, "{9226D84D-AE00-4BAA-B838-FFF01702B334}"),
    ID_ROW(MenuClassID::kMenu, "{B2AF5314-D86D-4BBE-9290-712288790905}"),
    ID_ROW(IMenu::iid, "{3549F3A9-D5D8-49EA-ADB6-D90A07EF178D}"),
    ID_ROW(MenuClassID::kParamMenu, "{B56D5931-2225-42BF-8C93-E7618EF17135}"),
    ID_ROW(IParamMenu::iid, "{8E75CC94-8A53-4FF3-87CE-79AB5F9CD3F1}"),
    // quorixcomponent
    ID_ROW(IHostApplication::iid, "{483F5B4B-EB8E-4E50-B5E1-294BC222782C}"),
    ID_ROW(IComponent::iid, "{11688BDB-F961-4535-ACDA-1D29758EC6C8}"),
    ID_ROW(IViewFactory::iid, "{94FD1217-5A3B-4AA1-9A4A-067E57052B95}"),
    ID_ROW(IContextMenuHandler::iid, "{BAE9709A-AF57-439B-9809-8E9808468DA2}"),
    ID_ROW(IStorageFilter::iid, "{89794C6C-86B4-4566-8F63-38C1D4DE5AA6}"),
    ID_ROW(IParamEventHandler::iid, "{B17E3F80-0E16-4FC8-852D-30F2F82AC8F9}"),
};

// Ids of the framework's own interfaces, published nowhere: they only must not collide.
const UID* const kOwnIds[] = {
    &IMenuBarMenu::iid,
    &IUserOptionDialogControl::iid,
    &IWorkspaceInstance::iid,
    &IWorkspaceManager::iid,
    &IWorkspacePerspective::iid,
    &IWorkspaceFinder::iid,
    &IJsonWriter::iid,
    &IJsonUtf8Writer::iid,
    &IJsonErrorHandler::iid,
    &ITranslationListener::iid,
    &INativeThread::iid,
    &IFileStream::iid,
    &ISignalHandler::iid,
    &IAtom::iid,
    &IAtomTable::iid,
    &IObjectTable::iid,
    &ITextFormat::iid,
    &ILocaleManager::iid,
    &IFileIterator::iid,
    &IFileTypeRegistry::iid,
    &IFileUtilities::iid,
    &IFileManager::iid,
    &IExecutableImage::iid,
    &IExecutableLoader::iid,
    &ISystem::iid,
    &ISyncPrimitive::iid,
    &ILogger::iid,
    &IPlugInManager::iid,
    &IClassDescriber::iid,
    &IPlugInInstance::iid,
    &IThemeManager::iid,
    &ICommandTable::iid,
    &IGraphicsHelper::iid,
    &IConfiguration::iid,
    &ITriggerAction::iid,
    &IMutableContainer::iid,
    &IAsyncCompletionHandler::iid,
    &IAsyncOperation::iid,
    &ISettingsSaver::iid,
    &IStorable::iid,
    &IScrollParameter::iid,
    &IColorScheme::iid,
    &ILanguagePack::iid,
    &ILanguageManager::iid,
};

#undef ID_ROW

// Turns an id into a std::string so that gtest compares and shows characters. It serves as the
// tested value for published ids and as the label for the framework's own ids, which have no name
// in their table.
std::string printed(const UID& id) {
    // print is given no length, so the buffer must have the size UID declares for it. The text
    // form takes 38 characters, 32 digits with 4 hyphens and 2 braces, plus the closing null.
    char buffer[UID::kTextBufferSize] = {};
    id.print(buffer);
    // The conversion to std::string copies up to the first null, so nothing refers to the local
    // buffer after the return.
    return buffer;
}

}  // namespace

// The two directions tell faults apart. A wrong digit in a constant fails both comparisons of its
// row, a fault in print alone fails only the first, and a fault in scan alone fails only the scan
// checks. All checks are EXPECT, so one bad row doesn't hide those after it.
TEST(PublishedIds, ConstantsHaveThePublishedTextForm) {
    for (const IdRow& row : kPublishedIds) {
        EXPECT_EQ(printed(row.id), row.text) << row.name;
        // Declared inside the loop so that each row scans into a fresh UID; a value left from the
        // row before can't stand in for a scan that wrote nothing.
        UID scanned;
        EXPECT_TRUE(scanned.scan(row.text)) << row.name;
        // Needed besides the return value, since scan could report success and still have put a
        // digit in the wrong place.
        EXPECT_EQ(scanned, row.id) << row.name;
    }
}

// Equality is checked as an "if and only if". XmlWriter and IXmlWriter must be equal because both
// texts are {233F3A82-...}, and so must IMenuExtension and IMenuParameter with {A019385A-...};
// IString and IStream must differ. A constant pasted over from another row fails here with both
// names shown. To let two ids be shared, give their rows the same text; there is no separate list
// of exceptions.
TEST(PublishedIds, IdsAreSharedOnlyWhereThePublishedTextsAre) {
    for (const IdRow& a : kPublishedIds) {
        for (const IdRow& b : kPublishedIds) {
            // Compares the addresses of the rows, not the ids, so only a row against itself is
            // skipped. Two different rows holding one id still reach the check. Each pair is met
            // in both orders, so a mismatch is reported twice with the names swapped.
            if (&a == &b)
                continue;
            // strcmp is needed because == on the two texts would compare pointers, and whether
            // equal string literals share an address is up to the compiler.
            EXPECT_EQ(a.id == b.id, std::strcmp(a.text, b.text) == 0) << a.name << " and " << b.name;
        }
        // Unlike the published ids among themselves, an own id may never equal a published one: a
        // lookup by id could not tell the two interfaces apart. A new interface with its own id
        // belongs in kOwnIds to be covered by this loop.
        for (const UID* own : kOwnIds)
            EXPECT_NE(*own, a.id) << a.name << " and " << printed(*own);
    }
    // Runs once, after the published rows are done, since these pairs don't depend on them.
    for (const UID* a : kOwnIds) {
        // With no text to compare against, this is the only check on the value of an own id by
        // itself; the others only compare it with different ids.
        EXPECT_TRUE(a->isValid());
        for (const UID* b : kOwnIds) {
            // Here a and b are the table's pointers, so this skips entries that point to the same
            // constant. Two constants with equal values have different addresses and go on to the
            // comparison.
            if (a == b)
                continue;
            // One printed id is enough for the message: when this fails, both values are the same,
            // and searching for that id leads to the two constants.
            EXPECT_NE(*a, *b) << printed(*a);
        }
    }
}
