/*
 * Reads component models from XML into a tree of elements, converts element attributes to and from
 * text, and answers lookups over the finished tree. A load drives the XML parser, whose events
 * reach the reader; the reader asks the factory for an element by tag, hangs it below the current
 * one and lets it load its attributes. Top-level includes are then read into temporary models, and
 * their definitions, parameters and templates move into the main model. Parents own their
 * children, and a child's plain parent pointer leads back up to the model. The tag decides an
 * element's class, so the static casts here rely on a tag check made first. Lookups by id give the
 * first match, so the order of merging matters.
 */
#include "quorix/model/componentmodel.h"

#include "quorix/hexdigit.h"
#include "quorix/quorixtext.h"
#include "quorix/saturate.h"
#include "quorix/storage/runtime.h"
#include "quorix/storage/xmlcondition.h"
#include "quorix/storage/xmltree.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"
#include "quorix/xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quorix {

//------------------------------------------------------------------------------------------
// Numbers, flag words and types
//------------------------------------------------------------------------------------------

namespace {

struct FlagWord {
    const char* word;
    int32 value;
};

// The same table serves parsing and writing, so a word changed here changes both. Words must not
// contain a blank, because a blank is what separates them in the text.
constexpr FlagWord kComponentFlagWords[] = {
    {"public", ModelComponentFlags::kPublic},
    {"mutable", ModelComponentFlags::kMutable},
    {"private-params", ModelComponentFlags::kPrivateParams},
};

// The kHasTag bit has no word here: it records that a tag attribute was read, so it is neither
// parsed from nor written to the flags text.
constexpr FlagWord kParamFlagWords[] = {
    {"bipolar", ModelParamFlags::kBipolar},   {"storable", ModelParamFlags::kStorable},
    {"private", ModelParamFlags::kPrivate},   {"linkable", ModelParamFlags::kLinkable},
    {"mutable", ModelParamFlags::kMutable},   {"readonly", ModelParamFlags::kReadOnly},
    {"user1", ModelParamFlagBits::kUser1},    {"user2", ModelParamFlagBits::kUser2},
};

// The position of a word is the numeric parameter type, so the order has to match the
// ModelParamType values: "list" is 2, for instance. Saving indexes this table with the type.
constexpr const char* kParamTypeWords[] = {"toggle", "int", "list", "float", "string", "alias", "color"};

template <size_t N>
int32 parseFlagWords(const char* text, const FlagWord (&table)[N]) {
    if (!text)
        return 0;
    int32 flags = 0;
    // Searches the text once for each table entry, so the order of words in the text does not
    // matter and unknown words are ignored.
    for (const FlagWord& entry : table) {
        // Only the first occurrence of a word is looked at.
        const char* found = std::strstr(text, entry.word);
        if (!found)
            continue;
        const char after = found[std::strlen(entry.word)];
        // A hit counts only as a whole word between blanks or the ends of the text. In
        // "private-params" the word "private" is found but followed by '-', so it sets no flag.
        // The test for the start of the text has to come first, as found[-1] would otherwise read
        // before it.
        if ((found == text || found[-1] == ' ') && (after == 0 || after == ' '))
            flags |= entry.value;
    }
    return flags;
}

// A decimal 64-bit integer stored as 32 bits; false when the text holds none.
bool parseModelInteger(const char* text, int32& value) {
    if (!text)
        return false;
    char* end = nullptr;
    // Parsing stops at the first character that is not part of the number, so "12abc" gives 12. A
    // missing attribute arrives as the empty text, which leaves end at the start and counts as no
    // number. The caller's value is then left untouched.
    const long long number = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    // Keeps the low 32 bits, so a tag written as unsigned survives: "4294967295" becomes -1. Going
    // through the unsigned types makes the cut explicit.
    value = int32(uint32(uint64(number)));
    return true;
}

bool isBlank(uchar c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words of the flags in table order, joined by single blanks, at most 127 bytes.
template <size_t N>
std::string flagWordsText(int32 flags, const FlagWord (&table)[N]) {
    constexpr size_t kMaxLength = 127;
    std::string text;
    for (const FlagWord& entry : table) {
        if ((flags & entry.value) == 0)
            continue;
        const size_t length = std::strlen(entry.word) + (text.empty() ? 0 : 1);
        // Stops before a word that would not fit, so a word is not cut in half. All eight
        // parameter flags together need 62 bytes, so the present tables stay below the limit.
        if (text.size() + length > kMaxLength)
            break;
        if (!text.empty())
            text += ' ';
        text += entry.word;
    }
    return text;
}

// "%lf" (six decimals) when reading it back gives the same value, else the shortest text that
// does; never localised.
std::string modelNumberText(double value) {
    char text[400];  // the fixed form of the largest double has 309 digits before the point
    const auto fixed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (fixed.ec == std::errc()) {
        double back = 0;
        const auto read = std::from_chars(text, fixed.ptr, back);
        // NaN needs its own test because it compares unequal even to itself. For 0.5 the text
        // "0.500000" reads back equal and is used; 0.0000001 gives "0.000000", which reads back as
        // 0 and is refused.
        if (std::isnan(value) || (read.ec == std::errc() && back == value))
            return std::string(text, fixed.ptr);
    }
    // The shortest form is written over the rejected one in the same buffer. It reads back to
    // exactly the same double, for example "1e-07".
    const auto shortest = std::to_chars(text, text + sizeof text, value);
    return std::string(text, shortest.ptr);
}

void addText(ModelAttributes& attributes, const char* name, const char* text) {
    // An empty text is left out, which loses nothing: ModelAttributes::get returns the empty text
    // for an absent name, so loading gives the same result.
    if (text && *text)
        attributes.add(name, text);
}

void addInteger(ModelAttributes& attributes, const char* name, int32 value) {
    attributes.add(name, std::to_string(value));
}

}  // namespace

bool parseModelNumber(const char* text, double& value) {
    if (!text)
        return false;
    // Numbers starting with '#' are hexadecimal and end at the first character that is not a hex
    // digit: "#1F" gives 31, and "#" alone gives 0 and still succeeds.
    if (text[0] == '#') {
        uint64 number = 0;
        for (const char* p = text + 1; hexDigitValue(*p) >= 0; p++)
            number = (number << 4) | uint64(hexDigitValue(*p));
        // The 64 bits are read as a signed number, so sixteen F digits give -1. With more than
        // sixteen digits the leading ones have been shifted out.
        value = double(int64(number));
        return true;
    }
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // No number could be read. The caller's value stays as it was, which lets the elements keep
    // their defaults for absent attributes.
    if (end == text)
        return false;
    value = number;
    return true;
}

int32 parseComponentFlags(const char* text) {
    return parseFlagWords(text, kComponentFlagWords);
}

int32 parseParamFlags(const char* text) {
    return parseFlagWords(text, kParamFlagWords);
}

int32 parseParamType(const char* text) {
    for (int32 i = 0; i < int32(std::size(kParamTypeWords)); i++)
        if (text && std::strcmp(text, kParamTypeWords[i]) == 0)
            return i;
    // A missing or unknown word falls back to the toggle type instead of reporting an error.
    return ModelParamType::kToggle;
}

//------------------------------------------------------------------------------------------
// ModelAttributes
//------------------------------------------------------------------------------------------

const char* ModelAttributes::get(const char* name) const {
    // With duplicate names the first entry wins. The returned pointer refers to text held by this
    // object, so it is good only until the entries change.
    for (const auto& entry : entries)
        if (entry.first == name)
            return entry.second.c_str();
    return "";
}

// Tells an attribute that is present but empty from one that is absent; get returns the empty text
// for both.
bool ModelAttributes::has(const char* name) const {
    return std::any_of(entries.begin(), entries.end(), [name](const auto& entry) { return entry.first == name; });
}

//------------------------------------------------------------------------------------------
// ComponentModelElement
//------------------------------------------------------------------------------------------

ComponentModelElement::ComponentModelElement(const char* tag) : tag(tag ? tag : "") {}

ComponentModelElement::~ComponentModelElement() = default;

bool ComponentModelElement::hasTag(const char* name) const {
    return name && std::strcmp(tag, name) == 0;
}

ComponentModelElement* ComponentModelElement::getChild(int32 index) const {
    // The range check comes first, so callers may ask for child 0 of an element without children
    // and get null, as the include fallback does.
    return index >= 0 && index < countChildren() ? children[size_t(index)].get() : nullptr;
}

ComponentModel* ComponentModelElement::getModel() {
    // Passes the question up the tree. An element that has not been added to a parent gets null,
    // and a parameter then has no named ranges to look up.
    return parent ? parent->getModel() : nullptr;
}

void ComponentModelElement::loadAttributes(const ModelAttributes& attributes) {
    id = ModelText<64>(attributes.get("id"));
}

bool ComponentModelElement::saveAttributes(ModelAttributes& attributes) const {
    addText(attributes, "id", id.text());
    return true;
}

ComponentModelElement* ComponentModelElement::findChild(const char* childId) const {
    if (!childId)
        return nullptr;
    // Looks at direct children only, whatever their tag, and returns the first with this id.
    // Callers that need a certain class have to check the tag of the result.
    for (const auto& child : children)
        if (std::strcmp(child->getID(), childId) == 0)
            return child.get();
    return nullptr;
}

ComponentModelElement* ComponentModelElement::findChildByTag(const char* childTag, bool create) {
    if (!childTag || !*childTag)
        return nullptr;  // the generic elements are never found
    for (const auto& child : children)
        if (child->hasTag(childTag))
            return child.get();
    // The new element goes behind the existing children and is owned by this element, so the
    // returned pointer is not to be deleted.
    return create ? addChild(createComponentModelElement(childTag)) : nullptr;
}

ComponentModelElement* ComponentModelElement::addChild(std::unique_ptr<ComponentModelElement> child) {
    if (!child)
        return nullptr;
    child->parent = this;
    children.push_back(std::move(child));
    // The child lives in its own allocation, so this pointer stays valid when the vector grows
    // later. The reader and the cached sections of the model depend on that.
    return children.back().get();
}

void ComponentModelElement::adoptChildren(ComponentModelElement& source) {
    // Adopting from itself would append to the vector being walked and then clear it, destroying
    // the children.
    if (&source == this)
        return;
    for (auto& child : source.children) {
        // The new parent must be set for each moved child, since getModel and ParamElement::getTag
        // climb through it and the old parent may soon be gone.
        child->parent = this;
        children.push_back(std::move(child));
    }
    // The moved-from entries are null pointers by now. Clearing removes them, so that later walks
    // over the source do not meet null children.
    source.children.clear();
}

std::unique_ptr<ComponentModelElement> createComponentModelElement(const char* tag) {
    // Pairs a tag with a function that makes the matching class. The lambdas for derived classes
    // spell out their return type, because one returning a pointer to the derived class would not
    // convert to this function type.
    struct Entry {
        const char* tag;
        std::unique_ptr<ComponentModelElement> (*create)(const char* tag);
    };
    auto plain = [](const char* t) { return std::make_unique<ComponentModelElement>(t); };
    static const Entry table[] = {
        {ModelTag::kParam, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<ParamElement>(); }},
        {ModelTag::kRange, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<RangeElement>(); }},
        {ModelTag::kData, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<DataElement>(); }},
        {ModelTag::kString, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<StringElement>(); }},
        {ModelTag::kStringList, plain},
        {ModelTag::kParamList, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<ParamListElement>(); }},
        {ModelTag::kTemplate, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<TemplateElement>(); }},
        {ModelTag::kComponent, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<ComponentElement>(); }},
        {ModelTag::kDefinitions, plain},
        {ModelTag::kParameters, plain},
        {ModelTag::kTemplates, plain},
        {ModelTag::kInclude, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<IncludeElement>(); }},
        {ModelTag::kFallback, plain},
        {ModelTag::kForeach, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<ForeachElement>(); }},
        {ModelTag::kForeachParam, [](const char*) -> std::unique_ptr<ComponentModelElement> { return std::make_unique<ForeachParamElement>(); }},
    };
    // The create functions get the table's own tag text, not the caller's, so the element does not
    // depend on the lifetime of the caller's string; in the reader that is a local. An unknown or
    // null tag gives a generic element, so unfamiliar XML is kept in the tree instead of failing
    // the load.
    if (tag)
        for (const Entry& entry : table)
            if (std::strcmp(entry.tag, tag) == 0)
                return entry.create(entry.tag);
    return std::make_unique<ComponentModelElement>();
}

