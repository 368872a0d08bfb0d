// The catalogue of protocol messages: message names, attribute keys and the choice of the
// message code. Names and keys are case-sensitive ASCII.
//
// Message (direction: C client, S server)     attributes
//   "Subscribe" C->S                          clientName, clientInternalName, clientType,
//                                             clientDescription, clientIdentifier,
//                                             clientOptions, clientEncoding, clientWANConnection
//   "SubscriptionReply" S->C                  forbidden (1, only when refused)
//   "Unsubscribe" C->S, "SubscriptionLost" S->C   none
//   "Synchronize" both                        the component description (values, children...)
//   "SynchronizePart" S->C                    part and that component's description
//   "UpdateMenu" both                         paramName (S->C also the menu's own attributes)
//   "InvokeMenu" C->S                         paramName, commandCategory, commandName
//   "InvokeCommand" C->S                      commandCategory, commandName, commandArgs
//   "UpdatePalette" S->C                      param, colors
//   "InvokeMethod" C->S                       method, argc, arg0..arg7, callid
//   "MethodResponse" S->C                     callid, failed, result
//   "QuerySlave" / "UpdateSlave"              none / classId, persistentId
//   DAW host messages and "ConfirmDialog"     their own
#pragma once

#include "quorix/protocol/packets.h"

namespace Quorix {

namespace MessageName {
inline constexpr char kSubscribe[] = "Subscribe";
inline constexpr char kSubscriptionReply[] = "SubscriptionReply";
inline constexpr char kUnsubscribe[] = "Unsubscribe";
inline constexpr char kSubscriptionLost[] = "SubscriptionLost";
inline constexpr char kSynchronize[] = "Synchronize";
inline constexpr char kSynchronizePart[] = "SynchronizePart";
inline constexpr char kUpdateMenu[] = "UpdateMenu";
inline constexpr char kInvokeMenu[] = "InvokeMenu";
inline constexpr char kInvokeCommand[] = "InvokeCommand";
inline constexpr char kUpdatePalette[] = "UpdatePalette";
inline constexpr char kInvokeMethod[] = "InvokeMethod";
inline constexpr char kMethodResponse[] = "MethodResponse";
inline constexpr char kQuerySlave[] = "QuerySlave";
inline constexpr char kUpdateSlave[] = "UpdateSlave";
// DAW host messages (server to client) and the client's answer to a host dialog.
inline constexpr char kAdviseCommands[] = "AdviseCommands";
inline constexpr char kBeginProgress[] = "BeginProgress";
inline constexpr char kEndProgress[] = "EndProgress";
inline constexpr char kBeginDialog[] = "BeginDialog";
inline constexpr char kEndDialog[] = "EndDialog";
inline constexpr char kUpdateTimeContext[] = "UpdateTimeContext";
inline constexpr char kConfirmDialog[] = "ConfirmDialog";
}  // namespace MessageName

namespace MessageKey {
inline constexpr char kId[] = "id";    // the message name
inline constexpr char kUrl[] = "url";  // the target component's path
// "Subscribe"
inline constexpr char kClientName[] = "clientName";
inline constexpr char kClientInternalName[] = "clientInternalName";
inline constexpr char kClientType[] = "clientType";
inline constexpr char kClientDescription[] = "clientDescription";
inline constexpr char kClientIdentifier[] = "clientIdentifier";
inline constexpr char kClientOptions[] = "clientOptions";
inline constexpr char kClientEncoding[] = "clientEncoding";            // the client's message code
inline constexpr char kClientWANConnection[] = "clientWANConnection";  // 1 for a wide-area link
// "SubscriptionReply"
inline constexpr char kForbidden[] = "forbidden";
// "Synchronize" from a client, "SynchronizePart"
inline constexpr char kValues[] = "values";
inline constexpr char kChildren[] = "children";
inline constexpr char kPart[] = "part";
// "UpdateMenu", "InvokeMenu", "InvokeCommand"
inline constexpr char kParamName[] = "paramName";
inline constexpr char kCommandCategory[] = "commandCategory";
inline constexpr char kCommandName[] = "commandName";
inline constexpr char kCommandArgs[] = "commandArgs";
// "UpdatePalette"
inline constexpr char kParam[] = "param";
inline constexpr char kColors[] = "colors";
// "InvokeMethod", "MethodResponse"
inline constexpr char kMethod[] = "method";
inline constexpr char kArgc[] = "argc";
inline constexpr char kCallId[] = "callid";
inline constexpr char kFailed[] = "failed";
inline constexpr char kResult[] = "result";
// "UpdateSlave"
inline constexpr char kClassId[] = "classId";
inline constexpr char kPersistentId[] = "persistentId";
}  // namespace MessageKey

// A method call passes at most this many arguments, under "arg0" to "arg7".
constexpr int32 kMaxMethodArguments = 8;
inline constexpr const char* kMethodArgumentKeys[kMaxMethodArguments] = {"arg0", "arg1", "arg2", "arg3",
                                                                         "arg4", "arg5", "arg6", "arg7"};

// The server keeps each text of "Subscribe" cut to this many bytes.
constexpr int32 kSubscriberTextLimit = 63;

// The message code a client announces and a server uses when it has no other ('MZ', 23117).
constexpr uint32 kDefaultMessageCode = PacketCode::kMZ;

constexpr bool isMessageCode(uint32 code) {
    return code == PacketCode::kMJ || code == PacketCode::kBU || code == PacketCode::kMZ ||
           code == PacketCode::kBZ;
}
// 'BU' and 'BZ' carry UBJSON, 'MJ' and 'MZ' JSON.
constexpr bool isBinaryMessageCode(uint32 code) {
    return code == PacketCode::kBU || code == PacketCode::kBZ;
}
constexpr bool isCompressedMessageCode(uint32 code) {
    return code == PacketCode::kMZ || code == PacketCode::kBZ;
}

// The code of a message for one client: the code the client announced, or fallback when it
// announced none (or something that is no message code).
constexpr uint32 chooseMessageCode(uint32 announced, uint32 fallback) {
    return isMessageCode(announced) ? announced : fallback;
}
// The code of a message for all clients, for one of them: 'BZ' for a client that announced
// 'BU' or 'BZ', else the server's own code.
constexpr uint32 chooseBroadcastCode(uint32 announced, uint32 serverCode) {
    return isBinaryMessageCode(announced) ? PacketCode::kBZ : serverCode;
}

}  // namespace Quorix
