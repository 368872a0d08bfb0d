// The show's remote components fed through the client root of a DAW client subscribed, on the
// in-memory network, to a host whose document is a show. Each step's first byte picks what
// comes: a parameter record from the host for a path of the show (or one from the input), a
// song data list of set-list items or sections with values from the input, a hostile
// "Synchronize" or "SynchronizePart" of the show (class ids, indices, nested lists from the
// input), or a user's selection (an item or section number from the input, a tap on an item's
// "locate", a section's script method "locate").
//
// Checked: no crash; every child of the set list is an item and every child of the section
// list a section named after its index; the transport's set list is the show's; a selection
// sends at most one message, to the host, and a number outside the lists sends nothing.
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "remote_fuzz.h"
#include "quorix/object/message.h"
#include "quorix/object/startup.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/show/showtransport.h"

using namespace Quorix;
using namespace Quorix::Fuzz;
using namespace Tessaly;

namespace {

// The same text serves as the name of the template the host's show is built from, as its class id,
// and as the one matching id in kClassIds, so host and descriptions agree on the show's class.
constexpr char kShowId[] = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";

const std::vector<std::string> kPaths = {
    "show/transport/currentItemIndex",     "show/transport/currentSectionIndex", "show/transport/targetSectionIndex",
    "show/transport/sectionRepeats",       "show/players/count",                 "show/players/player1/patchList",
    "show/players/player1/color",          "show/macrocontrols/float-1/pilot",   "show/macrocontrols/float-1/text",
    "show/macrocontrols/bool-16/title",    "document/type",                      "transport/primaryTime"};
// These are the last parts of the first four paths above, so a description and a parameter record
// can set the same transport values.
const char* const kIndexKeys[] = {"currentItemIndex", "currentSectionIndex", "targetSectionIndex", "sectionRepeats"};
const char* const kClassIds[] = {kShowId, "", "{00000000-0000-0000-0000-000000000000}", "not an id"};

// The constructor must finish the host's show before it connects, since the client subscribes to
// the host as it stands then.
struct Session : Tessaly::Test::DAWHostSession<> {
    Session() {
        const char* failed = buildHost();
        FUZZ_CHECK(!failed, failed);
        auto* show = dynamic_cast<ServerComponent*>(host->findChildComponent(String::fromASCII("show")));
        FUZZ_CHECK(show != nullptr, "the host's show");
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        // The class factory is off only while the host's show is built from plain
        // ServerComponents. The builder is held by reference, so the switch is put back before
        // connect().
        builder.setUseClassFactory(false);
        FUZZ_CHECK(builder.buildFromTemplate(*show, kShowId, &ServerComponent::metaClass), "the show template");
        builder.setUseClassFactory(true);
        UID id;
        id.scan(kShowId);
        show->setClassID(id);
        failed = connect();
        FUZZ_CHECK(!failed, failed);
    }

    // Looked up on each call and not kept, because a description fed in a step may change the
    // client's components. The result is null when there is no show or it has another class, so
    // callers test it.
    DAWShowComponent* show() const {
        return dynamic_cast<DAWShowComponent*>(client->findChildComponent(String::fromASCII("show")));
    }

    // Runs after each step, once messages and signals are through. With no show on the client
    // there is nothing to compare.
    void checkShow() const {
        DAWShowComponent* current = show();
        if (!current)
            return;
        DAWSetListComponent* setList = current->getSetList();
        FUZZ_CHECK(setList != nullptr, "a show has its set list");
        for (int32 i = 0; i < setList->countChildren(); i++)
            FUZZ_CHECK(setList->getItem(i) != nullptr, "every child of the set list is an item");
        DAWSectionList& sections = setList->getSectionList();
        for (int32 i = 0; i < sections.countChildren(); i++) {
            DAWSection* section = sections.getSection(i);
            // The index must equal the position in the list: the third section has index 2 and, by
            // the next check, the name "Section2".
            FUZZ_CHECK(section && section->index == i, "every section knows its index");
            FUZZ_CHECK(toUTF8(section->getName()) == "Section" + std::to_string(i), "sections are named by index");
            const int32 mode = section->getPlaybackMode();
            FUZZ_CHECK(mode >= 0 && mode <= 4, "a playback mode of the menu");
        }
        auto* transport = dynamic_cast<DAWShowTransport*>(current->findChildComponent(String::fromASCII("transport")));
        if (transport)
            FUZZ_CHECK(transport->getSetList() == setList, "the transport's set list is the show's");
    }

    // The kind goes into the list and into each item, so the two always agree here; the hostile
    // part is the items' values and names.
    void sendList(ByteReader& in, uint32 kind) {
        DAWDataList list;
        list.kind = kind;
        // One byte gives 0 to 11 items, so an empty list is sent too.
        for (uint8 count = in.u8() % 12; count > 0; count--) {
            DAWDataItem item;
            item.kind = kind;
            item.info = in.u32();
            item.color = in.u32();
            // The start is either a float taken from the input or a whole number from 0 to 65535.
            item.start = double(in.u8() & 1 ? in.f32() : float(in.u16()));
            // The second value is a length added to the start: 100 and 50 give an end of 150. A
            // negative float puts the end before the start.
            item.end = item.start + double(in.u8() & 1 ? in.f32() : float(in.u16()));
            const std::string name = in.bytes(in.u8() % 70);
            // Up to 69 bytes are asked for, but at most kNameSize - 1 are copied, so the field's
            // last byte stays as DAWDataItem set it.
            std::memcpy(item.name, name.data(), std::min(name.size(), DAWDataItem::kNameSize - 1));
            list.items.add(item);
        }
        const std::vector<unsigned char> payload = writeDAWDataList(list);
        Delivery record(PacketCode::kOB, host->getServerId(), client->getClientId());
        // A list marked as appended lets the client's lists grow over several steps, while a whole
        // list stands for itself.
        reinterpret_cast<DataPacket*>(record.bytes.data())->event =
            in.u8() & 1 ? DAWDataEvent::kWholeList : DAWDataEvent::kAppend;
        record.setPayload(std::string(payload.begin(), payload.end()));
        client->onPacket(nullptr, record.header());
    }