//------------------------------------------------------------------------------------------
// Element classes
//------------------------------------------------------------------------------------------

namespace {

// A counted copy of the text (no object for the empty text).
CString sharedText(const char* text) {
    return *text ? CString::adopt(CreateMutableCString(text)) : CString();
}

}  // namespace

// Besides the values, records in given which numbers were present. ParamElement::getRange uses
// these bits to decide what overrides a named range, and saving uses them to write back only those
// numbers.
void RangeElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    if (parseModelNumber(attributes.get("min"), description.min))
        given |= kMin;
    if (parseModelNumber(attributes.get("max"), description.max))
        given |= kMax;
    if (parseModelNumber(attributes.get("mid"), description.mid))
        given |= kMid;
    if (parseModelNumber(attributes.get("def"), description.def))
        given |= kDef;
    else
        description.def = description.min;
    double steps = 0;
    if (parseModelNumber(attributes.get("steps"), steps)) {
        description.steps = truncateToInt32(steps);
        given |= kSteps;
    }
    description.units = ModelText<64>(attributes.get("units"));
    description.curve = ModelText<64>(attributes.get("curve"));
}

bool RangeElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    // Only what was given: a Param writing a number of its own would override its named range.
    const struct {
        const char* name;
        int32 bit;
        double value;
    } numbers[] = {{"min", kMin, description.min},
                   {"max", kMax, description.max},
                   {"mid", kMid, description.mid},
                   {"def", kDef, description.def}};
    for (const auto& number : numbers)
        if (given & number.bit)
            attributes.add(number.name, modelNumberText(number.value));
    if (given & kSteps)
        addInteger(attributes, "steps", description.steps);
    addText(attributes, "units", description.units.text());
    addText(attributes, "curve", description.curve.text());
    return true;
}

