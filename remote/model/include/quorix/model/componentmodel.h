// The component model: an XML file that declares value ranges, string lists, named lists of
// parameters and templates of component trees, read into a passive tree of elements. The
// builders (componentbuilder.h) give the elements their meaning; the reader checks nothing
// beyond the element names and attribute texts.
//
//     <nembra:ComponentModel namespace="..." localization="...">
//       <nembra:Definitions> Range, StringList, Data </nembra:Definitions>
//       <nembra:Parameters> ParamList with Params </nembra:Parameters>
//       <nembra:Templates> Template with Components, foreach, foreachparam </nembra:Templates>
//       <xi:include href="more.xml"><xi:fallback><xi:include href="other.xml"/></xi:fallback></xi:include>
//     </nembra:ComponentModel>
//
// Element names are matched whole and case-sensitive, prefix included. Texts are kept in
// fixed fields and cut at the last whole UTF-8 character that fits. Lookups compare ids byte
// by byte and answer the first match, so content of the including file wins over included
// content, and an earlier include over a later one.
//
// Includes: only the document element's direct "xi:include" children are read, each merged
// section by section (Definitions, Parameters, Templates) at the end of the document's. An
// href must be a relative path that stays inside the model's folder; anything else (an
// absolute path, "..", another protocol) is refused like a missing file.
#pragma once

#include "quorix/component/universalcomponent.h"
#include "quorix/object/url.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quorix {

struct IStream;
class ComponentModel;

// Element names.
namespace ModelTag {
constexpr const char* kModel = "nembra:ComponentModel";
constexpr const char* kParam = "nembra:Param";
constexpr const char* kRange = "nembra:Range";
constexpr const char* kData = "nembra:Data";
constexpr const char* kString = "nembra:String";
constexpr const char* kStringList = "nembra:StringList";
constexpr const char* kParamList = "nembra:ParamList";
constexpr const char* kTemplate = "nembra:Template";
constexpr const char* kComponent = "nembra:Component";
constexpr const char* kDefinitions = "nembra:Definitions";
constexpr const char* kParameters = "nembra:Parameters";
constexpr const char* kTemplates = "nembra:Templates";
constexpr const char* kInclude = "xi:include";
constexpr const char* kFallback = "xi:fallback";
constexpr const char* kForeach = "nembra:foreach";
constexpr const char* kForeachParam = "nembra:foreachparam";
}  // namespace ModelTag

// Component flag words ("public", "mutable", "private-params").
namespace ModelComponentFlags {
constexpr int32 kPublic = 0x1;
constexpr int32 kMutable = 0x2;
constexpr int32 kPrivateParams = 0x4;
}  // namespace ModelComponentFlags

// Parameter flag words beyond ModelParamFlags (universalcomponent.h), and the bit of a Param
// with an explicit tag.
namespace ModelParamFlagBits {
constexpr int32 kUser1 = 0x40;
constexpr int32 kUser2 = 0x80;
constexpr int32 kHasTag = 0x100;
}  // namespace ModelParamFlagBits

// A number attribute: "#" and hexadecimal digits (a 64-bit signed value; always present, 0
// without digits), else a decimal floating-point number after leading white space (trailing
// text ignored). False, and value unchanged, when no number was read.
bool parseModelNumber(const char* text, double& value);
// The words of a flags attribute, separated by single blanks; unknown words are ignored.
int32 parseComponentFlags(const char* text);
int32 parseParamFlags(const char* text);
// The type word ("toggle", "int", "list", "float", "string", "alias", "color"); anything else
// is toggle.
int32 parseParamType(const char* text);

// The attributes of one start tag as UTF-8 texts: what an element reads from, and what it
// writes its attributes into.
class ModelAttributes {
public:
    void clear() { entries.clear(); }
    void add(std::string name, std::string value) { entries.emplace_back(std::move(name), std::move(value)); }
    // The value, empty text when absent.
    const char* get(const char* name) const;
    bool has(const char* name) const;
    int32 count() const { return int32(entries.size()); }
    const std::pair<std::string, std::string>& at(int32 index) const { return entries[size_t(index)]; }

private:
    std::vector<std::pair<std::string, std::string>> entries;
};

// A text field of Size bytes, terminator included.
template <int32 Size>
using ModelText = FixedCString<Size>;

// A value range as the builders copy it.
struct RangeDescription {
    double min = 0.0;
    double max = 1.0;
    double mid = 0.0;
    double def = 0.0;
    int32 steps = 0;
    ModelText<64> units;
    ModelText<64> curve;
};

