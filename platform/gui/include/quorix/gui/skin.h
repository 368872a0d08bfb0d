// Skins: the XML documents behind a theme, the form element classes that build views from
// them, and the theme's catalogue of declarations.
//
// A skin is one XML document "skin.xml" (UTF-8) with the root element Skin. Its children
// declare, in any order (the containers Images, Styles, Forms, WindowClasses and Workspaces
// may group them and mean nothing else):
//
//   <Image name="Warning" file="images/warning.png"/>
//       A PNG file, its path relative to the skin's folder ("/" between names, no "..").
//   <Image name="LanguageCode:en" width="24" height="16" color="#FF2050A0" shape="rect"
//          border="#FFFFFFFF"/>
//       A drawn image: width x height (1 to 1024) filled with color in the shape "rect"
//       (default) or "ellipse", with an optional one-pixel border of its own colour.
//   <Style name="Standard">
//       <Color name="textcolor" value="#FFE0E0E0"/>      "#AARRGGBB" or "#RRGGBB" (opaque)
//       <Metric name="padding" value="4"/>               a decimal number
//       <Font name="textfont" face="DejaVu Sans" size="12" style="bold italic"/>
//       <Image name="background" image="Warning"/>       an image declared in the skin
//   </Style>
//   <Form name="Quorix/LocaleOption" size="0,0,400,300" style="Standard" title="Language">
//       ...elements...
//   </Form>
//       A form is the root of a view tree; each element below it makes one view. Every
//       element (the form too) may carry:
//         name      the view's name (a form's view is named after the form)
//         title     the view's title
//         size      "x,y,width,height" in the parent's coordinates (default 0,0,0,0)
//         attach    words "left", "top", "right", "bottom", "all" (all four sides) and
//                   "fill" (the view takes its parent's whole area when it is made)
//         style     the name of a visual style of the skin
//         options   common style words: "horizontal", "vertical", "border", "transparent"
//         layout, margin, spacing, wrap, prefsize, minsize, stretch, cross, priority,
//         overflow  the layout words (quorix/gui/layout.h): how the element places its
//                   children and how it sits in a row or column
//       and any further attribute, which the element keeps as text for its class. The
//       element's tag names its class: a class registered with RegisterSkinElementClass, or
//       one of the built-in classes
//         View      a plain container (also the class of every unregistered tag)
//         Label     draws its title with the style's "textfont" and "textcolor"
//         ImageView draws the skin image named by its attribute "image"
//         Include   the view tree of the form named by its attribute "form"
//         Delegate  the view that the controller's IViewFactory makes for the element's name
//                   (with the attribute "data" as a string, when given); none when the
//                   controller has no factory or the factory makes none
//   <WindowClass name="StartPage" form="StartPage" group="Main" controller="://path"/>
//   <Workspace name="Application">
//       <Frame name="Main" groups="Main Tutorial About" default="StartPage"/>
//       <Perspective name="...">  <Frame .../>  </Perspective>
//   </Workspace>
//       A workspace holds frames (places where windows open) directly or grouped in
//       perspectives; a frame lists the window groups it holds (words) and the window class
//       it opens by default.
//
// A menu bar document (root MenuBar) beside the skin holds menus of items:
//   <MenuBar>
//       <Menu name="File" title="File">
//           <MenuItem title="Quit" category="File" name="Quit"/>
//           <Separator/>
//           <Menu name="Recent" title="Recent Files"> ... </Menu>
//       </Menu>
//   </MenuBar>
//
// Names of images, styles, forms, window classes and workspaces are unique in their kind.
// Whatever a declaration names (an Include's form, a style, a window class's form, a frame's
// default window class, a style's image, an ImageView's image) must be declared in the skin,
// and forms must not include themselves; the layout words must read (a stretch or cross only
// in a row or column, an overflow naming a child of its row or column, a minimum size no
// larger than the preferred one). Elements nest at most kMaxSkinDepth deep, and one
// form builds at most kMaxSkinFormViews views with its includes expanded. A document that
// breaks any of these rules is refused with the reason and the line of the element at fault.
#pragma once

#include "quorix/error.h"
#include "quorix/gui/view.h"