void ParamElement::loadAttributes(const ModelAttributes& attributes) {
    RangeElement::loadAttributes(attributes);
    name = ModelText<64>(attributes.get("name"));
    shortName = ModelText<32>(attributes.get("short"));
    type = parseParamType(attributes.get("type"));
    flags = parseParamFlags(attributes.get("flags"));
    range = ModelText<32>(attributes.get("range"));
    className = ModelText<64>(attributes.get("classname"));
    // Must follow the assignment to flags above, which would wipe the bit. The bit is what
    // separates an explicit tag from one derived from the position, as every 32-bit value may be a
    // valid tag.
    if (parseModelInteger(attributes.get("tag"), tag))
        flags |= ModelParamFlagBits::kHasTag;
    // Whole-number parameters get their limits and default rounded down: 2.7 becomes 2 and -0.5
    // becomes -1. This runs after the base class has filled the description, including a default
    // taken from min.
    if (type == ModelParamType::kInteger) {
        description.min = std::floor(description.min);
        description.max = std::floor(description.max);
        description.def = std::floor(description.def);
    }
    // The shared copies are made once the stored texts are set, so they hold exactly what id and
    // name hold.
    sharedID = sharedText(id.text());
    sharedName = sharedText(name.text());
}

bool ParamElement::saveAttributes(ModelAttributes& attributes) const {
    RangeElement::saveAttributes(attributes);
    addText(attributes, "name", name.text());
    // The short name and an explicit tag too: without them the element read back would differ
    // (and its parameters would travel under other tags).
    addText(attributes, "short", shortName.text());
    // A type outside the table is written as the first word, "toggle", instead of indexing past
    // the end.
    attributes.add("type", kParamTypeWords[type >= 0 && type < int32(std::size(kParamTypeWords)) ? type : 0]);
    addText(attributes, "flags", flagWordsText(flags, kParamFlagWords).c_str());
    addText(attributes, "range", range.text());
    addText(attributes, "classname", className.text());
    if (flags & ModelParamFlagBits::kHasTag)
        addInteger(attributes, "tag", tag);
    return true;
}

