// Requests to the IDE. Each waits for its reply before the next is sent, so replies need no tags.
#include "common/host/CLIDEPort.h"

#include "common/host/CLMain.h"
#include "common/support/ScopeGuards.h"
#include "platform/kernel/Area.h"

namespace {

// The message type supplies both the encoding and the port code, so the two can't disagree.
// Nothing is read back here; a message that has a reply goes through Ask.
template <class Message>
status_t Send(const Message& message) {
  ByteBuffer record = IdeMessage_Encode(message);
  return write_port(gTool.toIde, int32_t(Message::kCode), record.data, record.size);
}

template <class Request, class Reply>
status_t Ask(const Request& request, Reply& reply) {
  // Without a request on its way there may be no reply, and the read below could wait for one
  // forever.
  if (status_t error = Send(request)) return error;
  uint8_t record[kMaxIdeMessageSize];
  int32_t code;
  // A negative result is the error of the read; otherwise it is the number of bytes received,
  // which bounds the decoding.
  int32_t size = read_port(gTool.fromIde, &code, record, sizeof record);
  if (size < 0) return size;
  // The code is compared first, so a record of another kind is never decoded as a Reply.
  bool expected = IdeCode(code) == Reply::kCode && IdeMessage_Decode({record, size_t(size)}, reply);
  return expected ? QO_OK : QO_ERROR;
}

}  // namespace

// Two things can fail: the exchange itself, whose error comes first, and the lookup, whose status
// the IDE puts in the reply.
status_t CLIDEPort_FindIncludeFile(std::string_view name, bool system, IdeIncludeReply& reply) {
  status_t error = Ask(IdeMsgIncludeLookup{std::string(name), system}, reply);
  return error ? error : reply.status;
}

status_t CLIDEPort_GetSourceInfo(std::string_view name, IdeSourceInfoReply& reply) {
  // Decoded into a local, because the caller's `reply` may change only when the IDE's status is
  // QO_OK.
  IdeSourceInfoReply answer;
  if (status_t error = Ask(IdeMsgSourceInfo{std::string(name)}, answer)) return error;
  if (answer.status == QO_OK) reply = answer;
  return answer.status;
}

status_t CLIDEPort_SendText(const MessagePosition* position, std::string_view text, bool warning) {
  // Without a position a default one fills the field, and the flag after it is false.
  return Send(IdeMsgText{position ? *position : MessagePosition(), position != nullptr, warning,
                         std::string(text)});
}

status_t CLIDEPort_SendResult(const IdeMsgResult& result) { return Send(result); }

status_t CLIDEPort_SendDone(bool succeeded) {
  return Send(IdeMsgDone{succeeded ? QO_OK : QO_ERROR, succeeded});
}

status_t CLIDEPort_SendAreaText(ByteSpan text) {
  void* address;
  // The extra byte leaves room after the text: one of exactly QO_PAGE_SIZE bytes takes two pages,
  // and an empty one still gets a page.
  area_id area = create_area("kzcc area", &address, AlignUp(text.size() + 1, QO_PAGE_SIZE),
                             AreaAccess::ReadWrite);
  if (area < 0) return area;
  // The area has to outlive the exchange below. It is deleted on return, once the reply has come
  // or the exchange has failed.
  ScopeExit release([area] { delete_area(area); });

  if (!text.empty()) std::memcpy(address, text.data(), text.size());
  IdeAreaDataReply reply;
  return Ask(IdeMsgAreaData{area, int32_t(text.size())}, reply);
}

// The IDE names its area in the reply; the tool maps a clone, writes through that and deletes only
// the clone.
status_t CLIDEPort_SendObjectData(ByteSpan data) {
  IdeObjectDataReply reply;
  if (status_t error = Ask(IdeMsgObjectData(), reply)) return error;
  if (reply.area < 0) return QO_ERROR;

  void* address;
  area_id clone = clone_area("kzccarea", &address, AreaAccess::ReadWrite, reply.area);
  if (clone < 0) return clone;
  ScopeExit release([clone] { delete_area(clone); });

  area_info info;
  if (status_t error = get_area_info(clone, &info)) return error;
  // The length field counts too, so data that would just fill the area by itself still makes it
  // grow.
  size_t needed = kBrowseLengthSize + data.size();
  if (info.size < needed) {
    if (status_t error = resize_area(clone, AlignUp(needed, QO_PAGE_SIZE))) return error;
  }
  auto* bytes = static_cast<uint8_t*>(address);
  // The length is stored in the IDE's byte order, whatever the order of the machine that runs the
  // tool.
  ByteOrder_Store<uint32_t>(bytes, uint32_t(data.size()), kIdeByteOrder);
  if (!data.empty()) std::memcpy(bytes + kBrowseLengthSize, data.data(), data.size());
  return QO_OK;
}
