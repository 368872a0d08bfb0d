// CommandParam, ColorParam, ImageProvider and TextModelProvider.
#include "quorix/params/objectparams.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"

#include "numbers.h"
#include "paramscript.h"

namespace Quorix {

//------------------------------------------------------------------------------------------
// CommandParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(CommandParam, Parameter)

tresult CommandParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandParameter)
    return Parameter::queryInterface(iid, object);
}

void CommandParam::setCommand(const CString& newCategory, const CString& newName) {
    category = newCategory;
    commandName = newName;
}

// Runs the command, or with checkOnly asks whether it would be accepted. A controller that
// implements ICommandHandler decides alone; the command table is asked only when it does not.
bool CommandParam::interpret(bool checkOnly) {
    CommandMsg message(category, commandName, asObject(), checkOnly ? CommandMsg::kCheckOnly : 0);
    if (auto handler = queryInterfacePtr<ICommandHandler>(controller))
        return handler->interpretCommand(message);
    bool result = GetCommandTable()->interpretCommand(message.category, message.name, message.invoker,
                                                      message.flags, !checkOnly);
    // A run through the table reports true whatever the table answers; only a check passes its
    // answer on.
    return checkOnly ? result : true;
}

// Runs the command and then puts the value back to the minimum, so the parameter does not stay at
// the value that triggered it.
void CommandParam::notifyController() {
    interpret(false);
    Variant min;
    getMin(min);
    setValue(min, false);
}

// Uses interpret as a trial with kCheckOnly, so the enabled state follows the answer of the same
// handler that would run the command.
void CommandParam::updateEnabled() {
    enable(interpret(true));
}

//------------------------------------------------------------------------------------------
// ColorParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ColorParam, Parameter)

ColorParam::ColorParam(const ColorParam& other)
    : Parameter(other), IColorParam(), IPaletteProvider(), palette(other.palette), color(other.color) {}

// paletteSubject holds no reference of its own. It is still valid here because the palette member,
// which keeps it alive, is destroyed only after this body.
ColorParam::~ColorParam() {
    if (paletteSubject)
        paletteSubject->removeObserver(asObserver());
}

tresult ColorParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IColorParam)
    QUORIX_QUERY_INTERFACE(iid, object, IPaletteProvider)
    return Parameter::queryInterface(iid, object);
}

void ColorParam::notify(ISubject* subject, const IMessage& message) {
    if (subject && subject == paletteSubject && isMessageID(message, Signals::kChanged) &&
        isFlag(ParamFlags::kMutable))
        rangeChanged();
}

void ColorParam::setValue(const Variant& value, bool update) {
    flags &= ~ParamFlags::kTransmitMark;
    int64 integer = 0;
    if (value.isFloat()) {
        // A NaN or infinite value is refused and the color stays as it was; a finite one is cut
        // toward zero.
        if (!ParamNumbers::truncate(value.floatValue(), integer))
            return;
    } else
        integer = value.parseLargeInt();
    // Only the low 32 bits make the color, so -1 and 4294967295 both give 0xFFFFFFFF.
    setColor(Color(uint32(uint64(integer) & 0xFFFFFFFFu)), update);
}

bool ColorParam::canIncrement() const {
    return queryInterfacePtr<IColorPalette>(palette).get() != nullptr;
}

void ColorParam::increment() {
    if (auto colors = queryInterfacePtr<IColorPalette>(palette)) {
        // next starts as the current color and is set only if the palette reports a following one;
        // otherwise the color does not change.
        Color next = color;
        if (colors->getNextColor(next, color))
            setColor(next, true);
    }
}

void ColorParam::decrement() {
    if (auto colors = queryInterfacePtr<IColorPalette>(palette)) {
        Color previous = color;
        if (colors->getPreviousColor(previous, color))
            setColor(previous, true);
    }
}

// Maps the low 24 bits to the range 0 to 1, since 16777215 is 0xFFFFFF; the bits above them are
// ignored. A NaN or infinite value gives 0.
float ColorParam::valueToNormalized(const Variant& value) const {
    int64 integer = 0;
    if (!ParamNumbers::readInteger(value, integer))
        return 0.f;
    return float(integer & 0xFFFFFF) / 16777215.f;
}

// The reverse of valueToNormalized: 1 gives 0xFFFFFF, and results outside 0 to 0xFFFFFF are
// limited to that range, so the bits above the low 24 come out as 0. A position that is not finite
// gives the current value.
void ColorParam::normalizedToValue(Variant& out, float normalized) const {
    int64 rgb = 0;
    if (!ParamNumbers::truncate(double(normalized * 16777215.f), rgb)) {
        getValue(out);
        return;
    }
    out = int32(rgb < 0 ? 0 : rgb > 0xFFFFFF ? 0xFFFFFF : rgb);
}

void ColorParam::printValue(String& out, const Variant& value) const {
    colorToString(Color(uint32(uint64(value.parseLargeInt()) & 0xFFFFFFFFu)), out);
}