// An explicit tag wins. Otherwise the tag follows from the position in the parameter list, so
// inserting or reordering children changes the tags of those behind.
int32 ParamElement::getTag() const {
    if (flags & ModelParamFlagBits::kHasTag)
        return tag;
    if (auto* list = dynamic_cast<const ParamListElement*>(parent)) {
        // The index counts all children of the list, not just parameters. With a start tag of 100
        // the third child gets 102. The sum is made unsigned so that it wraps instead of
        // overflowing a signed integer.
        for (int32 i = 0; i < list->countChildren(); i++)
            if (list->getChild(i) == this)
                return int32(uint32(list->getStartTag()) + uint32(i));
    }
    return -1;
}

// Merges the named range with the parameter's own attributes. With a named range of 0 to 100 and
// max="50" on the parameter, the result is 0 to 50, and the remaining values come from the named
// range.
void ParamElement::getRange(RangeDescription& out) const {
    // The lookup may create an empty definitions section in the model, so it needs non-const
    // access although the parameter itself is not changed.
    auto* self = const_cast<ParamElement*>(this);
    ComponentModel* model = range.length() > 0 ? self->getModel() : nullptr;
    ComponentModelElement* found = model ? model->getDefinitions()->findChild(range.text()) : nullptr;
    auto* named = found && found->hasTag(ModelTag::kRange) ? dynamic_cast<RangeElement*>(found) : nullptr;
    // No range name, no model, an unknown id or an id of another kind of element all end here, and
    // the parameter's own values are used as they are.
    if (!named) {
        out = description;
        return;
    }
    out = named->getDescription();
    if (given & kMin)
        out.min = description.min;
    if (given & kMax)
        out.max = description.max;
    if (given & kMid)
        out.mid = description.mid;
    if (given & kDef)
        out.def = description.def;
    if (given & kSteps)
        out.steps = description.steps;
    // The texts have no bit in given; being non-empty is what marks them as set.
    if (description.units.length() > 0)
        out.units = description.units;
    if (description.curve.length() > 0)
        out.curve = description.curve;
}

void DataElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    type = ModelText<32>(attributes.get("type"));
}

bool DataElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "type", type.text());
    return true;
}

void StringElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    text = ModelText<128>(attributes.get("text"));
}

bool StringElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "text", text.text());
    return true;
}

void ParamListElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    inherit = ModelText<64>(attributes.get("inherit"));
    mixin = ModelText<64>(attributes.get("mixin"));
    // Without a readable start tag the member keeps its present value, so the result of the parse
    // can be ignored.
    parseModelInteger(attributes.get("starttag"), startTag);
}

bool ParamListElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "inherit", inherit.text());
    addText(attributes, "mixin", mixin.text());
    addInteger(attributes, "starttag", startTag);
    return true;
}

void TemplateElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    inherit = ModelText<64>(attributes.get("inherit"));
    paramList = ModelText<64>(attributes.get("paramlist"));
    className = ModelText<64>(attributes.get("classname"));
    classFallback = ModelText<64>(attributes.get("classfallback"));
    classData = ModelText<64>(attributes.get("classdata"));
    flags = parseComponentFlags(attributes.get("flags"));
    // Zero stands for "no storage tag" here, and saving leaves it out. Resetting it explicitly
    // matters because a failed parse does not touch the member.
    if (!parseModelInteger(attributes.get("storagetag"), storageTag))
        storageTag = 0;
}

bool TemplateElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "inherit", inherit.text());
    addText(attributes, "paramlist", paramList.text());
    addText(attributes, "classname", className.text());
    addText(attributes, "classfallback", classFallback.text());
    addText(attributes, "classdata", classData.text());
    addText(attributes, "flags", flagWordsText(flags, kComponentFlagWords).c_str());
    if (storageTag != 0)
        addInteger(attributes, "storagetag", storageTag);
    return true;
}

void ComponentElement::loadAttributes(const ModelAttributes& attributes) {
    TemplateElement::loadAttributes(attributes);
    templateName = ModelText<64>(attributes.get("template"));
    name = ModelText<64>(attributes.get("name"));
    group = ModelText<64>(attributes.get("group"));
}

bool ComponentElement::saveAttributes(ModelAttributes& attributes) const {
    TemplateElement::saveAttributes(attributes);
    addText(attributes, "template", templateName.text());
    addText(attributes, "name", name.text());
    addText(attributes, "group", group.text());
    return true;
}

void IncludeElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    href = ModelText<256>(attributes.get("href"));
}

bool IncludeElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "href", href.text());
    return true;
}

void ForeachElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    double value = 0;
    // Read as a general number, so hexadecimal is accepted too: "#10" gives 16. An absent bound
    // keeps the member's present value.
    if (parseModelNumber(attributes.get("min"), value))
        min = truncateToInt32(value);
    value = 0;
    if (parseModelNumber(attributes.get("max"), value))
        max = truncateToInt32(value);
}

bool ForeachElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addInteger(attributes, "min", min);
    addInteger(attributes, "max", max);
    return true;
}

void ForeachParamElement::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    component = ModelText<64>(attributes.get("component"));
    name = ModelText<64>(attributes.get("name"));
    flags = parseParamFlags(attributes.get("flags"));
}

bool ForeachParamElement::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "component", component.text());
    addText(attributes, "name", name.text());
    addText(attributes, "flags", flagWordsText(flags, kParamFlagWords).c_str());
    return true;
}

//------------------------------------------------------------------------------------------
// ComponentModel
//------------------------------------------------------------------------------------------

void ComponentModel::loadAttributes(const ModelAttributes& attributes) {
    ComponentModelElement::loadAttributes(attributes);
    nameSpace = ModelText<64>(attributes.get("namespace"));
    localization = ModelText<64>(attributes.get("localization"));
}

