/*
 * Edits the items of a command bar: their title, their colour and the command behind a button. The
 * inspector mirrors one item in two parameters and a palette list; typed edits and palette picks
 * both end in paramChanged, which writes them to the model. The selector works asynchronously:
 * selectCommand remembers the button and its present command, and onCommandSelected writes the
 * choice and clears that state, also when no dialog started. A dialog maker has to be set before
 * selectCommand, otherwise the request ends with nothing changed. The palette is built on first
 * use and then shared.
 */
#include "tessaly/commandbar/commanditems.h"

#include "quorix/gui/colorpalette.h"
#include "quorix/object/classregistry.h"
#include "quorix/params/objectparams.h"
#include "quorix/storage/asyncoperation.h"

#include <algorithm>

namespace Tessaly {

//------------------------------------------------------------------------------------------
// CommandSelectorDialog
//------------------------------------------------------------------------------------------

void CommandSelectorDialog::setCatalog(CommandCatalog* newCatalog) {
    catalog = share(newCatalog);
}

// The base dialog starts nothing: null tells selectCommand to finish at once without a choice.
IAsyncOperation* CommandSelectorDialog::runAsync(const CommandDescription&, int32) {
    return nullptr;
}

// Leaves out untouched when nothing is chosen, so callers must check the result first.
bool CommandSelectorDialog::getSelectedCommand(CommandDescription& out) {
    if (!chosen)
        return false;
    out = *chosen;
    return true;
}

void CommandSelectorDialog::choose(const CommandDescription* command) {
    if (command)
        chosen = *command;
    else
        chosen.reset();
}


namespace {

constexpr char kPaletteStyle[] = "CommandPalette";
constexpr char kEditTitle[] = "editTitle";
constexpr char kEditColor[] = "editColor";

// One maker for all selectors, read anew by each selectCommand, so a change applies from the next
// request on.
CommandItemSelector::DialogMaker& dialogMaker() {
    static CommandItemSelector::DialogMaker maker = nullptr;
    return maker;
}

// The palette while it lives: the class registry releases it at shut-down, and the holder
// then forgets it.
class KeptPalette : public Object {
public:
    explicit KeptPalette(AutoPtr<IColorPalette> palette) : palette(std::move(palette)) {}
    ~KeptPalette() override;
    AutoPtr<IColorPalette> palette;
};

KeptPalette* keptPalette = nullptr;

KeptPalette::~KeptPalette() {
    // The comparison keeps an older holder from clearing the pointer to a newer one.
    if (keptPalette == this)
        keptPalette = nullptr;
}

}  // namespace

//------------------------------------------------------------------------------------------
// CommandPaletteHolder
//------------------------------------------------------------------------------------------

IColorPalette* CommandPaletteHolder::getPalette() {
    // The result is borrowed: a caller that stores it takes its own reference, as
    // CommandPaletteList::setup does with share.
    if (keptPalette)
        return keptPalette->palette.get();
    AutoPtr<IColorPalette> palette = adopt(CreateColorPalette());
    if (!palette)
        return nullptr;
    // Without a theme the palette stays as it was created. The style is read only here, while the
    // palette is being built.
    if (auto theme = queryInterfacePtr<ITheme>(Component().getTheme()))
        FillColorPaletteFromStyle(palette.get(), theme->getStyle(kPaletteStyle), kPaletteStyle);
    keptPalette = new KeptPalette(std::move(palette));
    ClassRegistry::instance().keepObject(keptPalette);
    return keptPalette->palette.get();
}

uint32 CommandPaletteHolder::getFirstColor() {
    Color first(0u);
    if (IColorPalette* palette = getPalette())
        palette->getColorAt(first, 0);
    return first.argb;
}

//------------------------------------------------------------------------------------------
// CommandPaletteList
//------------------------------------------------------------------------------------------

void CommandPaletteList::setup(IColorPalette* newPalette, int32 newFlags, IListener* newListener) {
    palette = share(newPalette);
    flags = newFlags;
    listener = newListener;
    // A selection that still fits survives a change of palette: with index 5 selected, a palette
    // of 8 colours keeps it, one of 4 resets it to -1.
    if (selected >= countColors())
        selected = -1;
}

int32 CommandPaletteList::countColors() const {
    // A negative count becomes 0, so the range checks of the other methods then reject every
    // index.
    return palette ? std::max(palette->countColors(), 0) : 0;
}

uint32 CommandPaletteList::getColorAt(int32 index) const {
    Color color(0u);
    if (palette && index >= 0 && index < countColors())
        palette->getColorAt(color, index);
    return color.argb;
}

// Moves the mark without telling the listener, which is what lets the inspector follow a colour
// without starting another edit. An index out of range clears the selection.
void CommandPaletteList::select(int32 index) {
    selected = index >= 0 && index < countColors() ? index : -1;
}

// The user's choice: unlike select, it reports the colour to the listener, and a bad index changes
// nothing.
bool CommandPaletteList::pick(int32 index) {
    if (index < 0 || index >= countColors())
        return false;
    selected = index;
    if (listener) {
        Event event;
        event.type = kPicked;
        event.value = Variant(int64(getColorAt(index)));
        listener->onPaletteEvent(event);
    }
    return true;
}

//------------------------------------------------------------------------------------------
// CommandItemInspector
//------------------------------------------------------------------------------------------

CommandItemInspector::CommandItemInspector(CommandBarModel& model)
    : Component(String::fromASCII("inspector")), model(share(&model)), paletteList(adopt(new CommandPaletteList)) {
    parameters.addString(kEditTitle, kEditTitleTag);
    IParameter* color = parameters.addColor(kEditColor, kEditColorTag);
    auto provider = queryInterfacePtr<IPaletteProvider>(color);
    if (provider)
        if (IColorPalette* palette = CommandPaletteHolder::getPalette())
            provider->setPalette(palette);
    // Asks the parameter for its palette instead of reusing the one set above, so the list shows
    // what the parameter really holds. Without a provider the list stays empty.
    auto palette = queryInterfacePtr<IColorPalette>(provider ? provider->getPalette() : nullptr);
    paletteList->setup(palette.get(), 0, &paletteListener);
    addObject(kPaletteListName, paletteList->asUnknown());
}

CommandItemInspector::~CommandItemInspector() {
    // A view may keep the list longer: it stops calling the inspector.
    paletteList->setup(paletteList->getPalette(), paletteList->getFlags(), nullptr);
}

void CommandItemInspector::PaletteListener::onPaletteEvent(const CommandPaletteList::Event& event) {
    if (event.type == CommandPaletteList::kPicked && !event.sender)
        owner.onPaletteColorPicked(uint32(event.value.asLargeInt()));
}

void CommandItemInspector::setItem(CommandBarItem* newItem) {
    item = share(newItem);
    // With no item the parameters keep their last values, and paramChanged writes nothing to the
    // model.
    if (!item)
        return;
    const String title = item->getText(CommandBarKey::kTitle);
    const uint32 argb = uint32(item->getInt(CommandBarKey::kColor));
    if (IParameter* edit = parameters.getParameterByTag(kEditTitleTag))
        edit->setValue(Variant(title), false);
    // The colour goes through uint32 before it is widened, so it is never negative: 0xFF0000FF is
    // stored as 4278190335. paramChanged does the same.
    if (IParameter* edit = parameters.getParameterByTag(kEditColorTag))
        edit->setValue(Variant(int64(argb)), false);
    selectPaletteColor(argb);
}

void CommandItemInspector::selectPaletteColor(uint32 argb) {
    IColorPalette* palette = paletteList->getPalette();
    paletteList->select(palette ? findColorIndex(*palette, Color(argb)) : -1);
}

void CommandItemInspector::onPaletteColorPicked(uint32 argb) {
    // Passes true where setItem passes false: a pick is an edit and has to reach the model through
    // paramChanged, while loading an item must not.
    if (IParameter* edit = parameters.getParameterByTag(kEditColorTag))
        edit->setValue(Variant(int64(argb)), true);
}

bool CommandItemInspector::setProperty(const CString& name, const Variant& value) {
    if (name == CString("item")) {
        String id;
        value.toString(id);
        // An id the model does not know leaves the present item in place, and the property still
        // counts as handled.
        if (CommandBarItem* found = model->findItem(id))
            setItem(found);
        return true;
    }
    return Component::setProperty(name, value);
}

bool CommandItemInspector::paramChanged(IParameter* parameter) {
    if (!parameter)
        return false;
    if (parameter->getTag() == kEditTitleTag) {
        if (item) {
            String text;
            parameter->toString(text);
            model->setItemAttribute(item.get(), CommandBarKey::kTitle, Variant(text));
        }
        return true;
    }
    if (parameter->getTag() == kEditColorTag) {
        Variant value;
        parameter->getValue(value);
        const uint32 argb = uint32(value.asLargeInt());
        if (item) {
            model->setItemAttribute(item.get(), CommandBarKey::kColor, Variant(int64(argb)));
            // A group hands its colour to its direct children, replacing their own; items nested
            // deeper are not visited here.
            if (item->isType(CommandBarType::kGroup))
                for (int32 i = 0; i < item->countChildren(); i++)
                    model->setItemAttribute(item->getChild(i), CommandBarKey::kColor, Variant(int64(argb)));
        }
        // Runs without an item too, so the list's mark always matches the edited colour.
        selectPaletteColor(argb);
        return true;
    }
    return false;
}

//------------------------------------------------------------------------------------------
// CommandItemSelector
//------------------------------------------------------------------------------------------

CommandItemSelector::CommandItemSelector(CommandBarModel& model)
    : Component(String::fromASCII("selector")), model(share(&model)) {}

CommandItemSelector::~CommandItemSelector() {
    // The operation may outlive the selector, so it must no longer call back into it.
    if (operation)
        operation->setCompletionHandler(nullptr);
}

void CommandItemSelector::setDialogMaker(DialogMaker maker) {
    dialogMaker() = maker;
}

tresult CommandItemSelector::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Component::queryInterface(iid, object);
}