ParamTextResult ColorParam::fromString(const String& text, bool update) {
    MutableCString ascii(text.length() > IGraphicsHelper::kMaxColorText
                             ? text.subString(0, IGraphicsHelper::kMaxColorText)
                             : text,
                         Encoding::kASCII);
    Color parsed;
    if (!GetGraphicsHelper()->colorFromCString(parsed, ascii.text()))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, describeTextInput(nullptr, getType()));
    setColor(parsed, update);
    return ParamTextResult::done();
}

void ColorParam::setColor(const Color& newColor, bool update) {
    // Setting the same color again is silent, so changed is called only for a real change.
    if (newColor == color)
        return;
    color = newColor;
    changed(update);
}

void ColorParam::setPalette(IUnknown* newPalette) {
    // The old palette must be left first: replacing palette below may drop the last reference that
    // keeps paletteSubject alive. The pointer is then cleared, so it stays null if the new palette
    // is no ISubject.
    if (paletteSubject)
        paletteSubject->removeObserver(asObserver());
    paletteSubject = nullptr;
    palette = share(newPalette);
    if (isFlag(ParamFlags::kMutable))
        rangeChanged();
    if (ISubject* subject = queryInterfaceOf<ISubject>(palette)) {
        subject->release();  // the palette is held through palette
        paletteSubject = subject;
        paletteSubject->addObserver(asObserver());
    }
}

//------------------------------------------------------------------------------------------
// ImageProvider
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ImageProvider, Parameter)

ImageProvider::ImageProvider(const ImageProvider& other)
    : Parameter(other), IImageProvider(), IPaletteProvider(), palette(other.palette), image(other.image) {}

tresult ImageProvider::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImageProvider)
    QUORIX_QUERY_INTERFACE(iid, object, IPaletteProvider)
    return Parameter::queryInterface(iid, object);
}

void ImageProvider::getValue(Variant& out) const {
    out.setObject(image);
}

void ImageProvider::setValue(const Variant& value, bool update) {
    flags &= ~ParamFlags::kTransmitMark;
    // Unlike in TextModelProvider::setValue, a value without an object is not ignored but handed
    // on as a null pointer.
    setImage(queryInterfacePtr<IImage>(value.isObject() ? value.objectValue() : nullptr), update);
}

void ImageProvider::setImage(IImage* newImage, bool update) {
    // Images are compared by pointer, so another object with the same content counts as a change.
    if (newImage == image)
        return;
    image = share(newImage);
    changed(update);
}

void ImageProvider::setPalette(IUnknown* newPalette) {
    // The palette is held but not observed as in ColorParam, so rangeChanged follows a new palette
    // and not later changes inside one.
    palette = share(newPalette);
    if (isFlag(ParamFlags::kMutable))
        rangeChanged();
}

//------------------------------------------------------------------------------------------
// TextModelProvider
//------------------------------------------------------------------------------------------

DEFINE_CLASS(TextModelProvider, Parameter)

TextModelProvider::TextModelProvider(const TextModelProvider& other)
    : Parameter(other), ITextModelProvider(), textModel(other.textModel) {}

tresult TextModelProvider::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITextModelProvider)
    return Parameter::queryInterface(iid, object);
}

void TextModelProvider::getValue(Variant& out) const {
    out.setObject(textModel);
}

void TextModelProvider::setValue(const Variant& value, bool update) {
    flags &= ~ParamFlags::kTransmitMark;
    if (!value.isObject())
        return;
    setTextModel(queryInterfacePtr<ITextModel>(value.objectValue()), update);
}

void TextModelProvider::printValue(String& out, const Variant&) const {
    // Cleared first, so without a model the text is empty.
    out.empty();
    if (textModel)
        textModel->getText(out);
}

ParamTextResult TextModelProvider::fromString(const String& text, bool update) {
    if (!textModel)
        return ParamTextResult::refused(ParamTextResult::kNoTarget, text, "");
    // The text goes into the model itself, so other holders of that model see it too. changed is
    // called without comparing, so entering the same text again is also reported.
    textModel->setText(text);
    changed(update);
    return ParamTextResult::done();
}

void TextModelProvider::setTextModel(ITextModel* model, bool update) {
    if (model == textModel)
        return;
    textModel = share(model);
    changed(update);
}

// The variable exists to run this code once during static initialisation, which goes from top to
// bottom within a source file. It therefore has to stay below the DEFINE_CLASS lines whose classes
// it fills in.
const bool objectParamClassIDs = [] {
    CommandParam::metaClass.classID = ParamClassID::kCommandParam;
    ColorParam::metaClass.classID = ParamClassID::kColorParam;
    ImageProvider::metaClass.classID = ParamClassID::kImageProvider;
    ImageProvider::metaClass.methods = ParamScript::kImageProviderMethods;
    TextModelProvider::metaClass.classID = ParamClassID::kTextModelProvider;
    return true;
}();

}  // namespace Quorix