bool ComponentModel::saveAttributes(ModelAttributes& attributes) const {
    ComponentModelElement::saveAttributes(attributes);
    addText(attributes, "namespace", nameSpace.text());
    addText(attributes, "localization", localization.text());
    return true;
}

ComponentModelElement* ComponentModel::getDefinitions() {
    // The section is looked up once and then cached; if it is absent an empty one is added to the
    // tree. Callers can therefore use the result without a null check. The cached pointer holds as
    // long as the section stays a child of this model.
    if (!definitions)
        definitions = findChildByTag(ModelTag::kDefinitions, true);
    return definitions;
}

ComponentModelElement* ComponentModel::getParameters() {
    if (!parameters)
        parameters = findChildByTag(ModelTag::kParameters, true);
    return parameters;
}

ComponentModelElement* ComponentModel::getTemplates() {
    if (!templates)
        templates = findChildByTag(ModelTag::kTemplates, true);
    return templates;
}

TemplateElement* ComponentModel::findTemplate(const char* templateId) {
    ComponentModelElement* found = getTemplates()->findChild(templateId);
    // The cast is right only because the factory makes a TemplateElement for this tag. A component
    // with the same id has another tag and gives null.
    return found && found->hasTag(ModelTag::kTemplate) ? static_cast<TemplateElement*>(found) : nullptr;
}

void ComponentModel::collectTemplateChain(std::vector<TemplateElement*>& out, const char* templateId) {
    TemplateElement* found = findTemplate(templateId);
    if (!found)
        return;
    std::vector<TemplateElement*> chain{found};
    // The chain grows at the front, so the base comes first: if C inherits B and B inherits A, the
    // result is A, B, C, and a caller applying it in order lets derived templates override. An
    // unknown base or one already in the chain ends the walk, so a cycle cannot loop forever.
    while (*chain.front()->getInherit()) {
        TemplateElement* base = findTemplate(chain.front()->getInherit());
        if (!base || std::find(chain.begin(), chain.end(), base) != chain.end())
            break;
        chain.insert(chain.begin(), base);
    }
    out.insert(out.end(), chain.begin(), chain.end());
}

// Appends the lists with the base first. If L inherits B and has the mixin M, the walk collects L,
// M, B and the reversed copy gives B, M, L. A mixin thus comes after the bases but before the list
// that names it.
void ComponentModel::collectParamListChain(const char* paramListId, std::vector<ParamListElement*>& out) {
    auto findList = [this](const char* listId) -> ParamListElement* {
        ComponentModelElement* found = getParameters()->findChild(listId);
        return found && found->hasTag(ModelTag::kParamList) ? static_cast<ParamListElement*>(found) : nullptr;
    };
    std::vector<ParamListElement*> chain;
    std::vector<ParamListElement*> walked;  // the lists reached through inherit, against cycles
    const char* next = paramListId;
    while (next && *next) {
        ParamListElement* list = findList(next);
        if (!list || std::find(walked.begin(), walked.end(), list) != walked.end())
            break;
        walked.push_back(list);
        chain.push_back(list);
        // A mixin adds just its own list; its inherit and mixin attributes are not followed. It is
        // left out of walked, so a list used as a mixin may still be reached through inherit.
        if (*list->getMixin())
            if (ParamListElement* mixin = findList(list->getMixin()))
                chain.push_back(mixin);
        next = list->getInherit();
    }
    out.insert(out.end(), chain.rbegin(), chain.rend());
}

namespace {

// Takes the direct children tagged as parameters and skips others. The pointers in out remain
// owned by the list.
void appendParams(std::vector<ParamElement*>& out, const ComponentModelElement& list) {
    for (int32 i = 0; i < list.countChildren(); i++) {
        ComponentModelElement* child = list.getChild(i);
        if (child->hasTag(ModelTag::kParam))
            out.push_back(static_cast<ParamElement*>(child));
    }
}

}  // namespace

void ComponentModel::collectParamListParams(std::vector<ParamElement*>& out, const char* paramListId) {
    std::vector<ParamListElement*> chain;
    collectParamListChain(paramListId, chain);
    for (ParamListElement* list : chain)
        appendParams(out, *list);
}