    // The show's description, hostile where the input says.
    void sendSynchronize(ByteReader& in) {
        const bool part = in.u8() & 1;
        MessageAttributes message(part ? MessageName::kSynchronizePart : MessageName::kSynchronize);
        auto transportValues = adopt(new Attributes);
        // At most four values are set, and a key may be picked more than once.
        for (uint8 count = in.u8() % 5; count > 0; count--)
            setValue(in, *transportValues, in.pick(kIndexKeys));
        auto transport = adopt(new Attributes);
        // Shared and not taken over, because the local pointer keeps its own reference and gives
        // it up at the end of the function.
        transport->setObject(DescriptionKey::kValues, transportValues.get(), IAttributeList::kShare);
        auto showChildren = adopt(new Attributes);
        showChildren->setObject("transport", transport.get(), IAttributeList::kShare);
        auto showDescription = adopt(new Attributes);
        showDescription->setString(DescriptionKey::kClassId, String::fromASCII(in.pick(kClassIds)));
        showDescription->setObject(DescriptionKey::kChildren, showChildren.get(), IAttributeList::kShare);
        // A part carries the class id and children at its top level, next to the path it
        // describes; a whole description nests them under "show". With the path "show/transport"
        // the children still describe a "transport", so the content does not fit its place.
        if (part) {
            message.setString(MessageKey::kPart, String::fromASCII(in.u8() & 1 ? "show" : "show/transport"));
            message.setString(DescriptionKey::kClassId, String::fromASCII(in.pick(kClassIds)));
            message.setObject(DescriptionKey::kChildren, showChildren.get(), IAttributeList::kShare);
        } else {
            auto children = adopt(new Attributes);
            children->setObject("show", showDescription.get(), IAttributeList::kShare);
            message.setObject(DescriptionKey::kChildren, children.get(), IAttributeList::kShare);
        }
        Delivery record = encodedMessage(in, message, host->getServerId(), client->getClientId());
        client->onPacket(nullptr, record.header());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    // State carries over from one input to the next, so an input may start with lists already
    // filled or with no show at all.
    static Session* session = new Session;  // lives as long as the process
    DAWClientComponent& client = *session->client;
    const uint32 host = session->host->getServerId();
    const uint32 self = client.getClientId();

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        // Taken before the step so that the selection's own messages can be told apart; they stay
        // countable because delivery comes only after the switch.
        const std::size_t sentBefore = session->net.sent.size();
        switch (step % 5) {
            case 0: {
                Delivery record = paramRecord(in, kPaths, host, self);
                client.onPacket(nullptr, record.header());
                break;
            }
            case 1:
                session->sendList(in, in.u8() & 1 ? DAWDataKind::kSetList : DAWDataKind::kSections);
                break;
            case 2:
                session->sendSynchronize(in);
                break;
            // Remainders 3 and 4 both land here, so two step values in five are selections: step 8
            // gives 3.
            default: {
                DAWShowComponent* show = session->show();
                if (!show || !show->getSetList())
                    break;
                DAWSetListComponent& setList = *show->getSetList();
                // Read as a signed byte, -128 to 127, so numbers below the lists are tried as
                // well: 0xFF becomes -1.
                const int32 number = int32(int8(in.u8()));
                // One byte picks the way and its option. 10 gives 10 % 3 = 1, a section selection
                // with bit 3 set; 50 gives 50 % 3 = 2, and a section found then gets "locate" with
                // 50 >> 4 = 3. An item is tapped only when no section has the number.
                const uint8 how = in.u8();
                bool sent = false;
                if (how % 3 == 0)
                    sent = setList.selectItem(number);
                else if (how % 3 == 1)
                    sent = setList.selectSection(number, how & 8);
                else if (DAWSection* section = setList.getSectionList().getSection(number)) {
                    Variant result;
                    section->invokeMethod(result, Message("locate", Variant(int32(how >> 4))));
                    sent = true;
                } else if (DAWSetListItemComponent* item = setList.getItem(number)) {
                    item->getParameterByTag(DAWSetListItemComponent::kLocateTag)->setValue(Variant(int32(1)), true);
                    sent = true;
                }
                // An upper bound: an accepted selection may also send nothing, but a refused one
                // must leave the count as it was.
                FUZZ_CHECK(session->net.sent.size() <= sentBefore + (sent ? 1 : 0), "one message per selection");
                for (std::size_t i = sentBefore; i < session->net.sent.size(); i++) {
                    const auto* header = reinterpret_cast<const PacketHeader*>(session->net.sent[i].data());
                    FUZZ_CHECK(header->receiver == host, "a selection goes to the host");
                }
                break;
            }
        }
        // Messages are delivered first, then the signals they raised are flushed, so checkShow()
        // sees the settled state.
        session->net.deliverAll();
        GetSignalHandler()->flush();
        session->checkShow();
    }
    return 0;
}