void CommandItemSelector::selectCommand(CommandBarItem* button) {
    // A request made while another is running is dropped; it would overwrite the item, dialog and
    // command that the running one still needs.
    if (!button || isChoosing())
        return;
    item = share(button);
    dialog = dialogMaker() ? dialogMaker()() : AutoPtr<CommandSelectorDialog>();
    if (dialog)
        dialog->setCatalog(catalog.get());
    // The button's present command serves twice: the dialog receives it, and onCommandSelected
    // compares the choice with it.
    current = CommandDescription();
    current.category = MutableCString(button->getText(CommandBarKey::kCommandCategory), Encoding::kASCII);
    current.name = MutableCString(button->getText(CommandBarKey::kCommandName), Encoding::kASCII);
    IAsyncOperation* running = dialog ? dialog->runAsync(current, 1) : nullptr;
    if (!running) {
        // It cannot start: nothing is chosen, and the selector is idle again.
        onCommandSelected();
        return;
    }
    // Stored before the handler is set, because a completion that runs at once reads the state
    // from this member; with null there the choice would be lost.
    operation = adopt(running);
    // A finished operation calls the completion at once.
    operation->setCompletionHandler(this);
}

void CommandItemSelector::onCompleted(IAsyncOperation&) {
    onCommandSelected();
}