void ComponentModel::collectComponentParams(std::vector<ParamElement*>& out, const TemplateElement& element) {
    // The component's own paramlist attribute comes first. Only when it is empty is the list of
    // the named template used, and that template's own inherit is not followed here.
    const char* listId = element.getParamList();
    if (!*listId && element.hasTag(ModelTag::kComponent)) {
        const TemplateElement* named = findTemplate(static_cast<const ComponentElement&>(element).getTemplate());
        listId = named ? named->getParamList() : "";
    }
    if (*listId)
        collectParamListParams(out, listId);
    // Parameters written directly inside the element come last, after those of the referenced
    // list. The first embedded list is taken and later ones are ignored.
    for (int32 i = 0; i < element.countChildren(); i++) {
        ComponentModelElement* child = element.getChild(i);
        if (child->hasTag(ModelTag::kParamList)) {
            appendParams(out, *child);
            break;
        }
    }
}

//------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------

namespace {

// Turns the parser's events into elements below one root.
class ComponentModelReader : public StackXmlHandler {
public:
    // Nesting deeper than this stops the parse: the element tree is walked recursively.
    static constexpr int32 kMaxDepth = 256;

    explicit ComponentModelReader(ComponentModel& root) : root(root) {}

    int32 startElement(const String& name, IStringDictionary* list) override {
        // Elements in a skipped region leave no trace in the tree. endElement makes the same test,
        // so a region has to hold complete elements or current and depth would drift apart from
        // the XML.
        if (condition.isSkipping())
            return 0;
        attributes.clear();
        if (list)
            for (int32 i = 0; i < list->count(); i++)
                attributes.add(utf8Of(list->keyAt(i)), utf8Of(list->valueAt(i)));
        const std::string tag = utf8Of(name);
        // No current element means that the root has not been opened. It must carry the model tag,
        // and its attributes go to the existing model object instead of a new element. A nonzero
        // result stops the parse.
        if (!current) {
            if (tag != ModelTag::kModel)
                return 1;
            root.loadAttributes(attributes);
            current = &root;
            return 0;
        }
        // The root is not counted, so 256 levels below it are accepted and the next one is
        // refused.
        if (++depth > kMaxDepth)
            return 1;
        ComponentModelElement* element = current->addChild(createComponentModelElement(tag.c_str()));
        element->loadAttributes(attributes);
        current = element;
        return 0;
    }

    int32 endElement(const String&) override {
        if (condition.isSkipping() || !current)
            return 0;
        // Only elements below the root were counted on the way in. Closing the root sets current
        // to its parent, which is null for a model that stands alone.
        if (current != &root)
            depth--;
        current = current->getParent();
        return 0;
    }

    int32 characterData(const uchar* text, int32 length) override {
        if (condition.isSkipping() || !current || !current->hasTag(ModelTag::kData))
            return 0;
        // Blanks are trimmed from both ends of the piece and kept inside it, so indentation around
        // the content is dropped: "  AB CD" and a line end give "AB CD". Pieces that are entirely
        // blank add nothing.
        while (length > 0 && isBlank(text[0])) {
            text++;
            length--;
        }
        while (length > 0 && isBlank(text[length - 1]))
            length--;
        if (length > 0) {
            const std::string piece = utf8Of(String::fromUnits(text, length));
            static_cast<DataElement*>(current)->appendContent(piece.data(), piece.size());
        }
        return 0;
    }

    int32 processingInstruction(const String& target, const String& data) override {
        // Runs even while skipping, unlike the other handlers. This is the one place where the
        // condition is updated, so a skipped region could not end otherwise.
        condition.evaluate(target, data);
        return 0;
    }

private:
    ComponentModel& root;
    // The innermost open element; null before the root is opened and after it is closed.
    ComponentModelElement* current = nullptr;
    ModelAttributes attributes;
    XmlCondition condition;
    int32 depth = 0;

    static std::string utf8Of(const String& text) {
        MutableCString bytes(text, Encoding::kUTF8);
        return std::string(bytes.text(), size_t(bytes.length()));
    }
};

}  // namespace

DEFINE_CLASS_RECORD(ComponentModelDocument, Object, nullptr, CLASS_CREATE_FUNCTION(ComponentModelDocument), false)

IStream* ComponentModelDocument::openStream(const Url& url) {
    // The caller takes over the returned stream, as readInto does by adopting it. Without a file
    // system the result is null, which counts as a failed read.
    IFileSystem* files = GetFileSystem();
    return files ? files->openStream(url, FileMode::kRead, 0) : nullptr;
}

