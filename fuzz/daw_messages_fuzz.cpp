// The host messages of a DAW client ("AdviseCommands", "BeginProgress", "EndProgress",
// "BeginDialog", "EndDialog", "UpdateTimeContext" and any other text) into a DAW client root
// subscribed, on the in-memory network, to a host tree built from the built-in model. Each
// step's first byte picks the sender (bit 0: a stranger), the receiver (bit 1: another end)
// and what comes (the rest): a message of one of those names with attributes from the input,
// a message text from the input, a push of one of the dialog's buttons, or the marker menu
// built from the song data that a data list from the input gave.
//
// Checked: no crash; a message from a stranger or to another end changes nothing and sends
// nothing; a pushed button sends at most one "ConfirmDialog", to the host; a dialog's button
// is enabled exactly when it has a title; the menu never holds more items than the lists
// have records.
#include "daw_host_session.h"
#include "protocol_peer.h"
#include "remote_fuzz.h"
#include "quorix/object/startup.h"
#include "quorix/params/parammenu.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/remotedialog.h"

using namespace Quorix;
using namespace Quorix::Fuzz;
using namespace Tessaly;

namespace {

const char* const kNames[] = {MessageName::kAdviseCommands, MessageName::kBeginProgress,
                              MessageName::kEndProgress,    MessageName::kBeginDialog,
                              MessageName::kEndDialog,      MessageName::kUpdateTimeContext};
const char* const kKeys[] = {"title",      "text",       "type",     "firstButton", "secondButton",
                             "thirdButton", "sampleRate", "tempoMap", "timeSignatureMap", "url", "commands"};
const char* const kButtons[] = {"firstButtonPush", "secondButtonPush", "thirdButtonPush"};
const char* const kButtonTitles[] = {"firstButtonTitle", "secondButtonTitle", "thirdButtonTitle"};

class CountingClient : public DAWClientComponent {
public:
    int32 advised = 0;
    void adviseCommands(const MessageAttributes* message) override {
        advised++;
        DAWClientComponent::adviseCommands(message);
        const std::vector<AdvisedCommand>& commands = getAdvisedCommands();
        FUZZ_CHECK(int32(commands.size()) <= AdvisedCommands::kMaxCount, "at most the limit of commands");
        for (const AdvisedCommand& command : commands) {
            FUZZ_CHECK(!command.category.isEmpty() && command.category.length() <= AdvisedCommands::kMaxKeyLength,
                       "a category inside its limit");
            FUZZ_CHECK(!command.name.isEmpty() && command.name.length() <= AdvisedCommands::kMaxKeyLength,
                       "a name inside its limit");
            FUZZ_CHECK(command.title.length() <= AdvisedCommands::kMaxTitleLength, "a title inside its limit");
        }
    }
};

struct Session : Tessaly::Test::DAWHostSession<CountingClient> {
    Quorix::Test::ProtocolPeer stranger;
    AutoPtr<IParamMenu> markerMenu;

    Session() {
        const char* failed = buildHost();
        FUZZ_CHECK(!failed, failed);
        failed = connect();
        FUZZ_CHECK(!failed, failed);
        FUZZ_CHECK(client->getDialog() != nullptr, "the dialog child");
        markerMenu = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
        FUZZ_CHECK(markerMenu != nullptr, "the menu class");
        markerMenu->setParameter(client->findParameter("markerList"));
    }

    std::string state() const {
        std::string out = std::to_string(client->advised) + ' ';
        for (int32 i = 0; i < client->getDialog()->countParameters(); i++) {
            IParameter* parameter = client->getDialog()->getParameterAt(i);
            String text;
            parameter->toString(text);
            out += toUTF8(text) + (parameter->isEnabled() ? "+|" : "-|");
        }
        out += std::to_string(client->getDialog()->hasSecondButton()) +
               std::to_string(client->getDialog()->hasThirdButton());
        return out + ' ' + std::to_string(client->getTimeContext().getSampleRate());
    }

    void checkDialog() const {
        RemoteDialogComponent* dialog = client->getDialog();
        for (int32 i = 0; i < 3; i++) {
            String title;
            dialog->findParameter(kButtonTitles[i])->toString(title);
            FUZZ_CHECK(dialog->findParameter(kButtons[i])->isEnabled() == !title.isEmpty(),
                       "a button is enabled when it has a title");
        }
        String second;
        dialog->findParameter(kButtonTitles[1])->toString(second);
        FUZZ_CHECK(dialog->hasSecondButton() == !second.isEmpty(), "hasSecondButton follows its title");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    static Session* session = new Session;  // lives as long as the process
    CountingClient& client = *session->client;
    const uint32 host = session->host->getServerId();
    const uint32 self = client.getClientId();

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        const bool foreign = (step & 3) != 0;
        const uint32 sender = step & 1 ? session->stranger.id : host;
        const uint32 receiver = step & 2 ? self + 1000 : self;
        const std::size_t sentBefore = session->net.sent.size();
        GetSignalHandler()->flush();
        const std::string before = session->state();
        switch ((step >> 2) % 4) {
            case 0: {
                MessageAttributes message(in.pick(kNames));
                for (uint8 count = in.u8() % 6; count > 0; count--)
                    setValue(in, message, in.pick(kKeys));
                Delivery record = encodedMessage(in, message, sender, receiver);
                client.onPacket(nullptr, record.header());
                break;
            }
            case 1: {
                Delivery record = textMessage(in, sender, receiver);
                client.onPacket(nullptr, record.header());
                break;
            }
            case 2: {
                IParameter* button = client.getDialog()->findParameter(in.pick(kButtons));
                button->setValue(Variant(int32(1)), true);
                button->setValue(Variant(int32(0)), false);
                FUZZ_CHECK(session->net.sent.size() <= sentBefore + 1, "one answer per push");
                for (std::size_t i = sentBefore; i < session->net.sent.size(); i++) {
                    const auto* header = reinterpret_cast<const PacketHeader*>(session->net.sent[i].data());
                    FUZZ_CHECK(header->receiver == host && header->code == PacketCode::kMJ, "the answer goes to the host");
                }
                session->checkDialog();
                continue;
            }
            default: {
                Delivery record(PacketCode::kOB, host, self, in.bytes(in.u16() % (getPacketSize(PacketCode::kOB) + 1)));
                record.setPayload(in.bytes(in.u16() % 4096));
                client.onPacket(nullptr, record.header());
                const DAWDataModel& lists = client.getDataModel();
                const std::size_t records =
                    std::size_t(lists.getMarkers().getCount()) + std::size_t(lists.getArranger().getCount());
                if (IMenu* menu = session->markerMenu->getMenu(0))
                    FUZZ_CHECK(std::size_t(menu->countItems()) <= records, "at most one item per record");
                continue;
            }
        }
        if (foreign) {
            FUZZ_CHECK(session->net.sent.size() == sentBefore, "nothing goes back to a stranger's message");
            FUZZ_CHECK(session->state() == before, "a stranger's message changes nothing");
        }
        session->checkDialog();
    }
    return 0;
}