class ComponentModelElement {
public:
    // tag: a text that lives as long as the process (the element names above, or "").
    explicit ComponentModelElement(const char* tag = "");
    virtual ~ComponentModelElement();
    ComponentModelElement(const ComponentModelElement&) = delete;
    ComponentModelElement& operator=(const ComponentModelElement&) = delete;

    const char* getTag() const { return tag; }
    bool hasTag(const char* name) const;
    const char* getID() const { return id.text(); }
    ComponentModelElement* getParent() const { return parent; }
    int32 countChildren() const { return int32(children.size()); }
    ComponentModelElement* getChild(int32 index) const;  // null outside the children

    // The root of the element's tree (null for an element without one).
    virtual ComponentModel* getModel();
    // Reads the element's attributes ("id" for every element).
    virtual void loadAttributes(const ModelAttributes& attributes);
    // Appends the element's attributes under the names loadAttributes reads, so that reading
    // them back gives the same element: texts that are not empty, the numbers that were given
    // (as "%lf" when that keeps the value, else in the shortest form that does), flags as their
    // words joined by single blanks, a Param's type as its word. Always true.
    virtual bool saveAttributes(ModelAttributes& attributes) const;

    // The first child with that id, or null.
    ComponentModelElement* findChild(const char* childId) const;
    // The first child with that tag; with create, a new one of that tag appended when none.
    ComponentModelElement* findChildByTag(const char* childTag, bool create);
    // Appends the child and becomes its parent.
    ComponentModelElement* addChild(std::unique_ptr<ComponentModelElement> child);
    // Moves all children of source behind this element's own.
    void adoptChildren(ComponentModelElement& source);

protected:
    const char* tag;
    ModelText<64> id;
    ComponentModelElement* parent = nullptr;  // not owned
    std::vector<std::unique_ptr<ComponentModelElement>> children;
};

// A new element of the class that the tag names (unknown tags: a generic element without tag).
std::unique_ptr<ComponentModelElement> createComponentModelElement(const char* tag);

class RangeElement : public ComponentModelElement {
public:
    enum Given : int32 { kMin = 0x01, kMax = 0x02, kMid = 0x04, kDef = 0x08, kSteps = 0x10 };

    explicit RangeElement(const char* tag = ModelTag::kRange) : ComponentModelElement(tag) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const RangeDescription& getDescription() const { return description; }
    int32 getGiven() const { return given; }

protected:
    RangeDescription description;
    int32 given = 0;
};

class ParamElement : public RangeElement {
public:
    ParamElement() : RangeElement(ModelTag::kParam) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const char* getName() const { return name.text(); }
    const char* getShortName() const { return shortName.text(); }
    int32 getType() const { return type; }
    int32 getFlags() const { return flags; }
    const char* getRangeName() const { return range.text(); }
    const char* getClassName() const { return className.text(); }
    // The explicit tag, else the place in the parent ParamList counted from its starttag,
    // else -1.
    int32 getTag() const;
    // The named Range of the Definitions, overridden by what the Param gives itself.
    void getRange(RangeDescription& out) const;

    // The id and the name as one counted text each, made when the attributes are read: every
    // parameter built from the element shares it (a parameter renamed later gets a text of
    // its own).
    const CString& getSharedID() const { return sharedID; }
    const CString& getSharedName() const { return sharedName; }

protected:
    CString sharedID;
    CString sharedName;
    ModelText<64> name;
    ModelText<32> shortName;
    int32 type = 0;
    int32 flags = 0;
    ModelText<32> range;
    ModelText<64> className;
    int32 tag = -1;
};

class DataElement : public ComponentModelElement {
public:
    DataElement() : ComponentModelElement(ModelTag::kData) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const char* getType() const { return type.text(); }
    // The character data as UTF-8, each piece trimmed of white space at both ends.
    const std::string& getContent() const { return content; }
    void appendContent(const char* bytes, size_t length) { content.append(bytes, length); }

protected:
    ModelText<32> type;
    std::string content;
};

class StringElement : public ComponentModelElement {
public:
    StringElement() : ComponentModelElement(ModelTag::kString) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;
    const char* getText() const { return text.text(); }

protected:
    ModelText<128> text;
};

class ParamListElement : public ComponentModelElement {
public:
    ParamListElement() : ComponentModelElement(ModelTag::kParamList) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const char* getInherit() const { return inherit.text(); }
    const char* getMixin() const { return mixin.text(); }
    int32 getStartTag() const { return startTag; }

protected:
    ModelText<64> inherit;
    ModelText<64> mixin;
    int32 startTag = 0;
};