bool ComponentModelDocument::parseInto(ComponentModel& root, IStream& stream) {
    AutoPtr<IXmlParser> parser = adopt(CreateXmlParser(false));
    if (!parser)
        return false;
    ComponentModelReader reader(root);
    parser->setQuiet(true);
    parser->setHandler(&reader);
    // The parser works through the reader's callbacks, so elements go straight into root. When the
    // parse fails, those read so far stay there.
    return parser->parse(&stream) == 0;
}

bool ComponentModelDocument::readInto(ComponentModel& root, const Url& url) {
    AutoPtr<IStream> stream = adopt(openStream(url));
    return stream && parseInto(root, *stream);
}

bool ComponentModelDocument::load(const Url& url) {
    if (!readInto(model, url))
        return false;
    Url baseFolder(url);
    // Include paths are relative to the folder that holds the model file, so the file name is
    // removed first.
    baseFolder.ascend();
    return processIncludes(baseFolder);
}

bool ComponentModelDocument::load(IStream& stream, const Url& baseFolder) {
    return parseInto(model, stream) && processIncludes(baseFolder);
}

// Walks the path segment by segment. For "presets/./main.xml" it descends into the folder presets,
// skips "." and ends at the file main.xml. out is written only on success; processIncludes relies
// on that to tell a refused path from a file that failed to read.
bool ComponentModelDocument::resolveInclude(Url& out, const Url& baseFolder, const char* href) {
    // A relative path of plain names: no protocol, no drive, no root, no "..".
    if (!href || !*href || href[0] == '/' || std::strchr(href, ':') || std::strchr(href, '\\'))
        return false;
    Url location(baseFolder);
    const char* segment = href;
    while (*segment) {
        const char* end = std::strchr(segment, '/');
        const size_t length = end ? size_t(end - segment) : std::strlen(segment);
        const std::string name(segment, length);
        if (name == "..")
            return false;
        if (!name.empty() && name != ".") {
            // A segment followed by nothing, or just by a final slash, is entered as a file and
            // the others as folders.
            const bool last = !end || end[1] == 0;
            if (!location.descendChecked(String::fromUTF8(name.c_str()), last ? IUrl::kFile : IUrl::kFolder))
                return false;
        }
        segment = end ? end + 1 : segment + length;
    }
    // Refuses paths that do not end in a file, such as "a/.", where the last name was entered as a
    // folder. The result must also lie below the base folder.
    if (location.getType() != IUrl::kFile || !baseFolder.contains(location))
        return false;
    out.assign(location);
    return true;
}

bool ComponentModelDocument::processIncludes(const Url& baseFolder) {
    // The includes are gathered before merging, because getDefinitions and its siblings may add
    // children to the model. Only direct children of the model count, and included models are read
    // without processing includes of their own.
    std::vector<IncludeElement*> includes;
    for (int32 i = 0; i < model.countChildren(); i++)
        if (model.getChild(i)->hasTag(ModelTag::kInclude))
            includes.push_back(static_cast<IncludeElement*>(model.getChild(i)));

    for (IncludeElement* include : includes) {
        ComponentModel part;
        Url location;
        bool read = resolveInclude(location, baseFolder, include->getHref()) && readInto(part, location);
        // When the include fails, the first child may be a fallback whose first child is another
        // include. That one is tried once, against the same base folder.
        if (!read) {
            ComponentModelElement* fallback = include->getChild(0);
            ComponentModelElement* inner = fallback && fallback->hasTag(ModelTag::kFallback) ? fallback->getChild(0) : nullptr;
            Url other;
            if (inner && inner->hasTag(ModelTag::kInclude))
                read = resolveInclude(other, baseFolder, static_cast<IncludeElement*>(inner)->getHref()) &&
                       readInto(part, other);
        }
        if (!read) {
            MutableCString path;
            // An empty location means that the path was refused before a file was tried, so the
            // warning shows the text as written in the model.
            if (location.isEmpty())
                path = include->getHref();
            else
                path.append(location.getPath());
            reportWarning("Failed to include component model '%s'!\n", path.text());
            // The first include that cannot be read fails the whole load. Parts merged before it
            // stay in the model.
            return false;
        }
        // Moves the elements out of part before it is destroyed at the end of this pass. They go
        // behind the existing ones, so on equal ids the main model wins over its includes, and
        // earlier includes win over later ones.
        model.getDefinitions()->adoptChildren(*part.getDefinitions());
        model.getParameters()->adoptChildren(*part.getParameters());
        model.getTemplates()->adoptChildren(*part.getTemplates());
    }
    return true;
}

}  // namespace Quorix
