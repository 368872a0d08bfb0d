// Parameters whose value is not a plain number or text: CommandParam (a button bound to a
// command), ColorParam (a 32-bit colour, optionally with a colour palette to step through),
// ImageProvider and TextModelProvider (an image or a text model that views bind to).
#pragma once

#include "quorix/gui/gui.h"
#include "quorix/params/parameters.h"

namespace Quorix {

struct ICommandParameter : IUnknown {
    QUORIX_DECLARE_IID(0xA99CC915, 0x729D, 0x4ED8, 0xA8, 0xA2, 0x54, 0x9A, 0x6D, 0x30, 0x9A, 0x13)

    virtual CString getCategory() const = 0;
    virtual CString getCommandName() const = 0;
    virtual void setCommand(const CString& category, const CString& name) = 0;  // owned copies
    // Enables the parameter exactly when its command can be carried out now.
    virtual void updateEnabled() = 0;

protected:
    ~ICommandParameter() = default;
};

struct IColorParam : IUnknown {
    QUORIX_DECLARE_IID(0x82B6BB43, 0xB4ED, 0x4D1C, 0xB1, 0xAB, 0x1B, 0x25, 0x25, 0x4C, 0xC3, 0x73)

    virtual void getColor(Color& out) const = 0;
    // A different colour is stored and announced, and with update the controller is told.
    virtual void setColor(const Color& color, bool update) = 0;

protected:
    ~IColorParam() = default;
};

struct IImageProvider : IUnknown {
    QUORIX_DECLARE_IID(0x9E539BC2, 0x6155, 0x4851, 0x8A, 0xDD, 0x5B, 0x10, 0x83, 0x57, 0x0A, 0xB1)

    virtual IImage* getImage() const = 0;  // no reference added
    // A different image is held (with a reference) and announced; with update the controller
    // is told.
    virtual void setImage(IImage* image, bool update) = 0;

protected:
    ~IImageProvider() = default;
};

struct ITextModelProvider : IUnknown {
    QUORIX_DECLARE_IID(0x694A2C48, 0x7E84, 0x434A, 0x85, 0xC4, 0x98, 0xFB, 0x5C, 0x80, 0x6D, 0x68)

    virtual ITextModel* getTextModel() const = 0;                   // no reference added
    virtual void setTextModel(ITextModel* model, bool update) = 0;  // as setImage

protected:
    ~ITextModelProvider() = default;
};

//------------------------------------------------------------------------------------------
// CommandParam
//------------------------------------------------------------------------------------------

// A toggle bound to a command. Telling the controller is replaced by carrying out the command
// and switching the button off again (update false), so setValue(1, true) stores on, announces,
// carries out the command, stores off and announces again.
//
// The command goes to the controller's ICommandHandler when it has one, else to the GUI
// library's command table (where carrying it out always counts as success).
class CommandParam : public Parameter, public ICommandParameter {
public:
    DECLARE_CLASS(CommandParam, Parameter)

    explicit CommandParam(const CString& name = CString()) : Parameter(name) {}
    CommandParam(const CommandParam& other)
        : Parameter(other), ICommandParameter(), category(other.category), commandName(other.commandName) {}

    ICommandParameter* asCommandParameter() { return this; }

    // IUnknown: ICommandParameter, then those of Parameter.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParameter
    int32 getType() const override { return ParamType::kCommand; }
    void notifyController() override;

    // ICommandParameter
    CString getCategory() const override { return category; }
    CString getCommandName() const override { return commandName; }
    void setCommand(const CString& newCategory, const CString& newName) override;
    void updateEnabled() override;

protected:
    MutableCString category;
    MutableCString commandName;

    // Hands the command over (checkOnly: asks whether it could be carried out).
    bool interpret(bool checkOnly);
};

//------------------------------------------------------------------------------------------
// ColorParam
//------------------------------------------------------------------------------------------

// A 32-bit colour, opaque black when made. Its value is the colour as a signed 32-bit integer;
// its normalised value covers the colour without alpha (so a colour set through setNormalized
// has alpha 0). Texts are the graphics helper's colour texts. With a colour palette it steps
// through the palette's colours. It observes its palette: with kMutable a "changed" of the
// palette, like a new palette, is announced as "rangeChanged".
class ColorParam : public Parameter, public IColorParam, public IPaletteProvider {
public:
    DECLARE_CLASS(ColorParam, Parameter)