class TemplateElement : public ComponentModelElement {
public:
    explicit TemplateElement(const char* tag = ModelTag::kTemplate) : ComponentModelElement(tag) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const char* getInherit() const { return inherit.text(); }
    const char* getParamList() const { return paramList.text(); }
    const char* getClassName() const { return className.text(); }
    const char* getClassFallback() const { return classFallback.text(); }
    const char* getClassData() const { return classData.text(); }
    int32 getFlags() const { return flags; }
    int32 getStorageTag() const { return storageTag; }

protected:
    ModelText<64> inherit;
    ModelText<64> paramList;
    ModelText<64> className;
    ModelText<64> classFallback;
    ModelText<64> classData;
    int32 flags = 0;
    int32 storageTag = 0;
};

class ComponentElement : public TemplateElement {
public:
    ComponentElement() : TemplateElement(ModelTag::kComponent) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const char* getTemplate() const { return templateName.text(); }
    const char* getName() const { return name.text(); }
    const char* getGroup() const { return group.text(); }

protected:
    ModelText<64> templateName;
    ModelText<64> name;
    ModelText<64> group;
};

class IncludeElement : public ComponentModelElement {
public:
    IncludeElement() : ComponentModelElement(ModelTag::kInclude) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;
    const char* getHref() const { return href.text(); }

protected:
    ModelText<256> href;
};

class ForeachElement : public ComponentModelElement {
public:
    ForeachElement() : ComponentModelElement(ModelTag::kForeach) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;
    int32 getMin() const { return min; }
    int32 getMax() const { return max; }

protected:
    int32 min = 0;
    int32 max = 0;
};

class ForeachParamElement : public ComponentModelElement {
public:
    ForeachParamElement() : ComponentModelElement(ModelTag::kForeachParam) {}
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;
    const char* getComponent() const { return component.text(); }
    const char* getName() const { return name.text(); }
    int32 getFlags() const { return flags; }

protected:
    ModelText<64> component;
    ModelText<64> name;
    int32 flags = 0;
};

// The document element.
class ComponentModel : public ComponentModelElement {
public:
    ComponentModel() : ComponentModelElement(ModelTag::kModel) {}
    ComponentModel* getModel() override { return this; }
    void loadAttributes(const ModelAttributes& attributes) override;
    bool saveAttributes(ModelAttributes& attributes) const override;

    const char* getNamespace() const { return nameSpace.text(); }
    const char* getLocalization() const { return localization.text(); }

    // The sections; a missing one is appended empty on first use.
    ComponentModelElement* getDefinitions();
    ComponentModelElement* getParameters();
    ComponentModelElement* getTemplates();

    TemplateElement* findTemplate(const char* templateId);
    // The named Template and those it inherits, most basic first; a Template met again ends
    // the walk.
    void collectTemplateChain(std::vector<TemplateElement*>& out, const char* templateId);
    // The named ParamList with its mixins and the lists it inherits, base first, each mixin
    // before the list that names it; a list met again ends the walk.
    void collectParamListChain(const char* paramListId, std::vector<ParamListElement*>& out);
    // The children of every list of that chain, list after list.
    void collectParamListParams(std::vector<ParamElement*>& out, const char* paramListId);
    // The list named by the element (or by the Template a Component names), then the children
    // of the element's first inline ParamList.
    void collectComponentParams(std::vector<ParamElement*>& out, const TemplateElement& element);

private:
    ModelText<64> nameSpace;
    ModelText<64> localization;
    ComponentModelElement* definitions = nullptr;
    ComponentModelElement* parameters = nullptr;
    ComponentModelElement* templates = nullptr;
};

// Holds one model. Loading appends what it reads to the root.
class ComponentModelDocument : public Object {
public:
    DECLARE_CLASS_ABSTRACT(ComponentModelDocument, Object)  // creatable, never cloned

    ComponentModelDocument() = default;
    ComponentModelDocument(const ComponentModelDocument&) = delete;
    ComponentModelDocument& operator=(const ComponentModelDocument&) = delete;

    ComponentModel& getModel() { return model; }

    using Object::load;
    // Reads the file, then its includes; false when the file or an include could not be read
    // (what was read stays).
    bool load(const Url& url);
    // Reads the document from the stream; includes resolve against baseFolder.
    bool load(IStream& stream, const Url& baseFolder);
    // The include step of load.
    bool processIncludes(const Url& baseFolder);

    // The location an href names below baseFolder, or false when the href is refused.
    static bool resolveInclude(Url& out, const Url& baseFolder, const char* href);

protected:
    // A stream on the file (one reference), null when it cannot be opened.
    virtual IStream* openStream(const Url& url);

    ComponentModel model;

    bool readInto(ComponentModel& root, const Url& url);
    static bool parseInto(ComponentModel& root, IStream& stream);
};

}  // namespace Quorix