void CommandItemSelector::onCommandSelected() {
    // Held for the length of the call: the completion may drop the last other reference.
    AutoPtr<CommandItemSelector> keep = share(this);
    CommandDescription chosen;
    // An operation that is missing or ended in another state counts as no choice, and only the
    // clean-up below runs.
    const bool completed = operation && operation->getState() == IAsyncOperation::kCompleted;
    if (item && dialog && completed && dialog->getSelectedCommand(chosen)) {
        // Choosing the same command again writes nothing, so a title the user edited is kept. A
        // different command replaces category, name and title together.
        if (!(chosen.category == current.category && chosen.name == current.name)) {
            model->setItemAttribute(item.get(), CommandBarKey::kCommandCategory,
                                    Variant(String::fromASCII(chosen.category.text())));
            model->setItemAttribute(item.get(), CommandBarKey::kCommandName,
                                    Variant(String::fromASCII(chosen.name.text())));
            model->setItemAttribute(item.get(), CommandBarKey::kTitle, Variant(chosen.title));
        }
    }
    // Taken off before the reference is dropped, in case someone else still holds the operation.
    if (operation)
        operation->setCompletionHandler(nullptr);
    operation = nullptr;
    dialog = nullptr;
    item = nullptr;
    current = CommandDescription();
}

}  // namespace Tessaly