    explicit ColorParam(const CString& name = CString()) : Parameter(name) {}
    // The same colour (its own) and the same palette, which the copy does not observe.
    ColorParam(const ColorParam& other);
    ~ColorParam() override;

    IColorParam* asColorParam() { return this; }
    IPaletteProvider* asPaletteProvider() { return this; }

    // IObject: also the property "palette" (the palette object; written, an object's colour
    // palette or none).
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;

    // IUnknown: IColorParam, IPaletteProvider, then those of Parameter.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObserver: the palette's "changed".
    void notify(ISubject* subject, const IMessage& message) override;

    // IParameter
    int32 getType() const override { return ParamType::kColor; }
    void getValue(Variant& out) const override { out = int32(color.argb); }
    // The low 32 bits of the value read as an integer (a double cut toward zero, a text
    // parsed); NaN and infinities are refused.
    void setValue(const Variant& value, bool update) override;
    bool canIncrement() const override;  // with a colour palette
    void increment() override;
    void decrement() override;
    float valueToNormalized(const Variant& value) const override;
    // The colour without alpha; positions outside 0 .. 1 saturate at black and white.
    void normalizedToValue(Variant& out, float normalized) const override;
    void printValue(String& out, const Variant& value) const override;
    ParamTextResult fromString(const String& text, bool update) override;

    // IColorParam
    void getColor(Color& out) const override { out = color; }
    void setColor(const Color& newColor, bool update) override;

    // IPaletteProvider
    IUnknown* getPalette() override { return palette.get(); }
    void setPalette(IUnknown* newPalette) override;

protected:
    AutoPtr<IUnknown> palette;
    Borrowed<ISubject> paletteSubject;  // the palette while observed
    Color color;
};

//------------------------------------------------------------------------------------------
// ImageProvider, TextModelProvider
//------------------------------------------------------------------------------------------

// An image for views; its value is the image (an object value). Texts are empty; a text sets
// no image. It also carries a palette, which it does not observe.
class ImageProvider : public Parameter, public IImageProvider, public IPaletteProvider {
public:
    DECLARE_CLASS(ImageProvider, Parameter)

    explicit ImageProvider(const CString& name = CString()) : Parameter(name) {}
    ImageProvider(const ImageProvider& other);  // shares the image and the palette

    IImageProvider* asImageProvider() { return this; }

    // IObject: also the script method "setImage" (an object's image or none, update).
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // IUnknown: IImageProvider, IPaletteProvider, then those of Parameter.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParameter
    int32 getType() const override { return ParamType::kImage; }
    void getValue(Variant& out) const override;
    // An object's image, or none for an object without one and for any other value.
    void setValue(const Variant& value, bool update) override;
    void printValue(String& out, const Variant&) const override { out.empty(); }

    // IImageProvider
    IImage* getImage() const override { return image.get(); }
    void setImage(IImage* newImage, bool update) override;

    // IPaletteProvider: with kMutable a new palette is announced as "rangeChanged".
    IUnknown* getPalette() override { return palette.get(); }
    void setPalette(IUnknown* newPalette) override;

protected:
    AutoPtr<IUnknown> palette;
    AutoPtr<IImage> image;
};

// A text model for views; its value is the model (an object value), its text the model's text.
class TextModelProvider : public Parameter, public ITextModelProvider {
public:
    DECLARE_CLASS(TextModelProvider, Parameter)

    explicit TextModelProvider(const CString& name = CString()) : Parameter(name) {}
    TextModelProvider(const TextModelProvider& other);  // shares the text model

    ITextModelProvider* asTextModelProvider() { return this; }

    // IUnknown: ITextModelProvider, then those of Parameter.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParameter
    int32 getType() const override { return ParamType::kTextModel; }
    void getValue(Variant& out) const override;
    // An object value: its text model, or none. Other values change nothing.
    void setValue(const Variant& value, bool update) override;
    void printValue(String& out, const Variant& value) const override;  // the model's text
    // The model takes the text, then the change is announced (and with update the controller
    // told); without a model nothing happens.
    ParamTextResult fromString(const String& text, bool update) override;

    // ITextModelProvider
    ITextModel* getTextModel() const override { return textModel.get(); }
    void setTextModel(ITextModel* model, bool update) override;

protected:
    AutoPtr<ITextModel> textModel;
};

}  // namespace Quorix