namespace Quorix {

constexpr int32 kMaxSkinDepth = 64;
// Far above the program's own skin, whose largest form builds a few dozen views.
constexpr int32 kMaxSkinFormViews = 20000;
constexpr int32 kMaxSkinImageSide = 1024;

// The common style bits that the skin's "options" words set (StyleFlags::common).
enum SkinStyleOption : uint32 {
    kStyleHorizontal = 1u << 0,
    kStyleVertical = 1u << 1,
    kStyleBorder = 1u << 2,
    kStyleTransparent = 1u << 3,
};

// One element of a skin document as it was read.
struct ISkinElement : IUnknown {
    QUORIX_DECLARE_IID(0x2B6E4F18, 0x93C1, 0x4D57, 0xA0, 0x2E, 0x71, 0xC8, 0x5D, 0x36, 0xB9, 0x04)

    // The tag: "Form", "Frame", or the class of a form element ("Label").
    virtual CString getClassName() = 0;
    // The attribute's text (UTF-8); empty when the element has none of that name.
    virtual CString getAttribute(const CString& name) = 0;
    virtual bool hasAttribute(const CString& name) = 0;
    virtual int32 countAttributes() = 0;
    virtual CString getAttributeName(int32 index) = 0;  // empty outside the range
    virtual int32 countChildren() = 0;
    virtual ISkinElement* getChild(int32 index) = 0;  // no reference; null outside the range
    // The line of the document where the element starts, from 1.
    virtual int32 getLine() = 0;

protected:
    ~ISkinElement() = default;
};

// A class of form elements: makes the view of one element. The theme then gives the view
// what the element says (name, title, options, visual style, controller when the view has
// none yet, the element itself) and builds the element's children into it.
struct ISkinElementClass : IUnknown {
    QUORIX_DECLARE_IID(0x6F0D2A93, 0x1E44, 0x4B8C, 0x9A, 0x37, 0x05, 0xE2, 0x8B, 0x61, 0xC4, 0x7D)

    // The view (one reference) with the size bounds; null leaves the element out.
    virtual IView* createView(ISkinElement& element, const Rect& bounds, IUnknown* controller) = 0;

protected:
    ~ISkinElementClass() = default;
};

// The declarations of a loaded skin; a theme of the library answers this interface.
struct ISkinCatalog : IUnknown {
    QUORIX_DECLARE_IID(0xC3A85E71, 0x4F02, 0x4B96, 0x8D, 0x5B, 0x2A, 0x90, 0x17, 0xE6, 0x3F, 0x48)

    // The root element Skin; null for a theme without a skin. No reference.
    virtual ISkinElement* getSkin() = 0;
    // The declaration of that name, or null. No reference.
    virtual ISkinElement* findForm(const CString& name) = 0;
    virtual ISkinElement* findWindowClass(const CString& name) = 0;
    virtual ISkinElement* findWorkspace(const CString& name) = 0;
    // The frame of that name in the workspace (in any of its perspectives), or null.
    virtual ISkinElement* findFrame(const CString& workspaceName, const CString& frameName) = 0;
    // The menu bar document of that name ("menubar.xml") beside the skin, read on first use
    // and kept; null with the reason in error (may be null) when there is none or it is
    // malformed. No reference.
    virtual ISkinElement* getMenuBar(const CString& documentName, Error* error) = 0;

protected:
    ~ISkinCatalog() = default;
};

}  // namespace Quorix

extern "C" {

// Reads a skin document (root Skin) or a menu bar document (root MenuBar) from the stream
// and checks the rules above. kResultOk with root holding one reference, else kResultFailed,
// a null root and the reason in error (may be null): its code, a message and the line (and
// the byte offset when the XML itself is malformed); error->file is documentName.
QUORIX_GUI_API Quorix::tresult ReadSkinDocument(Quorix::ISkinElement*& root, Quorix::IStream* stream,
                                                const Quorix::String& documentName, Quorix::Error* error);

// Registers the class of form elements with that tag (the registry shares it); a class
// registered again under the name replaces the earlier one, and null removes it (a built-in
// class then answers the tag again). kInvalidArgument for an empty name and for the tags of
// the form's structure, "Form", "Include" and "Delegate".
QUORIX_GUI_API Quorix::tresult RegisterSkinElementClass(const char* className, Quorix::ISkinElementClass* elementClass);

}  // extern "C"
